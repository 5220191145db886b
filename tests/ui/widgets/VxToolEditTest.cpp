/*
 * Exercises a line edit that carries a button and can open a drop-down, from its plain layout
 * rules up to shown windows driven by synthetic keys, clicks and focus changes. In the shared
 * fixture the drop-down is itself a line edit, so a value can be followed by eye: the edit's text
 * is copied into it on opening, changed there, and comes back only when the closing accepts it.
 * Key and focus tests need their window shown and made active before the edit gets the focus.
 * Painting tests render widgets into images and compare colours or regions, some of them at scale
 * two as well. Tables of rows reuse one edit in many places, so each round sets or closes what the
 * previous one may have left.
 */
#include "ui/widgets/VxToolEdit.h"
#include "ui/widgets/data/UVxDataSetSource.h"
#include "platform/UGuard.h"

#include "ErrorMessage.h"
#include "StringTable.h"
#include "WidgetTestSupport.h"


#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QCompleter>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionFrame>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace tolvane;

namespace {

// The image is allocated in device pixels and told its ratio before rendering, so the widget still
// paints in its own coordinates: 150 by 24 at ratio 2 gives 300 by 48 pixels. Pixel lookups in the
// result are in device pixels. Magenta marks whatever the widget leaves unpainted.
QImage Paint(QWidget &widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// The rectangle the line edit writes its text in.
QRect TextArea(const QLineEdit &edit)
{
    // Rebuilds the option a line edit gives its style. initFrom fills in the general fields only,
    // so the frame's line width has to be added by hand, or the style would report the contents as
    // if there were no frame.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    // The style knows nothing of the button. The room for it is kept in the text margins, so these
    // must come off the style's rectangle to get the area the text really has.
    return edit.style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
        .marginsRemoved(edit.textMargins());
}

// A shown window with a combo edit whose drop-down is a line edit, and a plain edit after it.
struct TComboEditFixture : testing::Test
{
    // The edits are children of the window and go with it. The popup is a member declared after
    // the window, so it is destroyed first, while the edit it was given to still exists.
    TComboEditFixture()
    {
        window.resize(260, 120);
        edit = new TVxCustomComboEdit(&window);
        edit->setGeometry(10, 10, 160, 24);
        edit->setAccessibleName(QStringLiteral("Target table"));
        popup.resize(160, 60);
        edit->SetPopup(&popup);
        other = new QLineEdit(&window);
        other->setGeometry(10, 80, 160, 24);
        window.show();
        window.activateWindow();
        // activateWindow only asks the platform. This call makes Qt count the window as active at
        // once, which setFocus needs for hasFocus to become true.
        QApplication::setActiveWindow(&window);
        edit->setFocus();
    }
    void ClickButton() { test::UserClick(*edit->Button()); }
    QWidget window;
    QLineEdit popup;
    TVxCustomComboEdit *edit;
    QLineEdit *other;
};

} // namespace

// Each alignment gives way to the other when it would cross the side of the work area, and below
// gives way to above when the bottom is too near.
TEST(VxToolEditRules, PopupGoesBelowOrAboveAndStaysInTheWorkArea)
{
    const QRect work(0, 0, 800, 600);
    // Right aligned, the first popup starts at 100 + 120 - 200 = 20 and at y 100 + 24 = 124. In
    // the third row that sum is -70, so the left edges line up at 10 instead. The fourth would end
    // at 900, past 800, and moves to 700 + 90 - 200 = 590. In the fifth 550 + 24 + 80 = 654 passes
    // 600, hence 550 - 80 = 470.
    const struct {
        QRect edit; QSize popup; TPopupAlign align; QPoint expected;
    } cases[] = {
        {{100, 100, 120, 24}, {200, 80}, epaRight, {20, 124}},  // right edges line up
        {{100, 100, 120, 24}, {200, 80}, epaLeft, {100, 124}},  // left edges line up
        {{10, 100, 120, 24}, {200, 80}, epaRight, {10, 124}},   // would pass the left edge
        {{700, 100, 90, 24}, {200, 80}, epaLeft, {590, 124}},   // shifted left by 200 - 90
        {{100, 550, 120, 24}, {200, 80}, epaRight, {20, 470}},  // above: would pass the bottom
        {{0, 100, 50, 24}, {900, 80}, epaLeft, {0, 124}},       // wider than the work area
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.edit.x() << ',' << c.edit.y() << ' ' << c.align);
        EXPECT_EQ(PopupOrigin(c.edit, c.popup, work, c.align), c.expected);
    }
}

// The strip is the button's width less 6, but at least 1: 21 gives 15, and 3 gives 1.
TEST(VxToolEditRules, EllipsisDotsAreSpreadByTheStripWidth)
{
    // The positions fit dots two pixels wide. A strip of 15 with gap 3 uses 3 * 2 + 2 * 3 = 12, so
    // the first dot starts at (15 - 12) / 2 = 1 and the next ones follow in steps of 5. A strip of
    // 2 needs 8 even with gap 1 and starts at (2 - 8) / 2 = -3, so the outer dots lie outside the
    // strip.
    const struct { int button; int strip; std::array<int, 3> dots; } cases[] = {
        {21, 15, {1, 6, 11}},  // gap 3 (capped)
        {16, 10, {0, 4, 8}},   // gap 2
        {14, 8, {0, 3, 6}},    // gap 1
        {8, 2, {-3, 0, 3}},    // too narrow: gap at least 1
        {3, 1, {-3, 0, 3}},    // at least one pixel wide
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(EllipsisWidth(c.button), c.strip);
        EXPECT_EQ(EllipsisDots(c.strip), c.dots);
    }
}

TEST(VxToolEditRules, KindsBringTheirWidthAndOldNamesMapToKinds)
{
    // Custom and ellipsis ignore both numbers. A drop-down returns the last one unchanged. The
    // default kind takes the first one plus 6 but not less than 21: 20 gives 26, 14 would give 20
    // and is raised to 21, and -1 ends at 21 too.
    EXPECT_EQ(NaturalButtonWidth(TVxImageKind::ikCustom, 30, 16), 21);
    EXPECT_EQ(NaturalButtonWidth(TVxImageKind::ikEllipsis, 30, 16), 21);
    EXPECT_EQ(NaturalButtonWidth(TVxImageKind::ikDropDown, 30, 16), 16);
    EXPECT_EQ(NaturalButtonWidth(TVxImageKind::ikDefault, 14, 16), 21);
    EXPECT_EQ(NaturalButtonWidth(TVxImageKind::ikDefault, 20, 16), 26);
    EXPECT_EQ(NaturalButtonWidth(TVxImageKind::ikDefault, -1, 16), 21);
    // Names match whatever their case, but just the old ones with the gk prefix count: ikEllipsis
    // is refused although a kind of that name exists. A refused name leaves kind reading ikCustom,
    // its starting value.
    const struct { const char *name; bool known; TVxImageKind kind; } cases[] = {
        {"gkCustom", true, TVxImageKind::ikCustom}, {"GKDEFAULT", true, TVxImageKind::ikDefault},
        {"gkdropdown", true, TVxImageKind::ikDropDown}, {"gkEllipsis", true, TVxImageKind::ikEllipsis},
        {"ikEllipsis", false, TVxImageKind::ikCustom}, {"", false, TVxImageKind::ikCustom}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVxImageKind kind = TVxImageKind::ikCustom;
        EXPECT_EQ(ImageKindFromGlyphKindName(QString::fromLatin1(c.name), kind), c.known);
        EXPECT_EQ(kind, c.kind);
    }
}

