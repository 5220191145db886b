/*
 * Builds gallery pages that show the widget set's controls in their various states, one labelled
 * row per state. GalleryPages() pairs each page's name with the function that builds it, so no
 * widget exists until a caller runs that function and takes the new page. A builder makes its
 * controls with small helpers, hands them to AddState and adjusts the control it gets back. Focus
 * and hover depend on a page that is on screen, so the builder only notes those controls, and
 * ShowStates() produces both looks later. Call it after the page is shown, active and laid out.
 */
#include "GalleryPages.h"

#include "../StringTable.h"
#include "platform/dataset/UDataSource.h"
#include "ui/widgets/SmAACtrls.h"
#include "ui/widgets/SmWizardImage.h"
#include "ui/widgets/UVxArrowButton.h"
#include "ui/widgets/UVxBalloonHint.h"
#include "ui/widgets/UVxCustomEditDataConnector.h"
#include "ui/widgets/UVxRadioGroup.h"
#include "ui/widgets/VxBrowseFolder.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/widgets/VxLinkLabel.h"
#include "ui/widgets/VxSpin.h"
#include "ui/widgets/VxToolEdit.h"
#include "ui/widgets/VxValidateEdit.h"
#include "ui/widgets/data/UVxDataSetSource.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane::gallery {

// The grid is made without a parent and gets its owner when it is added to the column layout.
// Columns 0 and 1 hold the state labels and the controls. Column 2 holds no control of its own and
// takes the spare width, so the first two stay together at the left.
TGalleryPage::TGalleryPage()
    : FGrid(new QGridLayout)
{
    // The rows keep their heights at the top however tall the page is.
    auto *column = new QVBoxLayout(this);
    column->addLayout(FGrid);
    column->addStretch(1);
    FGrid->setColumnStretch(2, 1);
}

// Starts a group of rows. The title is also kept in FSection, where AddRow reads it to name the
// controls that follow, so a section must be added before its rows. It stays in force until the
// next section.
void TGalleryPage::AddSection(const QString &title)
{
    FSection = title;
    auto *heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // The heading spans all three columns, so a long title does not widen the label column.
    // QGridLayout counts one row even when empty, so the first heading or state lands in row 1 and
    // row 0 stays unused.
    FGrid->addWidget(heading, FGrid->rowCount(), 0, 1, 3);
}

// Puts a label and its control side by side in a new row. The page becomes the control's parent
// and so its owner, which is why the helpers below can create controls without one.
void TGalleryPage::AddRow(const QString &state, QWidget *control)
{
    // The row is read once, before anything is added. Adding the label raises rowCount(), so
    // asking again for the control would place it one row lower than its label.
    const int row = FGrid->rowCount();
    auto *label = new QLabel(state, this);
    label->setBuddy(control);
    FGrid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
    control->setParent(this);
    // With an alignment the layout leaves the control at its own preferred size instead of
    // stretching it over the cell, so the gallery shows its natural size.
    FGrid->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignTop);
    // A name the control already has is kept. Otherwise it is made from section and state, such as
    // "Spin edit, Normal", or just "Normal" on a page without sections. The gallery test fails for
    // a control in the tab order that has no accessible name.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(FSection.isEmpty() ? state : FSection + QStringLiteral(", ") + state);
}

// Gives the noted control the focus and makes the hot ones believe the mouse is over them. The
// real pointer is not moved, so several controls can look hot at once, next to a focused one.
void TGalleryPage::ShowStates()
{
    if (FFocused)
        FFocused->setFocus(Qt::OtherFocusReason);
    for (const auto &[control, at] : FHot) {
        // The point is in the control's own coordinates. Its global position is worked out here
        // and not when it is noted, because it is only right once the layout has placed the
        // control.
        const QPointF local(at);
        const QPointF global(control->mapToGlobal(at));
        QEnterEvent enter(local, local, global);
        // sendEvent delivers at once, so the control has handled the enter before the move
        // arrives, in the order a real mouse produces them. The move carries the position again
        // for controls that track it within themselves.
        QApplication::sendEvent(control, &enter);
        QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(control, &move);
    }
}

