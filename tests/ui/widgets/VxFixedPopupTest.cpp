/*
 * Tests one popup menu that is shared by line edits, editable combo boxes and controls that serve
 * the commands themselves. A typical test builds an edit, gives it text and a selection, asks
 * GetFixedEditPopupMenu for the menu and then compares the enabled entries or triggers one and
 * looks at the edit and the clipboard. The menu and THiddenPopupObject::Instance() are shared
 * state that outlives a single case, so a case binds its own edit before it reads or triggers
 * entries. The edit has to be shown first, because a control without a window leaves the entries
 * as they were.
 */
#include "ui/widgets/UVxFixedPopup.h"

#include "tests/support/UiTestSupport.h"
#include "ui/widgets/UVxExCustomEdit.h"
#include "ui/widgets/UVxExCustomMaskEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace tolvane;

namespace {

// The values index the table in KindName, so a new kind needs its name at the same position there
// and a branch in MakeEdit.
enum TKind { kLine, kExEdit, kExMaskEdit, kCombo };

const char *KindName(TKind kind)
{
    static const char *names[] = {"QLineEdit", "TVxExCustomEdit", "TVxExCustomMaskEdit",
                                  "QComboBox"};
    return names[kind];
}

// An edit of the kind, shown so that it exists on screen, with its filter when it has one.
std::unique_ptr<QWidget> MakeEdit(TKind kind, TVxClipboardCommands filter = AllClipboardCommands)
{
    // Stays null unless a branch below fills it, and show() is then called on it, so a kind
    // without a branch would crash here.
    std::unique_ptr<QWidget> edit;
    switch (kind) {
    case kLine:
        edit = std::make_unique<QLineEdit>();
        break;
    case kExEdit: {
        auto ex = std::make_unique<TVxExCustomEdit>();
        // The filter is set while the pointer still has its concrete type, since QWidget has no
        // such method. The plain line edit and the combo box ignore the filter argument.
        ex->SetClipboardCommands(filter);
        edit = std::move(ex);
        break;
    }
    case kExMaskEdit: {
        auto ex = std::make_unique<TVxExCustomMaskEdit>();
        ex->SetClipboardCommands(filter);
        edit = std::move(ex);
        break;
    }
    case kCombo: {
        auto combo = std::make_unique<QComboBox>();
        // Only an editable combo box has a line edit; without this LineOf would dereference null.
        combo->setEditable(true);
        edit = std::move(combo);
        break;
    }
    }
    edit->show();
    return edit;
}

// Gives the tests one way to reach the text. For a combo box that is the child line edit, while
// the menu is still requested for the combo box itself. The static_cast is unchecked, so a kind
// that is neither a combo box nor derived from QLineEdit must not be passed.
QLineEdit &LineOf(QWidget &edit)
{
    if (auto *combo = qobject_cast<QComboBox *>(&edit))
        return *combo->lineEdit();
    return static_cast<QLineEdit &>(edit);
}

// The enabled states of Undo, Cut, Copy, Paste, Delete and Select All as a string of 0 and 1.
QString States(QMenu &menu)
{
    // Separators are skipped, so a position in this string is not an index for Item. Copy is the
    // third digit here but the fourth action of the menu, because a separator follows Undo.
    QString states;
    for (QAction *action : menu.actions())
        if (!action->isSeparator())
            states += action->isEnabled() ? u'1' : u'0';
    return states;
}

// The index counts separators too, as actions() includes them; the pi constants are used as such
// indexes.
QAction *Item(QMenu &menu, int index)
{
    return menu.actions().at(index);
}

// Serves the menu itself and records what the menu asked it to do.
class TServingEdit : public QWidget, public IFixedPopupIntf
{
public:
    // The answers come from plain flags, so a test can set up a state without real text. Writable
    // drives both cutting and pasting, and copying is always allowed, which leaves HasSelection to
    // decide whether Copy is enabled.
    bool CanUndo() override { return Undoable; }
    bool CanRedo() override { return false; }
    bool CanCut() override { return Writable; }
    bool CanCopy() override { return true; }
    bool CanPaste() override { return Writable; }
    bool CanSelectAll() override { return Selectable; }
    bool HasSelection() override { return Selection; }
    void Undo() override { Calls += QStringLiteral("Undo "); }
    void Redo() override { Calls += QStringLiteral("Redo "); }
    void ClipboardCut() override { Calls += QStringLiteral("Cut "); }
    void ClipboardCopy() override { Calls += QStringLiteral("Copy "); }
    void ClipboardPaste() override { Calls += QStringLiteral("Paste "); }
    void DeleteSelected() override { Calls += QStringLiteral("Delete "); }
    void SelectAll() override { Calls += QStringLiteral("SelectAll "); }