// The focused edit's caret is a line one pixel wide, two with a bold font, also where typing
// does not go in.
TEST_F(TComboEditFixture, TheCaretIsTwoPixelsWideWithABoldFont)
{
    edit->clear();
    const struct { bool bold, readOnly; int columns; } cases[] = {
        {false, false, 1}, {true, false, 2}, {false, true, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "bold " << c.bold << " read-only " << c.readOnly);
        QFont font = edit->font();
        font.setBold(c.bold);
        edit->setFont(font);
        edit->setReadOnly(c.readOnly);
        // Leaving and coming back gives the edit a fresh focus-in after the font and the read-only
        // flag have changed, so the caret in the picture belongs to this row.
        other->setFocus();
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        // The empty edit shows nothing dark but the caret at its left.
        const QImage shot = edit->grab().toImage();
        int columns = 0;
        // Counts the columns that hold a dark pixel, which is the caret's width. The left half
        // keeps the button out of the count, and the middle half of the height keeps out the
        // frame's top and bottom lines.
        for (int x = 0; x < shot.width() / 2; ++x) {
            bool caret = false;
            for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y)
                caret = caret || qGray(shot.pixel(x, y)) < 64;
            columns += caret;
        }
        EXPECT_EQ(columns, c.columns);
    }
    edit->setReadOnly(false);
}

TEST_F(TComboEditFixture, ReadOnlyDirectInputAndAlwaysFlagsDecideTypingButtonAndPopup)
{
    // The rows follow three rules. Typing is blocked by read-only or by missing direct input. The
    // button runs unless the edit is read-only, and then only with alwaysEnableButton. The popup
    // opens when the button runs and the edit is either not read-only or has alwaysShowPopup. The
    // last row shows that alwaysShowPopup alone does nothing.
    const struct {
        bool readOnly, directInput, alwaysEnableButton, alwaysShowPopup;
        bool windowReadOnly, buttonRuns, popupOpens;
    } cases[] = {
        {false, true, false, false, false, true, true},
        {false, false, false, false, true, true, true},   // no typing, but the button works
        {true, true, false, false, true, false, false},   // read-only: nothing
        {true, true, true, false, true, true, false},     // button runs, popup stays shut
        {true, true, true, true, true, true, true},
        {true, false, false, true, true, false, false},   // the popup needs the button to run
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.readOnly << c.directInput << c.alwaysEnableButton
                                        << c.alwaysShowPopup);
        edit->SetReadOnly(c.readOnly);
        edit->SetDirectInput(c.directInput);
        edit->SetAlwaysEnableButton(c.alwaysEnableButton);
        edit->SetAlwaysShowPopup(c.alwaysShowPopup);
        edit->setText(QStringLiteral("abc"));
        // Made anew in each round so that the count covers this row's click alone.
        QSignalSpy clicks(edit, &TVxCustomComboEdit::OnButtonClick);
        EXPECT_EQ(edit->isReadOnly(), c.windowReadOnly);
        edit->setFocus();
        // Moves the caret behind the text without selecting it, so the typed letter is appended;
        // with the text selected it would replace it.
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("d"));
        EXPECT_EQ(edit->text(), c.windowReadOnly ? QStringLiteral("abc") : QStringLiteral("abcd"));
        ClickButton();
        EXPECT_EQ(clicks.count(), c.buttonRuns ? 1 : 0);
        EXPECT_EQ(edit->PopupVisible(), c.popupOpens);
        EXPECT_EQ(popup.isVisible(), c.popupOpens);
        // An open popup makes the edit read-only whatever the flags say, so it is closed before
        // typing is checked again and before the next row sets its flags.
        edit->ClosePopup(edit, false);
        // Typing rules come back once the popup is gone.
        EXPECT_EQ(edit->isReadOnly(), c.windowReadOnly);
    }
}

TEST_F(TComboEditFixture, ClickKeyAndButtonOpenThePopupBelowTheEdit)
{
    QSignalSpy shown(edit, &TVxCustomComboEdit::OnPopupShown);
    QSignalSpy hidden(edit, &TVxCustomComboEdit::OnPopupHidden);
    // Alt+Down opens the drop-down as long as no other click key has been set.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->PopupVisible());
    EXPECT_EQ(shown.count(), 1);
    // The popup's top is the first global row under the edit, so the two touch without
    // overlapping.
    EXPECT_EQ(popup.geometry().top(), edit->mapToGlobal(QPoint(0, edit->height())).y());
    EXPECT_TRUE(edit->isReadOnly()); // the popup takes the input meanwhile
    EXPECT_TRUE(edit->hasFocus());
    ClickButton(); // closes it and swallows the click
    EXPECT_FALSE(edit->PopupVisible());
    EXPECT_EQ(hidden.count(), 1);
    // Still one: the click that closed the popup did not go on to open it again.
    EXPECT_EQ(shown.count(), 1);

    // The click key is a single number that holds key and modifiers together. Setting it replaces
    // Alt+Down, which must do nothing from here on.
    edit->SetClickKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F4).toCombined());
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(edit->PopupVisible());
    QTest::keyClick(edit, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(edit->PopupVisible());
}

// Clicks waiting behind the click that opens the drop-down (the second half of a quick double
// click, or clicks on a busy window) are dropped before the button handles them: the drop-down
// stays open. A click made once it is shown closes it.
TEST_F(TComboEditFixture, ClicksWaitingBehindTheOpeningClickLeaveTheDropDownOpen)
{
    // The events are posted and not sent, because the case needs them all in the queue while the
    // first click is being answered. Sending them one by one would handle each before the next
    // existed.
    QWidget &button = *edit->Button();
    const QPoint at = button.rect().center();
    const QPoint global = button.mapToGlobal(at);
    for (const QEvent::Type second : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
        SCOPED_TRACE(second == QEvent::MouseButtonPress ? "a press" : "a double click");
        // The second round relies on the first having closed the popup; otherwise its first click
        // would close it instead of opening it.
        ASSERT_FALSE(edit->PopupVisible());
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        second, QEvent::MouseButtonRelease}) {
            // A release event reports the buttons still held after it, so the left button is
            // absent there and present for a press or double click.
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QCoreApplication::postEvent(&button, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                                 held, Qt::NoModifier));
        }
        QCoreApplication::sendPostedEvents(); // the clicks waiting
        EXPECT_TRUE(edit->PopupVisible());
        QCoreApplication::sendPostedEvents(); // what answering them posted
        // This click is made after the popup is up, so it is not one of the waiting ones and must
        // close it.
        ClickButton();
        EXPECT_FALSE(edit->PopupVisible());
    }
}

TEST_F(TComboEditFixture, EnterAcceptsThePopupValueAndEscapeDropsIt)
{
    const struct { Qt::Key key; Qt::KeyboardModifiers modifiers; const char *expected; int accepted; } cases[] = {
        {Qt::Key_Return, {}, "chosen", 1}, {Qt::Key_Enter, {}, "chosen", 1},
        {Qt::Key_Return, Qt::ControlModifier, "chosen", 1}, // a line feed
        {Qt::Key_Escape, {}, "start", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        edit->setText(QStringLiteral("start"));
        // Starts each row unmodified, so that the flag checked at the end tells whether the
        // popup's value was taken.
        edit->setModified(false);
        QSignalSpy accepted(edit, &TVxCustomComboEdit::OnPopupValueAccepted);
        QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(edit->PopupVisible());
        EXPECT_EQ(popup.text(), QStringLiteral("start")); // the popup starts at the text
        popup.setText(QStringLiteral("chosen"));
        // The key is sent to the edit and not to the popup, since the edit keeps the focus while
        // the drop-down is open and decides itself what Enter and Escape mean.
        QTest::keyClick(edit, c.key, c.modifiers);
        EXPECT_FALSE(edit->PopupVisible());
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.expected));
        // An accepted value counts as a change by the user; a dropped one leaves the edit
        // unmodified.
        EXPECT_EQ(edit->isModified(), c.accepted == 1);
        EXPECT_EQ(accepted.count(), c.accepted);
    }
}