namespace {

const QStringList Formats{QStringLiteral("XML"), QStringLiteral("CSV"), QStringLiteral("JSON")};

// The index counts from 0 into Formats, so 1 chooses CSV and -1 chooses nothing. The items are set
// first, so that the index has something to refer to.
TVxRadioGroup *RadioGroup(int itemIndex, int columns = 1)
{
    auto *group = new TVxRadioGroup;
    group->SetCaption(QStringLiteral("Format"));
    group->SetItems(Formats);
    group->SetColumns(columns);
    group->SetItemIndex(itemIndex);
    return group;
}

TGalleryPage *BuildRadioGroupPage()
{
    auto *page = new TGalleryPage;
    page->AddState(QStringLiteral("Normal, nothing chosen"), RadioGroup(-1));
    page->SetFocused(page->AddState(QStringLiteral("Focused, second chosen"), RadioGroup(1)));
    page->AddState(QStringLiteral("Two columns"), RadioGroup(0, 2));
    page->AddState(QStringLiteral("Read-only"), RadioGroup(0))->SetReadOnly(true);
    page->AddState(QStringLiteral("Disabled"), RadioGroup(2))->setEnabled(false);
    page->AddState(QStringLiteral("Without caption"), RadioGroup(0))->SetCaptionVisible(false);
    return page;
}

// A square glyph of the size the arrow button tests use.
QImage SquareGlyph()
{
    // The format has no alpha channel, so a background colour has to mark what is transparent.
    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(QColor(0x80, 0x80, 0x00)); // the transparent colour: the bottom-left pixel
    // Indexes 3 to 12 paint a square of 10 by 10 pixels and leave a border of three on every side,
    // so the bottom-left pixel keeps the background colour.
    for (int i = 3; i < 13; ++i)
        for (int j = 3; j < 13; ++j)
            glyph.setPixelColor(i, j, Qt::darkBlue);
    return glyph;
}

// All the buttons here drop down the same menu, which belongs to the page and not to any button.
// An action added to it shows up under each of them.
TGalleryPage *BuildArrowButtonPage()
{
    auto *page = new TGalleryPage;
    auto *menu = new QMenu(page);
    menu->addAction(QStringLiteral("nightly.ximp"));
    menu->addAction(QStringLiteral("orders.ximp"));
    const auto button = [menu](const QString &caption, bool glyph = false) {
        auto *made = new TVxArrowButton;
        made->SetCaption(caption);
        made->SetDropDown(menu);
        if (glyph)
            made->SetGlyph(SquareGlyph());
        return made;
    };
    page->AddState(QStringLiteral("Normal"), button(QStringLiteral("&Open")));
    page->AddState(QStringLiteral("With glyph"), button(QStringLiteral("&Recent"), true));
    page->AddState(QStringLiteral("Split"), button(QStringLiteral("&Split")))
        ->SetSplittedButton(true);
    auto *down = page->AddState(QStringLiteral("Down"), button(QStringLiteral("&Down")));
    down->SetGroupIndex(1);
    down->SetAllowAllUp(true);
    down->SetDown(true);
    auto *flat = page->AddState(QStringLiteral("Flat"), button(QStringLiteral("&Flat"), true));
    flat->SetFlat(true);
    auto *hot = page->AddState(QStringLiteral("Flat, hot"), button(QStringLiteral("&Hot"), true));
    hot->SetFlat(true);
    // This only notes the button and a point inside it. The button looks like the flat one above
    // until ShowStates() sends the mouse events.
    page->SetHot(hot, QPoint(4, 4));
    page->AddState(QStringLiteral("Disabled"), button(QStringLiteral("Off"), true))
        ->setEnabled(false);
    auto *flatOff = page->AddState(QStringLiteral("Flat, disabled"),
                                   button(QStringLiteral("Off"), true));
    flatOff->SetFlat(true);
    flatOff->setEnabled(false);
    return page;
}

// The range is set before the value, so the value is judged against 0 to 100 and not against the
// control's initial limits. The values used below, 5 to 11, all lie inside it.
TVxSpinEdit *SpinEdit(int value)
{
    auto *edit = new TVxSpinEdit;
    edit->SetMinValue(0);
    edit->SetMaxValue(100);
    edit->SetValue(value);
    return edit;
}

// The size follows the font: a font height of 16 gives a width of 18 and a height of 18 * 3 / 2 =
// 27. Multiplying first matters in whole numbers, as 3 / 2 alone would be 1 and make the button
// square.
TVxSpinButton *SpinButton()
{
    auto *button = new TVxSpinButton;
    const int width = button->fontMetrics().height() + 2;
    button->setFixedSize(width, width * 3 / 2);
    return button;
}

TGalleryPage *BuildSpinPage()
{
    auto *page = new TGalleryPage;
    page->AddSection(QStringLiteral("Spin edit"));
    page->AddState(QStringLiteral("Normal"), SpinEdit(5));
    page->SetFocused(page->AddState(QStringLiteral("Focused"), SpinEdit(6)));
    page->AddState(QStringLiteral("Standard buttons"), SpinEdit(7))->SetButtonKind(bkStandard);
    page->AddState(QStringLiteral("Classic buttons"), SpinEdit(8))->SetButtonKind(bkClassic);
    page->AddState(QStringLiteral("Read-only"), SpinEdit(9))->setReadOnly(true);
    page->AddState(QStringLiteral("Disabled"), SpinEdit(10))->setEnabled(false);
    page->AddState(QStringLiteral("Without button"), SpinEdit(11))->SetShowButton(false);
    // The states below repeat names such as "Normal" and "Disabled" from the first section. The
    // new section title keeps their accessible names apart.
    page->AddSection(QStringLiteral("Spin button"));
    page->AddState(QStringLiteral("Normal"), SpinButton());
    page->AddState(QStringLiteral("Top pressed"), SpinButton())->SetDown(sbTopDown);
    page->AddState(QStringLiteral("Bottom pressed"), SpinButton())->SetDown(sbBottomDown);
    auto *hot = page->AddState(QStringLiteral("Top hot"), SpinButton());
    // The width can be read before the page is laid out because SpinButton() fixed the size. For a
    // width of 18 the point is (9, 2), in the middle near the top edge and so within the upper
    // button.
    page->SetHot(hot, QPoint(hot->width() / 2, 2));
    page->AddState(QStringLiteral("Classic style"), SpinButton())->SetButtonStyle(sbsClassic);
    page->AddState(QStringLiteral("Disabled"), SpinButton())->setEnabled(false);
    return page;
}

// Works for any label class with a default constructor and SetCaption. The class appears only in
// the return type, so the compiler cannot deduce it and the caller has to name it.
template<class L>
L *SmoothedLabel(const QString &caption)
{
    auto *label = new L;
    label->SetCaption(caption);
    return label;
}

TGalleryPage *BuildSmoothedLabelsPage()
{
    auto *page = new TGalleryPage;
    page->AddSection(QStringLiteral("Smoothed label"));
    page->AddState(QStringLiteral("Normal"),
                   SmoothedLabel<TSmAALabel>(QStringLiteral("Import finished")));
    page->AddState(QStringLiteral("Disabled"),
                   SmoothedLabel<TSmAALabel>(QStringLiteral("Import finished")))
        ->setEnabled(false);
    page->AddSection(QStringLiteral("Smoothed link label"));
    const QString link = QStringLiteral("Open the log");
    page->AddState(QStringLiteral("Normal"), SmoothedLabel<TSmAALinkLabel>(link));
    auto *hot = page->AddState(QStringLiteral("Hot"), SmoothedLabel<TSmAALinkLabel>(link));
    page->SetHot(hot, QPoint(2, 2));
    page->SetFocused(page->AddState(QStringLiteral("Focused"), SmoothedLabel<TSmAALinkLabel>(link)));
    page->AddState(QStringLiteral("Disabled"), SmoothedLabel<TSmAALinkLabel>(link))
        ->setEnabled(false);
    return page;
}

// AddRow does not stretch a control, so the minimum width is what gives the text its room. It is
// 48 average characters of the label's font, while the captions below have about 30 visible ones.
TVxLinkLabel *LinkLabel(const QString &caption)
{
    auto *label = new TVxLinkLabel;
    label->SetCaption(caption);
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 48);
    return label;
}