    bool Undoable = false, Writable = true, Selectable = true, Selection = false;
    // Names are appended with a trailing space, so one comparison shows which commands ran, how
    // often and in what order.
    QString Calls;
};

// Clears one bit and keeps the others. Joining two results with & removes both commands.
constexpr TVxClipboardCommands Without(TVxClipboardCommand command)
{
    return AllClipboardCommands & ~ClipboardCommandBit(command);
}

} // namespace

TEST(VxFixedPopup, EntriesFollowTheStateOfTheEditAndItsFilter)
{
    struct Case
    {
        const char *Name;
        TKind Kind;
        TVxClipboardCommands Filter;
        const char *Text;
        int SelStart, SelLength;
        bool ReadOnly, Typed; // typed: the text was typed, so it can be undone
        const char *States;   // Undo Cut Copy Paste Delete SelectAll
    };
    // Delete does not follow the filter: it stays enabled without caClear and even with copy as
    // the only command. In "base copy only" the text is typed and its first letter selected, yet
    // Undo, Cut and Paste are off, while Copy, Delete and Select All are on, giving 001011. Select
    // All goes off for an empty text and when everything is already selected.
    const Case cases[] = {
        {"empty", kLine, AllClipboardCommands, "", 0, 0, false, false, "000100"},
        {"no selection", kLine, AllClipboardCommands, "abc", 1, 0, false, false, "000101"},
        {"part selected", kLine, AllClipboardCommands, "abc", 1, 1, false, false, "011111"},
        {"all selected", kLine, AllClipboardCommands, "abc", 0, 3, false, false, "011110"},
        {"typed", kLine, AllClipboardCommands, "abc", 0, 0, false, true, "100101"},
        {"read-only with selection", kLine, AllClipboardCommands, "abc", 0, 1, true, false,
         "001001"},
        {"combo, part selected", kCombo, AllClipboardCommands, "abc", 1, 2, false, true,
         "111111"},
        {"base, all commands", kExEdit, AllClipboardCommands, "abc", 1, 1, false, true, "111111"},
        {"base without paste", kExEdit, Without(caPaste), "abc", 1, 1, false, false, "011011"},
        {"base without cut", kExEdit, Without(caCut), "abc", 1, 1, false, false, "001111"},
        {"base without copy", kExEdit, Without(caCopy), "abc", 1, 1, false, false, "010111"},
        {"base without undo", kExEdit, Without(caUndo), "abc", 1, 1, false, true, "011111"},
        {"base without clear", kExEdit, Without(caClear), "abc", 1, 1, false, false, "011111"},
        {"base copy only", kExEdit, ClipboardCommandBit(caCopy), "abc", 0, 1, false, true,
         "001011"},
        {"mask base without paste", kExMaskEdit, Without(caPaste), "abc", 1, 1, false, false,
         "011011"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto edit = MakeEdit(c.Kind, c.Filter);
        QLineEdit &line = LineOf(*edit);
        // insert() leaves a step that can be undone, whereas setText() clears the undo history.
        // That difference decides the first digit.
        if (c.Typed)
            line.insert(QString::fromUtf8(c.Text));
        else
            line.setText(QString::fromUtf8(c.Text));
        line.setReadOnly(c.ReadOnly);
        // Selecting comes last because changing the text drops the selection.
        line.setSelection(c.SelStart, c.SelLength);
        EXPECT_EQ(States(*GetFixedEditPopupMenu(edit.get(), true)), QString::fromUtf8(c.States));
    }
}

TEST(VxFixedPopup, EntriesServedByTheControlItself)
{
    struct Case
    {
        const char *Name;
        TVxClipboardCommands Filter;
        bool Undoable, Writable, Selectable, Selection;
        const char *States;
    };
    // In the read-only case Undo stays on, as it follows CanUndo alone, and Copy needs only the
    // selection. Cut, Paste and Delete go off with Writable, and Select All with Selectable,
    // giving 101000.
    const Case cases[] = {
        {"nothing selected", DefaultPopupClipboardCommands, false, true, true, false, "000101"},
        {"selection", DefaultPopupClipboardCommands, true, true, true, true, "111111"},
        {"read-only selection", DefaultPopupClipboardCommands, true, false, false, true,
         "101000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TServingEdit edit;
        edit.Undoable = c.Undoable;
        edit.Writable = c.Writable;
        edit.Selectable = c.Selectable;
        edit.Selection = c.Selection;
        edit.show();
        EXPECT_EQ(States(*GetFixedEditPopupMenu(&edit, true)), QString::fromUtf8(c.States));
    }
    TServingEdit edit;
    // Writable and Selectable are true by default, so these two flags complete the state in which
    // all six entries are enabled.
    edit.Undoable = edit.Selection = true;
    edit.show();
    QMenu &menu = *GetFixedEditPopupMenu(&edit, true);
    for (const int index : {THiddenPopupObject::piUndo, THiddenPopupObject::piCut,
                            THiddenPopupObject::piCopy, THiddenPopupObject::piPaste,
                            THiddenPopupObject::piDelete, THiddenPopupObject::piSelectAll})
        Item(menu, index)->trigger();
    // Proves that an entry is wired to its own method and that the control's methods are called
    // instead of an edit's.
    EXPECT_EQ(edit.Calls, QStringLiteral("Undo Cut Copy Paste Delete SelectAll "));
}

TEST(VxFixedPopup, EachEntryDoesItsJobOnTheBoundEdit)
{
    struct Case
    {
        int Item;
        const char *Text;  // after the entry ran on "alpha beta" with "beta" selected
        const char *Clipboard;
        const char *Selected;
    };
    // Clipboard is "x" where the entry must leave it alone and "beta" where it must write to it.
    // Paste replaces the selected "beta", so "alpha beta" becomes "alpha x".
    const Case cases[] = {
        {THiddenPopupObject::piUndo, "alpha ", "x", ""}, // undoes the typed "beta"
        {THiddenPopupObject::piCut, "alpha ", "beta", ""},
        {THiddenPopupObject::piCopy, "alpha beta", "beta", "beta"},
        {THiddenPopupObject::piPaste, "alpha x", "x", ""},
        {THiddenPopupObject::piDelete, "alpha ", "x", ""},
        {THiddenPopupObject::piSelectAll, "alpha beta", "x", "alpha beta"},
    };
    for (const TKind kind : {kLine, kExEdit, kExMaskEdit, kCombo})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << KindName(kind) << " item " << c.Item);
            const auto edit = MakeEdit(kind);
            QLineEdit &line = LineOf(*edit);
            // setText starts with an empty undo history, so the insert below is the only thing
            // Undo can take back.
            line.setText(QStringLiteral("alpha "));
            line.end(false);
            line.insert(QStringLiteral("beta"));
            // "alpha " has six characters, so position 6 with length 4 covers exactly "beta".
            line.setSelection(6, 4);
            // Set again for each case, since Cut and Copy leave "beta" behind on the shared
            // clipboard.
            QApplication::clipboard()->setText(QStringLiteral("x"));
            Item(*GetFixedEditPopupMenu(edit.get(), true), c.Item)->trigger();
            EXPECT_EQ(line.text(), QString::fromUtf8(c.Text));
            EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(c.Clipboard));
            EXPECT_EQ(line.selectedText(), QString::fromUtf8(c.Selected));
        }
}