// While the popup is shown, typing and the context menu reach the popup's inner control; the
// edit itself keeps its text.
TEST_F(TComboEditFixture, KeysAndTheContextMenuGoToTheShownPopup)
{
    // Counts the popup's context menus and keeps them from opening a menu.
    struct TMenuCatcher : QObject
    {
        int Count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // The count goes up for context menu events alone. As it is then above zero, the
            // expression is true and the event stops here; for other events it is false, so keys
            // still reach the popup.
            return event->type() == QEvent::ContextMenu && ++Count;
        }
    } menus;
    popup.installEventFilter(&menus);
    edit->setText(QStringLiteral("start"));
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->PopupVisible());
    QTest::keyClicks(edit, QStringLiteral("ed"));
    // Built by hand as the request made by the menu key and sent to the edit, which has to pass it
    // on to the popup for the filter to see it.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(2, 2));
    QApplication::sendEvent(edit, &menu);
    // The popup started with the edit's text and its caret at the end, so "ed" is added to
    // "start".
    EXPECT_EQ(popup.text(), QStringLiteral("started"));
    EXPECT_EQ(edit->text(), QStringLiteral("start"));
    EXPECT_EQ(menus.Count, 1);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("started"));
    // Closed, the keys are the edit's again.
    QTest::keyClicks(edit, QStringLiteral("!"));
    // The popup keeps its old text, which shows that the exclamation mark was no longer passed on
    // to it.
    EXPECT_EQ(popup.text(), QStringLiteral("started"));
}

// An action's visibility reaches the edit, when defaults are checked only while it is hidden.
TEST(VxToolEditAction, VisibilityComesFromTheActionUnlessTheEditIsShownAndDefaultsAreChecked)
{
    // Without checkDefaults the action's visibility is taken over. With it, an edit that is
    // already shown keeps its state, while a hidden one still follows the action.
    const struct { bool checkDefaults, shownBefore, actionVisible, shownAfter; } cases[] = {
        {false, true, false, false}, {true, true, false, true}, {true, false, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.checkDefaults << c.shownBefore);
        QWidget window;
        auto *edit = new TVxCustomComboEdit(&window);
        // The window has to be shown first, because isVisible is false for a child of a hidden
        // window whatever its own setting.
        window.show();
        edit->setVisible(c.shownBefore);
        QAction action;
        action.setVisible(c.actionVisible);
        edit->ActionChange(&action, c.checkDefaults);
        EXPECT_EQ(edit->isVisible(), c.shownAfter);
    }
}

// An error while a popup closes (reading its value, or refusing it) leaves the popup closed and
// the edit as it was before the popup, typing its own again; the error goes on.
TEST(VxToolEditPopup, AnErrorWhileClosingResetsTheEdit)
{
    // The three points at which closing can fail, in the order they are reached: reading the
    // popup's value, deciding whether it is acceptable, and telling the listeners that it has been
    // taken.
    enum TStep { Read, Accept, Take };
    struct TFailingEdit : TVxCustomComboEdit
    {
        using TVxCustomComboEdit::TVxCustomComboEdit;
        TStep Failing = Read;
        // Throws in its own row and otherwise reads the value as usual, so the later steps are
        // really reached.
        Variant ReadPopupValue() override
        {
            if (Failing == Read)
                throw EComboEditError(QStringLiteral("unreadable"));
            return TVxCustomComboEdit::ReadPopupValue();
        }
        bool PopupValueAcceptable(Variant &) override
        {
            if (Failing == Accept)
                throw EComboEditError(QStringLiteral("refused"));
            return true;
        }
    };
    const struct { TStep step; const char *message; } cases[] = {
        {Read, "unreadable"}, {Accept, "refused"}, {Take, "not taken"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        QWidget window;
        auto *edit = new TFailingEdit(&window);
        edit->Failing = c.step;
        // The value taken, a handler of its acceptance fails.
        QObject::connect(edit, &TVxCustomComboEdit::OnPopupValueAccepted, edit, [] {
            // Connected in every row, but reached in the last one only; in the other two the error
            // comes before the value is accepted.
            throw EComboEditError(QStringLiteral("not taken"));
        });
        QLineEdit popup;
        edit->SetPopup(&popup);
        window.show();
        edit->setFocus();
        edit->setText(QStringLiteral("start"));
        edit->end(false);
        // Typing after setText makes two texts that could wrongly survive the failure, the typed
        // "started" and the popup's "chosen".
        QTest::keyClicks(edit, QStringLiteral("ed"));
        QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(edit->PopupVisible());
        popup.setText(QStringLiteral("chosen"));
        // The error has to come out of ClosePopup to the caller. The checks that follow then look
        // at the state it left behind.
        EXPECT_EQ(test::MessageOf([&] { edit->ClosePopup(edit, true); }),
                  QString::fromLatin1(c.message));
        EXPECT_FALSE(edit->PopupVisible());
        EXPECT_FALSE(popup.isVisible());
        // Not "started": the edit goes back to the text it had before the typing, and the modified
        // flag is cleared with it.
        EXPECT_EQ(edit->text(), QStringLiteral("start"));
        EXPECT_FALSE(edit->isModified());
        edit->setFocus();
        edit->end(false);
        // The open popup had made the edit read-only. A letter that arrives now proves the edit
        // takes typing again after the error.
        QTest::keyClicks(edit, QStringLiteral("x"));
        EXPECT_EQ(edit->text(), QStringLiteral("startx"));
    }
}

// Escape resets an active data connector and goes no further, modified or not; without one
// it goes on to the window.
TEST_F(TComboEditFixture, EscapeIsTheActiveConnectorsReset)
{
    // One field and one row, so an active connector shows "ada" and a reset has a known text to
    // return to.
    test::TStringTable table{{"NAME"}, {{"ada"}}};
    table.Open();
    TDataSource dataSource{&table};
    TVxDataSetSource source{&dataSource};
    // Sends a bare key press and tells whether anyone took it. An ignored press travels up to the
    // window, and if nobody wants it there either the event ends up not accepted.
    const auto escape = [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(edit, &key);
        return key.isAccepted();
    };
    EXPECT_FALSE(escape());
    edit->DataConnector().SetDataField(QStringLiteral("NAME"));
    edit->DataConnector().SetDataSource(&source);
    ASSERT_TRUE(edit->DataConnector().Active());
    EXPECT_EQ(edit->text(), QStringLiteral("ada"));
    // Nothing has been typed yet, and the connector takes the key all the same.
    EXPECT_TRUE(escape());
    QTest::keyClicks(edit, QStringLiteral("m"));
    EXPECT_TRUE(escape());
    EXPECT_EQ(edit->text(), QStringLiteral("ada"));
    // The table and both sources are locals, while the edit belongs to the fixture and outlives
    // them, so the link is cut before they are destroyed.
    edit->DataConnector().SetDataSource(nullptr);

    // In a dialog the dialog gets Escape first: it closes, and the connector keeps its edit.
    QDialog dialog;
    auto *boxed = new TVxCustomComboEdit(&dialog);
    boxed->DataConnector().SetDataField(QStringLiteral("NAME"));
    boxed->DataConnector().SetDataSource(&source);
    dialog.show();
    boxed->setFocus();
    QTest::keyClicks(boxed, QStringLiteral("m"));
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::keyClick(boxed, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    // A reset by the connector would have given "ada". The typed letter is still there, so Escape
    // closed the dialog without reaching it.
    EXPECT_EQ(boxed->text(), QStringLiteral("adam"));
    boxed->DataConnector().SetDataSource(nullptr);
}

// Typing done before the popup opened is at stake here. Escape returns to the text from before the
// typing, while Return takes the popup's value.
TEST_F(TComboEditFixture, ClosingThePopupWithoutAcceptingDropsTheTyping)
{
    const struct { Qt::Key key; const char *expected; } cases[] = {
        {Qt::Key_Escape, "start"}, {Qt::Key_Return, "chosen"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        edit->setText(QStringLiteral("start"));
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("ed"));
        ASSERT_TRUE(edit->isModified());
        QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
        // The popup starts from the text as it stands, typing included, even though Escape will
        // later drop that typing.
        EXPECT_EQ(popup.text(), QStringLiteral("started"));
        popup.setText(QStringLiteral("chosen"));
        QTest::keyClick(edit, c.key);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.expected));
    }
    // Entering the edit anew makes its text the one to go back to.
    edit->setText(QStringLiteral("start"));
    QTest::keyClicks(edit, QStringLiteral("ed"));
    // The trip to the other edit and back makes "started" the text to return to. Without it Escape
    // would bring back "start", as in the first row above.
    other->setFocus();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("started"));
}