TGalleryPage *BuildLinkLabelPage()
{
    auto *page = new TGalleryPage;
    // The two links differ on purpose in their targets: one is a web address, the other a bare
    // word.
    const QString links = QStringLiteral(
        "Read <link=https://example.org/a>the guide</link> or <link=b>the notes</link>.");
    page->AddState(QStringLiteral("Normal"), LinkLabel(links));
    page->AddState(QStringLiteral("Markup"),
                   LinkLabel(QStringLiteral("Some <b>bold</b>, <i>italic</i> and "
                                            "<color=clRed>red</color> text")));
    page->SetFocused(page->AddState(QStringLiteral("Focused"), LinkLabel(links)));
    page->AddState(QStringLiteral("Disabled"), LinkLabel(links))->setEnabled(false);
    return page;
}

// Indexes run from 0 to 3 for the four steps, so 2 is "Target". Three steps have text on both
// sides of the equals sign and the last has none, which shows both forms.
TSmWizardImage *WizardImage(int itemIndex)
{
    auto *image = new TSmWizardImage;
    image->Items().SetSteps({QStringLiteral("Source=Choose the XML file"),
                             QStringLiteral("Mapping=Match elements to columns"),
                             QStringLiteral("Target=Choose the table"),
                             QStringLiteral("Finish")});
    image->SetItemIndex(itemIndex);
    return image;
}