TEST(VxFixedPopup, FilteredCommandStaysUndoneWhenTriggeredAnyway)
{
    const auto edit = MakeEdit(kExEdit, Without(caPaste) & Without(caCut));
    QLineEdit &line = LineOf(*edit);
    line.setText(QStringLiteral("abc"));
    // With a selection, Cut is disabled by the filter and not for want of something to cut. It
    // also makes a stray paste visible, as it would turn "abc" into "x".
    line.selectAll();
    QApplication::clipboard()->setText(QStringLiteral("x"));
    QMenu &menu = *GetFixedEditPopupMenu(edit.get(), true);
    EXPECT_FALSE(Item(menu, THiddenPopupObject::piPaste)->isEnabled());
    EXPECT_FALSE(Item(menu, THiddenPopupObject::piCut)->isEnabled());
    // Calling the handler directly bypasses the disabled action, so the handler itself has to
    // respect the filter.
    THiddenPopupObject::Instance().PasteClick(); // as if the entry were clicked all the same
    THiddenPopupObject::Instance().CutClick();
    EXPECT_EQ(line.text(), QStringLiteral("abc"));
    // The text alone could not show a cut that only copied; the clipboard still holding "x" rules
    // that out.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("x"));
}

TEST(VxFixedPopup, OneMenuFollowsTheLastControlThatAskedAndForgetsOneThatWent)
{
    const auto first = MakeEdit(kLine);
    auto second = MakeEdit(kExEdit);
    LineOf(*first).setText(QStringLiteral("first"));
    LineOf(*second).setText(QStringLiteral("second"));
    QMenu *menu = GetFixedEditPopupMenu(first.get(), true);
    // The same pointer comes back for another control: the menu is rebound, not rebuilt.
    EXPECT_EQ(GetFixedEditPopupMenu(second.get(), true), menu);
    EXPECT_EQ(THiddenPopupObject::Instance().Edit(), second.get());
    Item(*menu, THiddenPopupObject::piSelectAll)->trigger();
    EXPECT_EQ(LineOf(*second).selectedText(), QStringLiteral("second"));
    EXPECT_FALSE(LineOf(*first).hasSelectedText());

    // Destroys the bound edit while the menu still exists; the binding must become null and not
    // dangle.
    second.reset();
    EXPECT_EQ(THiddenPopupObject::Instance().Edit(), nullptr);
    THiddenPopupObject::Instance().SelectAllClick(); // bound to nothing: no effect
    // The binding does not fall back to the control that asked earlier.
    EXPECT_FALSE(LineOf(*first).hasSelectedText());
}