TEST_F(TComboEditFixture, AnUnfilledMaskRaisesOnLeavingOnlyWithCheckOnExit)
{
    // The mask asks for three digits, so the text "1" leaves two places open and the edit is
    // invalid until "123" is set.
    edit->setInputMask(QStringLiteral("999"));
    edit->setText(QStringLiteral("1"));
    // Caught by hand because the message is checked too; the failure line runs only if
    // ValidateEdit returns normally.
    try {
        edit->ValidateEdit();
        ADD_FAILURE() << "an unfilled mask passed";
    } catch (const EComboEditError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Invalid input value"));
    }
    QStringList reported;
    // Leaving an edit is done by Qt's focus handling, where no caller could catch an error, so it
    // arrives at the installed handler. This one collects the messages and keeps the former
    // handler for later.
    const TExceptionHandler previous = SetExceptionHandler([&](const std::exception &error) {
        reported << QString::fromUtf8(error.what());
    });
    for (const bool checkOnExit : {true, false}) {
        SCOPED_TRACE(checkOnExit);
        // Emptied in each round; the message from the round with the check on would otherwise be
        // counted again with it off.
        reported.clear();
        edit->SetCheckOnExit(checkOnExit);
        edit->setFocus();
        other->setFocus();
        EXPECT_EQ(reported.size(), checkOnExit ? 1 : 0);
        EXPECT_THROW(edit->ValidateEdit(), EComboEditError); // outside leaving, always
    }
    edit->setText(QStringLiteral("123"));
    EXPECT_NO_THROW(edit->ValidateEdit());
    // The handler refers to a local list, so the former one must be back in place before this test
    // ends.
    SetExceptionHandler(previous);
}

// Tabbing into the edit selects its text only where it can be typed into.
TEST_F(TComboEditFixture, EnteringSelectsTheTextOnlyWithDirectInput)
{
    const auto tab = [](TComboEditFixture &f) { QTest::keyClick(f.other, Qt::Key_Tab); };
    // The button takes no focus, so the window has two stops for the Tab key and going backwards
    // from the other edit also leads to this one.
    const auto backtab = [](TComboEditFixture &f) { QTest::keyClick(f.other, Qt::Key_Backtab); };
    const struct {
        const char *name;
        bool directInput;
        std::function<void(TComboEditFixture &)> enter;
        QString selected;
    } cases[] = {
        {"Tab", true, tab, QStringLiteral("abc")},
        {"Backtab", true, backtab, QStringLiteral("abc")},
        {"Tab without direct input", false, tab, {}},
        {"Backtab without direct input", false, backtab, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetDirectInput(c.directInput);
        edit->setText(QStringLiteral("abc"));
        // Tab has to start from outside the edit. The text is set before that and carries no
        // selection, so whatever is selected later comes from entering.
        other->setFocus();
        ASSERT_TRUE(other->hasFocus());
        c.enter(*this);
        ASSERT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->selectedText(), c.selected);
    }
}

TEST_F(TComboEditFixture, LeavingTheEditClosesThePopupWithoutAccepting)
{
    edit->setText(QStringLiteral("start"));
    ClickButton();
    popup.setText(QStringLiteral("chosen"));
    other->setFocus();
    // Lets anything the focus change has posted run before the popup is looked at.
    QCoreApplication::processEvents();
    EXPECT_FALSE(edit->PopupVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("start"));
}

// A press on another control of the window closes the drop-down without taking its value, and
// the control still gets its click (and the focus, when it takes one); presses in the drop-down
// leave it open.
TEST_F(TComboEditFixture, ClickingAnotherControlClosesThePopupWithoutAccepting)
{
    auto *noFocusButton = new QPushButton(QStringLiteral("Refresh"), &window);
    // Pressing this button moves no focus, so the drop-down cannot close by a lost focus here; the
    // press itself has to be noticed.
    noFocusButton->setFocusPolicy(Qt::NoFocus);
    noFocusButton->setGeometry(180, 10, 70, 24);
    auto *label = new QLabel(QStringLiteral("Rows"), &window);
    label->setGeometry(180, 80, 70, 24);
    // Widgets added to a window that is already shown stay hidden until they are shown themselves.
    noFocusButton->show();
    label->show();
    QWidget elsewhere;
    elsewhere.resize(100, 40);
    auto *elsewhereEdit = new QLineEdit(&elsewhere);
    elsewhere.show();
    // Lives outside the loop and counts over all rows; a single row clicks this button.
    QSignalSpy clicked(noFocusButton, &QPushButton::clicked);
    enum TFocusAfter { EditKeepsIt, OtherTakesIt, TheOtherWindowHasIt };
    const struct {
        const char *what;
        std::function<void()> act;
        bool closes;
        TFocusAfter focus;
    } cases[] = {
        {"a button that takes no focus", [&] { QTest::mouseClick(noFocusButton, Qt::LeftButton); },
         true, EditKeepsIt},
        {"a label, right button", [&] { QTest::mouseClick(label, Qt::RightButton); }, true,
         EditKeepsIt},
        {"the window's background",
         [&] { QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 60)); }, true,
         EditKeepsIt},
        {"a control that takes the focus", [&] { QTest::mouseClick(other, Qt::LeftButton); },
         true, OtherTakesIt},
        {"another window becoming active",
         [&] {
             elsewhere.activateWindow();
             QApplication::setActiveWindow(&elsewhere);
         },
         true, TheOtherWindowHasIt},
        {"inside the drop-down", [&] { QTest::mouseClick(&popup, Qt::LeftButton); }, false,
         EditKeepsIt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier row may have made the other window active or moved the focus, so each round
        // brings the window back before it opens the popup.
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        edit->setText(QStringLiteral("start"));
        QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(edit->PopupVisible());
        popup.setText(QStringLiteral("chosen"));
        c.act();
        // Posted events only: the offscreen platform would also make the shown drop-down the
        // active window, which no window manager does with a window that takes no focus.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(edit->PopupVisible(), !c.closes);
        EXPECT_EQ(popup.isVisible(), !c.closes);
        // Holds for every row: neither closing from outside nor a press inside the drop-down takes
        // over "chosen".
        EXPECT_EQ(edit->text(), QStringLiteral("start"));
        switch (c.focus) {
        case EditKeepsIt:
            EXPECT_TRUE(edit->hasFocus());
            break;
        case OtherTakesIt:
            EXPECT_TRUE(other->hasFocus());
            break;
        case TheOtherWindowHasIt:
            EXPECT_TRUE(elsewhereEdit->hasFocus());
            break;
        }
        // The row that clicks inside leaves the popup open, and the next round starts by opening
        // it.
        edit->ClosePopup(edit, false);
    }
    EXPECT_EQ(clicked.count(), 1); // the press that closed the drop-down was not taken from it
}