TGalleryPage *BuildWizardImagePage()
{
    auto *page = new TGalleryPage;
    page->AddState(QStringLiteral("First step"), WizardImage(0));
    page->AddState(QStringLiteral("Middle step"), WizardImage(2));
    page->AddState(QStringLiteral("Disabled"), WizardImage(1))->setEnabled(false);
    return page;
}

// One hint, owned by the page, serves all the working buttons. No balloon shows until a button is
// clicked.
TGalleryPage *BuildBalloonHintPage()
{
    auto *page = new TGalleryPage;
    auto *hint = new TVxBalloonHint(page);
    hint->SetOptions(boUseDefaultIcon | boShowCloseBtn);
    const struct
    {
        const char *state;
        TVxIconKind icon;
    } kinds[] = {{"Information", ikInformation}, {"Warning", ikWarning}, {"Error", ikError},
                 {"No icon", ikNone}};
    for (const auto &kind : kinds) {
        const QString state = QString::fromUtf8(kind.state);
        auto *button = page->AddState(state, new QPushButton(QStringLiteral("Show balloon")));
        // The captures are copies, since the table of kinds and the loop's variables are gone by
        // the time of a click. The icon is set anew on each click because the shared hint still
        // has the one of the button used before.
        QObject::connect(button, &QPushButton::clicked, hint, [hint, button, kind, state] {
            hint->SetDefaultIcon(kind.icon);
            hint->ActivateHint(button, QStringLiteral("The file has 3 records the mapping does "
                                                      "not cover."),
                               state, 5000);
        });
    }
    page->AddState(QStringLiteral("Disabled"), new QPushButton(QStringLiteral("Show balloon")))
        ->setEnabled(false);
    return page;
}

TGalleryPage *BuildBrowseFolderPage()
{
    auto *page = new TGalleryPage;
    auto *dialog = new TVxBrowseForFolderDialog(page);
    dialog->SetTitle(QStringLiteral("Choose the folder of the XML files"));
    auto *button = page->AddState(QStringLiteral("Normal"),
                                  new QPushButton(QStringLiteral("Browse for folder...")));
    // The window is looked up at the click and not while building, when the page may not yet be
    // inside its final window. The dialog is the connection's context, so the connection ends with
    // it.
    QObject::connect(button, &QPushButton::clicked, dialog,
                     [dialog, button] { dialog->Execute(button->window()); });
    page->AddState(QStringLiteral("Disabled"), new QPushButton(QStringLiteral("Browse...")))
        ->setEnabled(false);
    return page;
}

// A two-row table the bound edits show; CODE is read-only. The page owns it: made before the
// edits, it is deleted before them, so the connectors never outlive their edits.
class TBoundTable : public QObject
{
public:
    // Marks the field read-only before the table opens, so the edits bound later find it that way
    // from the start.
    explicit TBoundTable(QObject *owner)
        : QObject(owner)
    {
        Table.FieldByName(QStringLiteral("CODE"))->ReadOnly = true;
        Table.Open();
    }
    // Makes an edit tied to one column. The edit is returned without a parent and goes to the page
    // with its row, while its connector stays here in Connectors.
    QLineEdit *BoundEdit(const QString &field)
    {
        auto *edit = new QLineEdit;
        // The reference is to the connector itself and not to the vector's element, so it stays
        // valid in the lambda below when later edits make the vector grow and move its pointers.
        auto &connector = *Connectors.emplace_back(new TVxCustomEditDataConnector(*edit));
        // textEdited reports the user's typing and, unlike textChanged, stays silent on setText.
        // Text put into the edit by the program is therefore not taken for a change to the record.
        QObject::connect(edit, &QLineEdit::textEdited, this, [&connector] { connector.Modify(); });
        connector.SetDataField(field);
        connector.SetDataSource(&Source);
        return edit;
    }
    // The order of these members matters. Each of the next two is built with the address of the
    // one before it, and destruction runs backwards: the connectors go first, while the sources
    // and the table they use still exist.
    test::TStringTable Table{{"NAME", "CODE"}, {{"ada", "1"}, {"bob", "2"}}};
    TDataSource DataSource{&Table};
    TVxDataSetSource Source{&DataSource};
    std::vector<std::unique_ptr<TVxCustomEditDataConnector>> Connectors;
};