TEST(VxFixedPopup, ControlNotYetOnScreenKeepsTheEntriesAndIgnoresClicks)
{
    const auto shown = MakeEdit(kLine);
    LineOf(*shown).setText(QStringLiteral("abc"));
    LineOf(*shown).selectAll();
    QMenu &menu = *GetFixedEditPopupMenu(shown.get(), true);
    const QString before = States(menu);
    // All text is selected on purpose. The hidden edit has text but no selection and would read
    // 000101 if it were evaluated, so unchanged entries can be told from refreshed ones.
    ASSERT_EQ(before, QStringLiteral("011110"));

    QLineEdit hidden(QStringLiteral("hidden"));
    // Guards the premise of the test: the attribute is set once a widget has its window, and
    // constructing a line edit does not create one.
    ASSERT_FALSE(hidden.testAttribute(Qt::WA_WState_Created));
    GetFixedEditPopupMenu(&hidden, true);
    EXPECT_EQ(States(menu), before);
    THiddenPopupObject::Instance().SelectAllClick();
    EXPECT_FALSE(hidden.hasSelectedText());
}

TEST(VxFixedPopup, MenuHasTheCaptionsInOrder)
{
    const auto edit = MakeEdit(kLine);
    QStringList captions;
    for (QAction *action : GetFixedEditPopupMenu(edit.get(), false)->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // An ampersand marks the access key. The separators stand at indexes 1 and 6, which puts
    // Select All at index 7 of actions().
    EXPECT_EQ(captions, (QStringList{"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-",
                                     "Select &All"}));
}

TEST(VxFixedPopup, RightButtonMenuKeyAndShiftF10ShowTheSharedMenu)
{
    struct Case
    {
        const char *Name;
        TKind Kind;
        std::function<void(QWidget &)> Ask;
    };
    // The event carries the point twice, in the edit's own coordinates and in screen coordinates.
    // The two keyboard requests below go through key presses instead.
    const auto rightButton = [](QWidget &edit) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                edit.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&edit, &event);
    };
    const auto menuKey = [](QWidget &edit) { QTest::keyClick(&edit, Qt::Key_Menu); };
    const auto shiftF10 = [](QWidget &edit) {
        QTest::keyClick(&edit, Qt::Key_F10, Qt::ShiftModifier);
    };
    const Case cases[] = {
        {"right button on a line edit", kLine, rightButton},
        {"menu key on a line edit", kLine, menuKey},
        {"Shift+F10 on a line edit", kLine, shiftF10},
        {"right button on the edit base", kExEdit, rightButton},
        {"menu key on the edit base", kExEdit, menuKey},
        {"Shift+F10 on the edit base", kExMaskEdit, shiftF10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto edit = MakeEdit(c.Kind);
        UseFixedEditPopup(edit.get());
        LineOf(*edit).setText(QStringLiteral("abc"));
        LineOf(*edit).setSelection(0, 1);
        // Fetches the menu without naming a control, so the binding checked below has to come from
        // the request itself.
        QMenu &menu = *GetFixedEditPopupMenu(nullptr, false);
        c.Ask(*edit);
        // Reaching this line with the menu open also shows that the request returns without
        // waiting for the menu to close.
        EXPECT_TRUE(menu.isVisible());
        EXPECT_EQ(THiddenPopupObject::Instance().Edit(), edit.get());
        EXPECT_EQ(States(menu), QStringLiteral("011111")); // refreshed for this edit
        int menus = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            menus += qobject_cast<QMenu *>(top) && top->isVisible();
        EXPECT_EQ(menus, 1); // the edit's own menu did not show as well
        // The menu is shared, so left open it would already be visible before the next case asks
        // for it.
        menu.close();
    }
}