// Four edits in one window: two share group 3, one is in group 4 and one has no group. Typing may
// clear none but the partner in the same group.
TEST_F(TComboEditFixture, TypingInAGroupClearsTheOtherEditsOfTheWindow)
{
    auto *same = new TVxCustomComboEdit(&window);
    auto *none = new TVxCustomComboEdit(&window);
    auto *otherGroup = new TVxCustomComboEdit(&window);
    for (TVxCustomComboEdit *e : {edit, same, none, otherGroup})
        e->setText(QStringLiteral("kept"));
    same->SetGroupIndex(3);
    otherGroup->SetGroupIndex(4);
    edit->SetGroupIndex(3); // joining clears the group too
    EXPECT_EQ(same->text(), QString());
    // Filled again, as joining the group has just emptied it and the effect of typing could not be
    // seen otherwise.
    same->setText(QStringLiteral("kept"));
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_EQ(same->text(), QString());
    EXPECT_EQ(none->text(), QStringLiteral("kept"));
    EXPECT_EQ(otherGroup->text(), QStringLiteral("kept"));
    // The edit that joined and was typed in keeps its own text through both steps; "x" is simply
    // added to "kept".
    EXPECT_EQ(edit->text(), QStringLiteral("keptx"));
    // Edits without a group clear no one.
    same->setText(QStringLiteral("kept"));
    QTest::keyClicks(none, QStringLiteral("y"));
    EXPECT_EQ(same->text(), QStringLiteral("kept"));
}