TGalleryPage *BuildDataEditPage()
{
    auto *page = new TGalleryPage;
    // The edits on this page share this one table and so its current record, which is why a single
    // pair of buttons can move them all.
    auto *table = new TBoundTable(page);
    page->AddState(QStringLiteral("Bound, editable"), table->BoundEdit(QStringLiteral("NAME")));
    page->SetFocused(page->AddState(QStringLiteral("Bound, focused"),
                                    table->BoundEdit(QStringLiteral("NAME"))));
    page->AddState(QStringLiteral("Read-only field"), table->BoundEdit(QStringLiteral("CODE")));
    page->AddState(QStringLiteral("Disabled"), table->BoundEdit(QStringLiteral("NAME")))
        ->setEnabled(false);
    // A row takes one control, so the two buttons sit in a plain holder. The name from AddRow goes
    // to the holder, and the buttons are named by their own texts.
    auto *moves = new QWidget;
    auto *row = new QHBoxLayout(moves);
    // Without the layout's default margins the buttons line up with the left edge of the edits
    // above.
    row->setContentsMargins(0, 0, 0, 0);
    for (const bool next : {false, true}) {
        auto *move = new QPushButton(next ? QStringLiteral("Next") : QStringLiteral("Prior"), moves);
        // The direction is captured by value for each button: Prior moves by -1 and Next by 1.
        QObject::connect(move, &QPushButton::clicked, table, [table, next] {
            table->Table.MoveBy(next ? 1 : -1);
        });
        row->addWidget(move);
    }
    page->AddState(QStringLiteral("Record"), moves);
    return page;
}

TVxCustomComboEdit *ComboEdit(TVxImageKind kind, const QString &text)
{
    auto *edit = new TVxCustomComboEdit;
    edit->SetImageKind(kind);
    edit->setText(text);
    return edit;
}

TGalleryPage *BuildComboEditPage()
{
    auto *page = new TGalleryPage;
    const QString table = QStringLiteral("ORDERS");
    page->AddSection(QStringLiteral("Glyph kinds"));
    page->AddState(QStringLiteral("Drop-down"), ComboEdit(TVxImageKind::ikDropDown, table));
    page->SetFocused(page->AddState(QStringLiteral("Ellipsis, focused"),
                                    ComboEdit(TVxImageKind::ikEllipsis, table)));
    // The custom kind is the one that needs a picture from outside, so this row also sets a glyph.
    page->AddState(QStringLiteral("Custom glyph"), ComboEdit(TVxImageKind::ikCustom, table))
        ->SetGlyph(SquareGlyph());
    page->AddState(QStringLiteral("Flat drop-down button"),
                   ComboEdit(TVxImageKind::ikDropDown, table))
        ->SetButtonFlat(true);
    page->AddSection(QStringLiteral("States"));
    auto *readOnly = page->AddState(QStringLiteral("Read-only, button enabled"),
                                    ComboEdit(TVxImageKind::ikEllipsis, table));
    // The two settings belong together: the text cannot be edited, yet the button is kept enabled.
    readOnly->SetReadOnly(true);
    readOnly->SetAlwaysEnableButton(true);
    page->AddState(QStringLiteral("No direct input"), ComboEdit(TVxImageKind::ikDropDown, table))
        ->SetDirectInput(false);
    page->AddState(QStringLiteral("Disabled"), ComboEdit(TVxImageKind::ikEllipsis, table))
        ->setEnabled(false);
    page->AddState(QStringLiteral("Without button"), ComboEdit(TVxImageKind::ikEllipsis, table))
        ->SetShowButton(false);
    page->AddState(QStringLiteral("Right-aligned"), ComboEdit(TVxImageKind::ikDropDown, table))
        ->SetAlignment(Qt::AlignRight);
    return page;
}