TEST(VxFixedPopup, SmokeAtScaleOneAndTwo)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    // The form owns the layout and the edit through their parents, so neither is deleted here.
    auto *edit = new TVxExCustomEdit(&form);
    edit->setAccessibleName(QStringLiteral("Session name"));
    edit->setText(QStringLiteral("nightly import"));
    edit->setSelection(0, 7);
    layout->addWidget(edit);
    form.show();
    UseFixedEditPopup(edit);
    QMenu &menu = *GetFixedEditPopupMenu(edit, true);
    menu.popup(edit->mapToGlobal(QPoint(0, edit->height())));
    EXPECT_FALSE(menu.accessibleName().isEmpty());
    // A menu narrower than its size hint would cut off captions.
    EXPECT_GE(menu.width(), menu.sizeHint().width());
    for (QAction *action : menu.actions()) {
        if (action->isSeparator())
            continue;
        EXPECT_TRUE(menu.rect().contains(menu.actionGeometry(action)))
            << action->text().toStdString();
    }
    for (const qreal ratio : {1.0, 2.0}) {
        // The image has ratio times as many pixels, and the device pixel ratio keeps its logical
        // size equal to the menu's. A menu 100 wide gives 200 pixels at ratio 2, drawn in finer
        // detail and not in one corner.
        QImage shot(menu.size() * ratio, QImage::Format_RGB32);
        shot.setDevicePixelRatio(ratio);
        // A color that stands out, so areas the menu does not paint are easy to spot in the saved
        // picture.
        shot.fill(Qt::magenta);
        menu.render(&shot);
        // Creates missing parent directories as well; save() does not create them and would fail.
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        EXPECT_TRUE(shot.save(
            QStringLiteral(TOLVANE_ARTIFACT_DIR "/vx-fixed-popup-x%1.png").arg(int(ratio))));
    }
    menu.close();
}