TEST_F(TComboEditFixture, CtrlEnterReachesTheWindowInsteadOfTheEdit)
{
    // Stands in for a form and records the key presses that reach it, which happens only for keys
    // the edit inside leaves unhandled.
    struct TKeyWindow : QWidget
    {
        void keyPressEvent(QKeyEvent *event) override { Keys.append(event->key()); }
        QList<int> Keys;
    } form;
    auto *inner = new TVxCustomComboEdit(&form);
    form.show();
    inner->setFocus();
    QSignalSpy returns(inner, &QLineEdit::returnPressed);
    QTest::keyClick(inner, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(form.Keys.contains(Qt::Key_Return));
    // The edit must not also treat the key as its own Enter, or one key press would be answered
    // twice.
    EXPECT_EQ(returns.count(), 0);
}

TEST_F(TComboEditFixture, ReadOnlyLeavesOnlyCopyOfTheClipboardCommands)
{
    edit->SetReadOnly(true);
    edit->SetClipboardCommands(AllClipboardCommands);
    // Asking for all commands on a read-only edit leaves the copy bit alone, since copying is the
    // one that changes nothing.
    EXPECT_EQ(edit->ClipboardCommands(), ClipboardCommandBit(caCopy));
    edit->SetReadOnly(false);
    // Set again after read-only has gone, so that the full set is asked for while nothing
    // restricts it.
    edit->SetClipboardCommands(AllClipboardCommands);
    EXPECT_EQ(edit->ClipboardCommands(), AllClipboardCommands);
    edit->setText(QStringLiteral("abc"));
    TVxClipboardEvent clear(caClear);
    QCoreApplication::sendEvent(edit, &clear);
    EXPECT_EQ(edit->text(), QString()); // clearing empties the whole text
}

// Where typing does not go in, cut, paste and undo sent as commands change nothing either.
TEST_F(TComboEditFixture, ClipboardCommandsLeaveAnEditWithoutDirectInputAlone)
{
    edit->setText(QStringLiteral("kept"));
    edit->SetDirectInput(false);
    QApplication::clipboard()->setText(QStringLiteral("XY"));
    for (const TVxClipboardCommand command : {caPaste, caCut, caUndo}) {
        // With the whole text selected, a cut or paste that got through would visibly change it.
        edit->selectAll();
        TVxClipboardEvent request(command);
        QApplication::sendEvent(edit, &request);
        EXPECT_EQ(edit->text(), QStringLiteral("kept")) << int(command);
    }
    // A clear command empties it (only ReadOnly refuses that).
    TVxClipboardEvent clearing(caClear);
    QApplication::sendEvent(edit, &clearing);
    EXPECT_EQ(edit->text(), QString());
    edit->setText(QStringLiteral("kept"));
    edit->SetReadOnly(true);
    // The same event as before, now refused. Missing direct input did not stop a clear, but
    // read-only does.
    QApplication::sendEvent(edit, &clearing);
    EXPECT_EQ(edit->text(), QStringLiteral("kept"));
    edit->SetReadOnly(false);
    edit->SetDirectInput(true);
    edit->selectAll();
    TVxClipboardEvent paste(caPaste);
    QApplication::sendEvent(edit, &paste);
    // The counterpart to the loop: with direct input back, the same paste replaces the selected
    // "kept", so the refusals above were not caused by an empty clipboard.
    EXPECT_EQ(edit->text(), QStringLiteral("XY"));
}

TEST_F(TComboEditFixture, ButtonWidthHidesRestoresAndRefusesTooWide)
{
    edit->SetButtonWidth(30);
    EXPECT_EQ(edit->ButtonWidth(), 30);
    edit->SetButtonWidth(edit->width()); // no room left for the text: ignored
    EXPECT_EQ(edit->ButtonWidth(), 30);
    // So small a width hides the button and is not stored: the width still reads 30, ready for
    // when the button is shown again.
    edit->SetButtonWidth(1);
    EXPECT_FALSE(edit->ShowButton());
    EXPECT_EQ(edit->ButtonWidth(), 30);
    EXPECT_EQ(edit->textMargins().right(), 0); // the text takes the whole width
    edit->SetShowButton(true);
    EXPECT_TRUE(edit->BtnControl()->isVisible());
    EXPECT_EQ(edit->ButtonWidth(), 30);
    // The margin is the button's 30 pixels plus 2 more, and it returns together with the button.
    EXPECT_EQ(edit->textMargins().right(), 32);
    // Hidden twice, it comes back as wide as it was.
    edit->SetShowButton(false);
    edit->SetShowButton(false);
    edit->SetShowButton(true);
    EXPECT_EQ(edit->ButtonWidth(), 30);
}

// A width is taken only while it leaves room inside the edit's frame; an edit without a parent
// measures against its whole width.
TEST(VxCustomComboEdit, AButtonWidthFromTheInsideWidthOnIsIgnored)
{
    const struct {
        const char *what;
        bool inWindow, framed;
        int framesOff; // the value: the edit's width less this many frame widths, plus delta
        int delta;
        bool taken;
    } cases[] = {
        {"the inside width", true, true, 2, 0, false},
        {"one less than the inside", true, true, 2, -1, true},
        {"over the frame", true, true, 1, 0, false},
        {"the width, no frame", true, false, 0, 0, false},
        {"one less, no frame", true, false, 0, -1, true},
        {"the width, no parent", false, true, 0, 0, false},
        {"over the frame, no parent", false, true, 1, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        TVxCustomComboEdit edit(c.inWindow ? &window : nullptr);
        edit.setFrame(c.framed);
        edit.resize(160, 24);
        const int frame = EditFrameWidth(edit);
        // Guards the table: the rows that step by frame widths mean nothing if the framed edit has
        // no frame or the other one has.
        ASSERT_EQ(frame > 0, c.framed);
        // With a frame of 2, for example, the inside of a 160 pixel edit is 160 - 2 * 2 = 156:
        // that value is refused and 155 is taken. Without a parent the limit is the full 160, so
        // 158 is still taken.
        const int value = edit.width() - c.framesOff * frame + c.delta;
        edit.SetButtonWidth(value);
        // 21 is the width a new edit starts with, so a refused value must leave that number
        // standing.
        EXPECT_EQ(edit.ButtonWidth(), c.taken ? value : 21);
    }
}

TEST_F(TComboEditFixture, GlyphKindsSetTheButtonsPicture)
{
    // A drop-down button is as wide as the style's scroll bar, so the expected width is asked from
    // the style and not written as a number.
    const int scrollBar = edit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, edit);
    edit->SetImageKind(TVxImageKind::ikDropDown);
    EXPECT_EQ(edit->ButtonWidth(), scrollBar);
    // A width that follows from the kind need not be saved; it can be worked out again from the
    // kind.
    EXPECT_FALSE(edit->IsButtonWidthStored());
    EXPECT_EQ(edit->Button()->ShownKind(), TVxImageKind::ikDropDown);
    EXPECT_TRUE(edit->Button()->DrawThemedDropDownBtn()); // Fusion is themed
    // A flat button gives up the themed drop-down drawing although the style would offer it.
    edit->SetButtonFlat(true);
    EXPECT_FALSE(edit->Button()->DrawThemedDropDownBtn());

    edit->SetImageKind(TVxImageKind::ikEllipsis);
    EXPECT_EQ(edit->Button()->ShownKind(), TVxImageKind::ikEllipsis);
    EXPECT_TRUE(edit->Button()->UseGlyph());

    QImage glyph(16, 16, QImage::Format_ARGB32);
    glyph.fill(Qt::red);
    edit->SetGlyph(glyph); // a glyph of its own makes the kind custom
    EXPECT_EQ(edit->ImageKind(), TVxImageKind::ikCustom);
    EXPECT_EQ(edit->Button()->ShownKind(), TVxImageKind::ikCustom);
    EXPECT_EQ(edit->Button()->Glyph().size(), glyph.size());

    // An old property name with its old value is still understood and is turned into the present
    // kind, here replacing the custom kind set by the glyph.
    EXPECT_TRUE(edit->ReadObsoleteProperty(QStringLiteral("GlyphKind"),
                                           QStringLiteral("gkDropDown")));
    EXPECT_EQ(edit->ImageKind(), TVxImageKind::ikDropDown);
}

TEST_F(TComboEditFixture, DropDownAndEllipsisArePaintedOnTheButton)
{
    for (const TVxImageKind kind : {TVxImageKind::ikDropDown, TVxImageKind::ikEllipsis}) {
        SCOPED_TRACE(int(kind));
        edit->SetImageKind(TVxImageKind::ikCustom);
        // Both pictures are taken at the same width. The drop-down kind brings a width of its own,
        // and images of different size would differ whether or not anything is painted on the
        // button.
        edit->SetButtonWidth(21);
        const QImage plain = Paint(*edit->Button(), 2);
        edit->SetImageKind(kind);
        edit->SetButtonWidth(21);
        const QImage drawn = Paint(*edit->Button(), 2);
        EXPECT_NE(plain, drawn);
    }
}

TEST(VxCustomComboEdit, TextNeverRunsUnderTheButtonAtScaleOneAndTwo)
{
    for (const qreal ratio : {1.0, 2.0}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(testing::Message() << ratio << ' ' << direction);
            QWidget window;
            window.setLayoutDirection(direction);
            window.resize(200, 40);
            TVxCustomComboEdit edit(&window);
            edit.setGeometry(5, 5, 150, 24);
            edit.SetImageKind(TVxImageKind::ikEllipsis);
            window.show();
            // The button's geometry is in the edit's coordinates, the same ones TextArea uses, so
            // the two rectangles can be compared directly.
            const QRect button = edit.BtnControl()->geometry();
            EXPECT_TRUE(edit.rect().contains(button));
            EXPECT_FALSE(TextArea(edit).intersects(button));
            // What the text paints stays out of the button.
            edit.setText(QString(60, u'W'));
            // The caret decides which part of the long text is scrolled into view. It goes to the
            // end that lies next to the button: after the last letter when the button is on the
            // right, before the first when the layout is mirrored.
            edit.setCursorPosition(direction == Qt::LeftToRight ? 60 : 0);
            const QImage full = Paint(edit, ratio);
            edit.clear();
            const QImage empty = Paint(edit, ratio);
            // QImage::copy counts in device pixels, so the button's rectangle is scaled like the
            // image itself.
            const QRect pixels(button.topLeft() * ratio, button.size() * ratio);
            EXPECT_EQ(full.copy(pixels), empty.copy(pixels));
            // Keeps the check above from passing for nothing: the text was painted somewhere, just
            // not under the button.
            EXPECT_NE(full, empty);
        }
    }
}

TEST(VxCustomComboEdit, DisabledEditPaintsInItsDisabledColours)
{
    QWidget window;
    TVxCustomComboEdit edit(&window);
    edit.setGeometry(0, 0, 150, 24);
    // Solid block characters give runs of pure text colour, which thin letter strokes with
    // smoothed edges might not.
    edit.setText(QStringLiteral("██████"));
    edit.SetDisabledColor(clYellow);
    edit.SetDisabledTextColor(clBlue);
    edit.setEnabled(false);
    window.show();
    const QImage image = Paint(edit, 1);
    const QRect text = TextArea(edit);
    EXPECT_EQ(image.pixelColor(text.left() + 40, text.bottom() - 2), QColor(Qt::yellow));
    bool blue = false;
    // Walks along the middle line until one pixel is exactly blue; blended edge pixels do not
    // count.
    for (int x = text.left(); x < text.left() + 30 && !blue; ++x)
        blue = image.pixelColor(x, text.center().y()) == QColor(Qt::blue);
    EXPECT_TRUE(blue);
}