TGalleryPage *BuildEditPage()
{
    auto *page = new TGalleryPage;
    page->AddSection(QStringLiteral("Edit box"));
    auto *normal = page->AddState(QStringLiteral("Normal"), new TVxCustomEdit);
    normal->SetText(QStringLiteral("Some text"));
    page->SetFocused(normal);
    // No text is set here, because the substitute for an empty value shows only while the edit is
    // empty.
    page->AddState(QStringLiteral("Placeholder"), new TVxCustomEdit)
        ->SetEmptyValue(QStringLiteral("(no name)"));
    auto *disabled = page->AddState(QStringLiteral("Disabled, own colours"), new TVxCustomEdit);
    disabled->SetText(QStringLiteral("Not now"));
    // These colours apply to the disabled look only, so they show because the edit is disabled
    // below.
    disabled->SetDisabledColor(clInfoBk);
    disabled->SetDisabledTextColor(clMaroon);
    disabled->setEnabled(false);
    auto *readOnly = page->AddState(QStringLiteral("Read-only"), new TVxCustomEdit);
    readOnly->SetText(QStringLiteral("Look, do not touch"));
    readOnly->setReadOnly(true);
    auto *password = page->AddState(QStringLiteral("Password"), new TVxCustomEdit);
    password->SetText(QStringLiteral("secret"));
    password->SetPasswordChar(u'*');
    password->SetProtectPassword(true);
    page->AddSection(QStringLiteral("Validating edit"));
    page->AddState(QStringLiteral("Port"), new TVxValidateEdit)
        ->SetEditText(QStringLiteral("50000"));
    // Past its critical maximum the value shows in the colour above.
    auto *outOfRange = page->AddState(QStringLiteral("Out of range"), new TVxValidateEdit);
    // Only the maximum is switched on as a check point, so no lower limit is tested. The text is
    // set last and meets the finished limits: 70000 is above 65535 and takes the colour for values
    // above.
    outOfRange->CriticalPoints().SetMaxValue(65535);
    outOfRange->CriticalPoints().SetColorAbove(clRed);
    outOfRange->CriticalPoints().SetCheckPoints(cpMaxValue);
    outOfRange->SetEditText(QStringLiteral("70000"));
    return page;
}

TGalleryPage *BuildFileDirEditPage()
{
    auto *page = new TGalleryPage;
    page->AddSection(QStringLiteral("File name"));
    auto *file = page->AddState(QStringLiteral("Open XML file"), new TVxFilenameEdit);
    // The filter alternates descriptions and patterns, parted by bars, and semicolons part the
    // patterns within one entry. This text gives two entries: the XML kinds and all files.
    file->SetFilter(QStringLiteral("XML format files (*.xml;*.rdf;*.owl)|*.xml;*.rdf;*.owl|"
                                   "All files (*.*)|*.*"));
    file->SetFileName(QStringLiteral("/data/orders.xml"));
    page->SetFocused(file);
    page->AddState(QStringLiteral("Name with a blank, quoted"), new TVxFilenameEdit)
        ->SetFileName(QStringLiteral("/data/in coming/orders.xml"));
    auto *disabled = page->AddState(QStringLiteral("Disabled"), new TVxFilenameEdit);
    disabled->SetFileName(QStringLiteral("/var/log/tolvane.log"));
    disabled->setEnabled(false);
    page->AddSection(QStringLiteral("Folder"));
    page->AddState(QStringLiteral("Data folder"), new TVxDirectoryEdit)
        ->SetDirectory(QStringLiteral("/data"));
    auto *several = page->AddState(QStringLiteral("Several folders"), new TVxDirectoryEdit);
    // Several folders are allowed before the text is set, so that the semicolon is read as a
    // separator and gives two folders.
    several->SetMultipleDirs(true);
    several->SetDirectory(QStringLiteral("/data/in;/data/archive"));
    return page;
}

} // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. Each run of an entry's function makes a new page that belongs to the caller, and
// QApplication must exist by then. A new builder has to be entered here to appear in the gallery,
// and the gallery test then covers it as well.
const std::vector<TGalleryEntry> &GalleryPages()
{
    static const std::vector<TGalleryEntry> pages{
        {QStringLiteral("RadioGroup"), BuildRadioGroupPage},
        {QStringLiteral("ArrowButton"), BuildArrowButtonPage},
        {QStringLiteral("Spin"), BuildSpinPage},
        {QStringLiteral("SmoothedLabels"), BuildSmoothedLabelsPage},
        {QStringLiteral("LinkLabel"), BuildLinkLabelPage},
        {QStringLiteral("WizardImage"), BuildWizardImagePage},
        {QStringLiteral("BalloonHint"), BuildBalloonHintPage},
        {QStringLiteral("BrowseFolder"), BuildBrowseFolderPage},
        {QStringLiteral("DataEdit"), BuildDataEditPage},
        {QStringLiteral("ComboEdit"), BuildComboEditPage},
        {QStringLiteral("Edit"), BuildEditPage},
        {QStringLiteral("FileDirEdit"), BuildFileDirEditPage},
    };
    return pages;
}

} // namespace tolvane::gallery