TEST(VxCustomComboEdit, FlatEditDrawsASingleLineInsteadOfTheStylesFrame)
{
    QWidget window;
    TVxCustomComboEdit edit(&window);
    edit.setGeometry(0, 0, 150, 24);
    edit.SetFlat(true);
    window.show();
    const QImage image = Paint(edit, 1);
    const QColor line = edit.palette().color(QPalette::Shadow);
    const QColor base = edit.palette().color(edit.backgroundRole());
    const int middle = edit.height() / 2;
    // The outermost pixel on the left, top and bottom has the line's colour, and one pixel further
    // in the background begins, so the line is exactly one pixel thick.
    for (const QPoint outer : {QPoint(0, middle), QPoint(40, 0), QPoint(40, edit.height() - 1)})
        EXPECT_EQ(image.pixelColor(outer).rgb(), line.rgb()) << outer.x() << "," << outer.y();
    for (const QPoint inner : {QPoint(1, middle), QPoint(40, 1), QPoint(40, edit.height() - 2)})
        EXPECT_EQ(image.pixelColor(inner).rgb(), base.rgb()) << inner.x() << "," << inner.y();
}

TEST(VxCustomComboEdit, CompletesFromItsItems)
{
    QWidget window;
    TVxCustomComboEdit edit(&window);
    edit.AutoCompleteItems() = {QStringLiteral("ORDERS"), QStringLiteral("ORDER_LINES"),
                                QStringLiteral("CUSTOMERS")};
    // Having items is not enough; the completer exists only while the options ask for one.
    EXPECT_EQ(edit.completer(), nullptr);
    edit.SetAutoCompleteOptions(AutoCompleteOptionBit(acoAutoSuggest));
    ASSERT_NE(edit.completer(), nullptr);
    edit.completer()->setCompletionPrefix(QStringLiteral("ord"));
    // Case does not matter: "ord" finds ORDERS and ORDER_LINES. With acoSearch a match may lie
    // inside the entry, so "ERS" finds the ends of ORDERS and CUSTOMERS but not ORDER_LINES.
    EXPECT_EQ(edit.completer()->completionCount(), 2);
    edit.SetAutoCompleteOptions(AutoCompleteOptionBit(acoAutoSuggest)
                                | AutoCompleteOptionBit(acoSearch));
    edit.completer()->setCompletionPrefix(QStringLiteral("ERS"));
    EXPECT_EQ(edit.completer()->completionCount(), 2); // ORDERS, CUSTOMERS
    edit.SetAutoCompleteOptions(0);
    EXPECT_EQ(edit.completer(), nullptr);
}

// Suggest and append together: typing appends the rest of the first entry that goes on from the
// text, selected; deleting appends nothing; items added later are offered too.
TEST(VxCustomComboEdit, SuggestAndAppendTogetherAppendTheFirstEntry)
{
    QWidget window;
    auto *edit = new TVxCustomComboEdit(&window);
    edit->setGeometry(0, 0, 150, 24);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    edit->AutoCompleteItems() = {QStringLiteral("ORDERS"), QStringLiteral("CUSTOMERS")};
    edit->SetAutoCompleteOptions(AutoCompleteOptionBit(acoAutoSuggest)
                                 | AutoCompleteOptionBit(acoAutoAppend));
    QTest::keyClicks(edit, QStringLiteral("cu"));
    // The typed letters keep their own case and the entry supplies the rest, "cu" plus "STOMERS".
    // As the rest is selected, further typing replaces it.
    EXPECT_EQ(edit->text(), QStringLiteral("cuSTOMERS"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("STOMERS"));
    // The list keeps every entry of the typed text.
    edit->clear();
    // Appended behind CUSTOMERS, so the inline completion still takes CUSTOMERS while the list now
    // offers two entries.
    edit->AutoCompleteItems() << QStringLiteral("CURRENCIES");
    QTest::keyClicks(edit, QStringLiteral("cu"));
    EXPECT_EQ(edit->text(), QStringLiteral("cuSTOMERS"));
    EXPECT_EQ(edit->completer()->completionCount(), 2);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("cu"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Backspace removes the selected rest and nothing more. Completing again at once would make it
    // impossible to delete.
    EXPECT_EQ(edit->text(), QStringLiteral("cu"));
    edit->clear();
    edit->AutoCompleteItems() << QStringLiteral("ZEBRA");
    QTest::keyClicks(edit, QStringLiteral("z"));
    EXPECT_EQ(edit->text(), QStringLiteral("zEBRA"));
}

TEST(VxCustomComboEdit, FilteredPrefixesAreSkippedWhenMatching)
{
    TVxCustomComboEdit edit;
    edit.AutoCompleteItems() = {QStringLiteral("http://www.example.com"),
                                QStringLiteral("www.wiki.org"), QStringLiteral("west")};
    const struct { bool filter; const char *typed; int count; const char *first; } cases[] = {
        {false, "ww", 1, "www.wiki.org"}, {true, "ww", 0, ""},
        {false, "ex", 0, ""},             {true, "ex", 1, "http://www.example.com"},
        {true, "w", 2, "www.wiki.org"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.filter << c.typed);
        edit.SetAutoCompleteOptions(AutoCompleteOptionBit(acoAutoSuggest)
                                    | (c.filter ? AutoCompleteOptionBit(acoFilterPrefixes) : 0));
        edit.completer()->setCompletionPrefix(QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.completer()->completionCount(), c.count);
        if (c.count > 0) {
            // The completion is the complete entry with its prefix; the filter affects matching,
            // not the text that is offered.
            EXPECT_EQ(edit.completer()->currentCompletion(), QString::fromLatin1(c.first));
        }
    }
}

TEST(VxCustomComboEdit, TabUpDownAndRightToLeftOptionsDriveTheCompletionList)
{
    // Each option is tried set and unset with suggesting on throughout, so a difference between
    // the rounds comes from that option.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        QWidget window;
        TVxCustomComboEdit edit(&window);
        edit.setGeometry(0, 0, 150, 24);
        QLineEdit next(&window);
        next.setGeometry(0, 40, 150, 24);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        edit.setFocus();
        edit.AutoCompleteItems() = {QStringLiteral("ORDERS"), QStringLiteral("ORDER_LINES"),
                                    QStringLiteral("CUSTOMERS")};
        const auto options = [&](TVxAutoCompleteOption option) {
            return AutoCompleteOptionBit(acoAutoSuggest) | (on ? AutoCompleteOptionBit(option) : 0);
        };

        edit.SetAutoCompleteOptions(options(acoRTLReading));
        EXPECT_EQ(edit.completer()->popup()->layoutDirection() == Qt::RightToLeft, on);

        edit.SetAutoCompleteOptions(options(acoUpDownKeyDropsList));
        // Setting the text in code opens no list, unlike typing, so a list seen after the Down key
        // was opened by that key.
        edit.setText(QStringLiteral("ORD"));
        QTest::keyClick(&edit, Qt::Key_Down);
        EXPECT_EQ(edit.completer()->popup()->isVisible(), on);
        edit.completer()->popup()->hide();

        edit.SetAutoCompleteOptions(options(acoUseTab));
        edit.clear();
        QTest::keyClicks(&edit, QStringLiteral("ord"));
        ASSERT_TRUE(edit.completer()->popup()->isVisible());
        // The open list receives the keys, so Tab is sent there and not to the edit.
        QTest::keyClick(edit.completer()->popup(), Qt::Key_Tab);
        // With acoUseTab no row has to be chosen first: Tab takes the first match. Without it the
        // typed text stays, and the list closes in both rounds.
        EXPECT_EQ(edit.text(), on ? QStringLiteral("ORDERS") : QStringLiteral("ord"));
        EXPECT_FALSE(edit.completer()->popup()->isVisible());
        if (on) {
            // Tab was used up by the completion and must not move the focus to the next edit as
            // well.
            EXPECT_TRUE(edit.hasFocus());
        }
    }
}

// Options with neither a list (acoAutoSuggest) nor an inline completion (acoAutoAppend) to show
// leave the typed text alone, whatever key comes.
TEST_F(TComboEditFixture, WithoutSuggestOrAppendNothingCompletes)
{
    edit->AutoCompleteItems() = {QStringLiteral("ORDERS"), QStringLiteral("ORDER_LINES")};
    for (const TVxAutoCompleteOptions options :
         {AutoCompleteOptionBit(acoSearch),
          TVxAutoCompleteOptions(AutoCompleteOptionBit(acoUseTab)
                                 | AutoCompleteOptionBit(acoUpDownKeyDropsList))}) {
        SCOPED_TRACE(int(options));
        edit->SetAutoCompleteOptions(options);
        ASSERT_TRUE(edit->AutoCompleteIntf());
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("ord"));
        // In the second row this key would drop the list if acoUpDownKeyDropsList worked without
        // acoAutoSuggest.
        QTest::keyClick(edit, Qt::Key_Down);
        EXPECT_EQ(edit->text(), QStringLiteral("ord"));
        EXPECT_FALSE(edit->hasSelectedText());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// An inline completer drops its list; the list made when suggesting again reads right to left.
TEST(VxCustomComboEdit, AListMadeAfterInlineCompletionReadsRightToLeft)
{
    TVxCustomComboEdit edit;
    // Appending without suggesting comes first, so the second call has to create the list anew and
    // set its direction then, although the right-to-left option itself has not changed.
    edit.SetAutoCompleteOptions(AutoCompleteOptionBit(acoAutoAppend)
                                | AutoCompleteOptionBit(acoRTLReading));
    edit.SetAutoCompleteOptions(AutoCompleteOptionBit(acoAutoSuggest)
                                | AutoCompleteOptionBit(acoRTLReading));
    EXPECT_EQ(edit.completer()->popup()->layoutDirection(), Qt::RightToLeft);
}

TEST(VxCustomComboEdit, AutoCompleteSourceHandsOutItemsInTurn)
{
    TVxCustomComboEdit edit;
    edit.AutoCompleteItems() = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    TAutoCompleteSource source(&edit);
    QStringList got;
    int fetched = -1;
    // Next adds to the list it is given and returns true only if it could deliver the full count.
    // Here it yields "a" and "b" and stands before "c".
    EXPECT_TRUE(source.Next(2, got, &fetched));
    EXPECT_EQ(fetched, 2);
    // Taken while the source stands before "c". The clone has its own position, so it still
    // delivers "c" after the source has run to its end.
    const auto clone = source.Clone();
    EXPECT_FALSE(source.Next(2, got, &fetched));
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(got, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QStringList rest;
    EXPECT_TRUE(clone->Next(1, rest));
    EXPECT_EQ(rest, QStringList{QStringLiteral("c")});
    source.Reset();
    // Skipping five of three items fails and leaves the position at the end, which is why the
    // following Next finds nothing and reports 0.
    EXPECT_FALSE(source.Skip(5));
    EXPECT_FALSE(source.Next(1, rest, &fetched));
    EXPECT_EQ(fetched, 0);
}

TEST(VxCustomComboEdit, ActionGivesHintClickKeyAndExecution)
{
    TVxCustomComboEdit edit;
    TCustomAction action(QStringLiteral("Choose"));
    action.setToolTip(QStringLiteral("Choose a table"));
    action.setShortcut(QKeySequence(Qt::Key_F4));
    QSignalSpy triggered(&action, &QAction::triggered);
    // Linking takes the hint from the action's tool tip and the click key from its shortcut, and
    // from then on ButtonClick triggers the action.
    edit.SetAction(&action);
    EXPECT_EQ(edit.ButtonHint(), QStringLiteral("Choose a table"));
    EXPECT_EQ(edit.ClickKey(), QKeyCombination(Qt::Key_F4).toCombined());
    edit.ButtonClick();
    EXPECT_EQ(triggered.count(), 1);
    action.setToolTip(QStringLiteral("Pick"));
    EXPECT_EQ(edit.ButtonHint(), QStringLiteral("Pick")); // still linked
    // A hint set on the edit itself ends the link for the hint, so later changes of the action's
    // tool tip no longer arrive.
    edit.SetButtonHint(QStringLiteral("Own"));
    action.setToolTip(QStringLiteral("Other"));
    EXPECT_EQ(edit.ButtonHint(), QStringLiteral("Own")); // no longer linked
}

TEST(VxCustomComboEdit, SmokeAtScaleOneAndTwo)
{
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QWidget window;
        window.resize(340, 110);
        QLineEdit before(&window);
        before.setGeometry(10, 10, 150, 24);
        before.setAccessibleName(QStringLiteral("Source"));
        TVxCustomComboEdit dropDown(&window);
        dropDown.setGeometry(10, 44, 150, 24);
        dropDown.setAccessibleName(QStringLiteral("Target table"));
        dropDown.SetImageKind(TVxImageKind::ikDropDown);
        dropDown.setText(QStringLiteral("ORDERS with a long name that runs on"));
        TVxCustomComboEdit ellipsis(&window);
        ellipsis.setGeometry(180, 44, 150, 24);
        ellipsis.setAccessibleName(QStringLiteral("Log file"));
        ellipsis.SetImageKind(TVxImageKind::ikEllipsis);
        ellipsis.SetButtonHint(QStringLiteral("Choose the log file"));
        ellipsis.setText(QStringLiteral("/var/log/tolvane.log"));
        TVxCustomComboEdit flat(&window);
        flat.setGeometry(10, 78, 150, 24);
        flat.setAccessibleName(QStringLiteral("Schema"));
        flat.SetFlat(true);
        flat.setText(QStringLiteral("flat"));
        TVxCustomComboEdit disabled(&window);
        disabled.setGeometry(180, 78, 150, 24);
        disabled.setText(QStringLiteral("disabled"));
        disabled.setEnabled(false);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        before.setFocus();
        // Tab follows the order in which the widgets were made, here from the plain edit to the
        // drop-down edit.
        QTest::keyClick(&before, Qt::Key_Tab);
        EXPECT_TRUE(dropDown.hasFocus());
        QTest::keyClick(&dropDown, Qt::Key_Tab); // the button takes no focus
        EXPECT_TRUE(ellipsis.hasFocus());
        EXPECT_EQ(dropDown.accessibleName(), QStringLiteral("Target table"));
        // Without a hint the button is named after its kind; where a hint is set, as on the
        // ellipsis edit, the hint becomes its accessible name.
        EXPECT_EQ(dropDown.Button()->accessibleName(), QStringLiteral("Drop down"));
        EXPECT_EQ(ellipsis.Button()->accessibleName(), QStringLiteral("Choose the log file"));
        for (TVxCustomComboEdit *edit : {&dropDown, &ellipsis, &disabled})
            EXPECT_TRUE(edit->rect().contains(edit->BtnControl()->geometry()));
        const QImage image = Paint(window, ratio);
        EXPECT_EQ(image.size(), window.size() * ratio);
        // QImage::save does not create directories, so the path has to exist before the picture is
        // written.
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        // The ratio goes into the file name, so the two rounds write separate pictures, ending in
        // 1x and 2x.
        image.save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/VxCustomComboEdit-%1x.png").arg(int(ratio)));
    }
}
