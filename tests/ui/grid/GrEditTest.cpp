#include "platform/UFormatSettings.h"
#include "ui/base/data/UCursors.h"
#include "ui/grid/GrButtonEdit.h"
#include "ui/grid/GrComboBox.h"
#include "ui/grid/GrPopupControl.h"
#include "ui/grid/GrSharedDraw.h"
#include "ui/grid/GrThemes.h"

#include "QStringPrinter.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tolvane {
namespace {

// Presses a key for every character of the keys: a backspace character presses Backspace, any
// other character is the text of a key without a key code, as a keyboard layout sends a
// character that no key is named after.
void TypeKeys(QWidget &widget, const QString &keys)
{
    for (const char32_t code : keys.toUcs4()) {
        if (code == U'\b') {
            QTest::keyClick(&widget, Qt::Key_Backspace);
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                        QString::fromUcs4(&code, 1));
        QApplication::sendEvent(&widget, &press);
    }
}

TEST(GrEdit, TypedValuesGoThroughTheText)
{
    TGrEdit edit;
    EXPECT_EQ(edit.GetInteger(), 0);
    EXPECT_EQ(edit.GetFloat(), 0);
    EXPECT_EQ(edit.GetDateTime(), 0);
    edit.setText(QStringLiteral("twelve"));
    EXPECT_THROW(edit.GetInteger(), EConvertError);
    EXPECT_THROW(edit.GetBoolean(), EConvertError);
    edit.SetInteger(-12);
    EXPECT_EQ(edit.text(), "-12");
    EXPECT_EQ(edit.GetInteger(), -12);
    edit.SetBoolean(true);
    EXPECT_EQ(edit.text(), "True");
    EXPECT_TRUE(edit.GetBoolean());
    edit.SetFloat(2.5);
    EXPECT_EQ(edit.GetFloat(), 2.5);
}

TEST(GrEdit, MarginsMakeRoomForPreviewGlyphAndButton)
{
    TGrEdit edit;
    edit.EditMargins().SetLeft(3);
    edit.SetShowPreview(true);
    EXPECT_EQ(edit.textMargins().left(), 25 + 3);
    QImage glyph(10, 8, QImage::Format_RGB32);
    glyph.fill(Qt::red);
    edit.SetGlyph(glyph);
    EXPECT_EQ(edit.textMargins().left(), 25 + 14 + 3);
    EXPECT_EQ(edit.GetPreviewRect().left(), 14);

    TGrButtonEdit button;
    button.EditMargins().SetRight(40);
    EXPECT_EQ(button.textMargins().right(), 21);
    button.SetButtonWidth(30);
    EXPECT_EQ(button.textMargins().right(), 30);
    button.SetShowButton(false);
    EXPECT_EQ(button.textMargins().right(), 0);
}

// A press over the glyph strip or just beside it selects the whole text; further right it
// places the caret as usual.
TEST(GrEdit, APressOnOrBesideTheStripSelectsAllText)
{
    TGrEdit edit;
    QImage glyph(10, 8, QImage::Format_RGB32);
    glyph.fill(Qt::red);
    edit.SetGlyph(glyph);
    edit.setText(QStringLiteral("some text to select"));
    edit.resize(200, 24);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    const int stripRight = edit.EditInfo().geometry().right() + 1;
    const struct { int x; bool selectsAll; } cases[] = {
        {stripRight - 2, true}, {stripRight + 1, true}, {stripRight + 2, true},
        {stripRight + 40, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        edit.deselect();
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(c.x, 12));
        EXPECT_EQ(edit.selectedText() == edit.text(), c.selectsAll);
    }
}

// The pointer is the reversed arrow over the strip (and the two pixels beside it) and the text
// cursor over the text; a drop-down list, which takes no typing, shows the arrow there.
TEST(GrEdit, ThePointerIsTheReversedArrowOverTheStripAndTheTextCursorElsewhere)
{
    TGrEdit edit;
    QImage glyph(10, 8, QImage::Format_RGB32);
    glyph.fill(Qt::red);
    edit.SetGlyph(glyph);
    edit.resize(200, 24);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    const QCursor reversed = Cursor(1000); // the edits' reversed arrow
    EXPECT_EQ(edit.EditInfo().cursor().shape(), reversed.shape());
    const int stripRight = edit.EditInfo().geometry().right() + 1;
    QTest::mouseMove(&edit, QPoint(stripRight + 1, 12));
    EXPECT_EQ(edit.cursor().shape(), reversed.shape());
    QTest::mouseMove(&edit, QPoint(stripRight + 40, 12));
    EXPECT_EQ(edit.cursor().shape(), Qt::IBeamCursor);

    TGrPopupEdit popup;
    popup.resize(200, 24);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    for (const auto &[style, shape] : {std::pair{dsDropDown, Qt::IBeamCursor},
                                       std::pair{dsDropDownList, Qt::ArrowCursor}}) {
        popup.SetStyle(style);
        EXPECT_EQ(popup.cursor().shape(), shape);
        QTest::mouseMove(&popup, QPoint(20, 12));
        EXPECT_EQ(popup.cursor().shape(), shape);
    }
}

TEST(GrEdit, FramesFollowTheLookAndTheBorderWidth)
{
    TGrEdit edit;
    edit.resize(80, 24);
    const auto pixel = [&](int x) { return edit.grab().toImage().pixel(x, 12) & 0xFFFFFF; };
    const auto colour = [&](TColor c) { return ToQColor(c, edit.palette()).rgb() & 0xFFFFFF; };

    // Classic: the sunken client edge, two lines on each side; themed: the style's panel.
    SetThemed(false);
    const std::vector<QRgb> classic = {pixel(0), pixel(1), pixel(78), pixel(79)};
    EXPECT_EQ(classic, (std::vector<QRgb>{colour(clBtnShadow), colour(cl3DDkShadow),
                                          colour(cl3DLight), colour(clBtnHighlight)}));
    SetThemed(true);
    EXPECT_NE(pixel(1), colour(cl3DDkShadow));

    // BorderWidth frames are drawn in the edit's colour over the frame band: from one pixel
    // inside the window with a frame, from one pixel outside it (not seen) without.
    SetThemed(false);
    edit.SetColor(clYellow);
    edit.SetBorderWidth(1);
    EXPECT_EQ(pixel(0), colour(clBtnShadow));
    EXPECT_EQ(pixel(1), colour(clYellow));
    EXPECT_EQ(pixel(78), colour(clYellow));
    edit.setFrame(false);
    QPalette face = edit.palette();
    face.setColor(QPalette::Base, Qt::blue); // the face, so the frames show against it
    edit.setPalette(face);
    edit.SetBorderWidth(2);
    EXPECT_EQ(pixel(0), colour(clYellow));
    EXPECT_EQ(pixel(1), 0x0000FFu);
    SetThemed(true);
}

// With typing disabled no key changes the text, the control keys of cut, paste and undo
// included, and neither does the context menu; the arrows still move the caret.
TEST(GrEdit, DisabledTypingKeepsTheTextButMovesTheCaret)
{
    TGrButtonEdit edit;
    edit.setText(QStringLiteral("ab"));
    edit.setCursorPosition(2);
    QTest::keyClick(&edit, Qt::Key_C); // something to undo
    edit.SetOptions(epDisableTyping);
    QApplication::clipboard()->setText(QStringLiteral("zz"));
    edit.setCursorPosition(2);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_X);
    // Ctrl+Z, Ctrl+V, Ctrl+X and Ctrl+Backspace as the desktop sends them: with their control
    // characters as text.
    const struct
    {
        Qt::Key key;
        char16_t text;
    } changes[] = {
        {Qt::Key_Z, 0x1A}, {Qt::Key_V, 0x16}, {Qt::Key_X, 0x18}, {Qt::Key_Backspace, 0x08}};
    for (const auto &change : changes) {
        edit.selectAll();
        QKeyEvent press(QEvent::KeyPress, change.key, Qt::ControlModifier,
                        QString(QChar(change.text)));
        QApplication::sendEvent(&edit, &press);
        EXPECT_EQ(edit.text(), "abc") << int(change.text);
    }
    edit.setCursorPosition(2);
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_EQ(edit.cursorPosition(), 1);
    edit.SetOptions({});
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "ac");
}

// With typing disabled every character a layout can type is dropped: format characters (the
// zero-width non-joiner of Shift+Space on a Persian layout, a direction mark), private-use
// characters and characters beyond the BMP as well. Without the option each of them comes in.
TEST(GrEdit, DisabledTypingDropsEveryTypedCharacter)
{
    for (const char32_t character : {U'a', U'\u00E9', U'\u200C', U'\u200F', U'\uE000',
                                     U'\U0001D49C', U'\U0001F600'}) {
        const QString typed = QString::fromUcs4(&character, 1);
        for (const bool disabled : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << uint(character) << " disabled "
                                            << disabled);
            TGrButtonEdit edit;
            edit.setText(QStringLiteral("x"));
            edit.SetOptions(disabled ? TGrEditOptions(epDisableTyping) : TGrEditOptions());
            TypeKeys(edit, typed);
            EXPECT_EQ(edit.text(), disabled ? QStringLiteral("x") : QStringLiteral("x") + typed);
        }
    }
}

// What typing and pasting are kept from does not come in another way either: a drop, an input
// method's text or a middle-click paste of the selection.
TEST(GrEdit, DisabledTypingAndPasteRefuseDropsInputMethodsAndMiddleClicks)
{
    QMimeData dropped;
    dropped.setText(QStringLiteral("zz"));
    const struct
    {
        const char *name;
        std::function<void(TGrButtonEdit &)> act;
    } ways[] = {
        {"drop",
         [&](TGrButtonEdit &edit) {
             const QPointF at(5, 5);
             QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dropped, Qt::LeftButton, {});
             QApplication::sendEvent(&edit, &enter);
             QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, {});
             QApplication::sendEvent(&edit, &drop);
         }},
        {"input method",
         [](TGrButtonEdit &edit) {
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("zz"));
             QApplication::sendEvent(&edit, &commit);
         }},
        {"middle click",
         [](TGrButtonEdit &edit) {
             if (QApplication::clipboard()->supportsSelection())
                 QApplication::clipboard()->setText(QStringLiteral("zz"), QClipboard::Selection);
             QApplication::clipboard()->setText(QStringLiteral("zz"));
             QTest::mouseClick(&edit, Qt::MiddleButton, {}, QPoint(5, 5));
         }},
    };
    for (const TGrEditOptions options : {TGrEditOptions(epDisableTyping), TGrEditOptions(epDisablePaste)}) {
        for (const auto &way : ways) {
            SCOPED_TRACE(way.name);
            TGrButtonEdit edit;
            edit.resize(120, 20);
            edit.setText(QStringLiteral("abc"));
            edit.SetOptions(options);
            edit.show();
            way.act(edit);
            if (way.name != std::string("input method") || options.testFlag(epDisableTyping))
                EXPECT_EQ(edit.text(), "abc") << int(options);
        }
    }
    // Without the options a drop and an input method's text come in.
    TGrButtonEdit edit;
    edit.resize(120, 20);
    edit.setText(QStringLiteral("abc"));
    edit.show();
    ways[0].act(edit);
    ways[1].act(edit);
    EXPECT_NE(edit.text(), "abc");
}

// A handler of the preview box paints it with the strip's own painter.
TEST(GrEdit, ThePreviewHandlerPaintsTheBox)
{
    TGrEdit edit;
    edit.resize(120, 24);
    edit.SetShowPreview(true);
    edit.SetPreviewBorder(false);
    QRect painted;
    edit.OnCustomPreviewDraw = [&](TGrCustomEdit &, QPainter &painter, const QRect &rect) {
        painter.fillRect(rect, Qt::red);
        painted = rect;
    };
    const QImage face = edit.grab().toImage();
    ASSERT_FALSE(painted.isEmpty());
    EXPECT_EQ(face.pixel(painted.center()) & 0xFFFFFF, 0xFF0000u);
}

TEST(GrEdit, ButtonsReportPressAndClick)
{
    TGrButtonEdit edit;
    edit.resize(120, 20);
    edit.show();
    QStringList events;
    edit.OnButtonDown = [&](TGrCustomButtonEdit &) { events << "down"; };
    edit.OnButtonClick = [&](TGrCustomButtonEdit &) { events << "click"; };
    QTest::mouseClick(&edit.Button(), Qt::LeftButton);
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(events, (QStringList{"down", "click", "click"}));
    EXPECT_EQ(edit.Button().geometry().right(), edit.width() - 2);
}

struct TComboTest : ::testing::Test
{
    TComboTest()
    {
        combo.Items().SetCommaText(QStringLiteral("CHAR,DATE,INTEGER"));
        combo.resize(100, 20);
        combo.show();
    }
    TGrComboBox combo;
};

TEST_F(TComboTest, TheListIsAsHighAsItsItems)
{
    EXPECT_EQ(combo.PopupSize(), QSize(100, 3 * 16 + 4));
    combo.SetDropDownCount(2);
    combo.SetListWidth(60);
    EXPECT_EQ(combo.PopupSize(), QSize(100, 2 * 16 + 4));
    combo.SetListWidth(150);
    EXPECT_EQ(combo.PopupSize().width(), 150);
}

TEST_F(TComboTest, TextFollowsTheItemIndex)
{
    combo.SetItemIndex(1);
    EXPECT_EQ(combo.text(), "DATE");
    combo.setText(QStringLiteral("DATETIME"));
    EXPECT_EQ(combo.ItemIndex(), -1);
    combo.SetItemIndex(7);
    EXPECT_EQ(combo.text(), "DATETIME");

    combo.Items().SetCommaText(QStringLiteral("a=Alpha,b=Beta"));
    combo.SetDisplayMode(dmValueList);
    combo.SetItemIndex(1);
    EXPECT_EQ(combo.text(), "Beta");
    combo.SetDisplayMode(dmNameList);
    combo.SetItemIndex(0);
    EXPECT_EQ(combo.text(), "a");
    EXPECT_EQ(combo.ItemIndex(), 0);
}

TEST_F(TComboTest, ArrowsStepWithinTheItemsAndAltOpensTheList)
{
    combo.SetStyle(dsDropDownList);
    combo.SetItemIndex(2);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.ItemIndex(), 2);
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(combo.ItemIndex(), 1);
    combo.SetItemIndex(0);
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(combo.ItemIndex(), 0);

    QTest::keyClick(&combo, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(combo.DroppedDown());
    EXPECT_EQ(combo.List().size(), QSize(100, 52));
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_EQ(combo.List().SelectedIndex(), 1);
    QTest::keyClick(&combo, Qt::Key_Up, Qt::AltModifier);
    EXPECT_FALSE(combo.DroppedDown());
    EXPECT_TRUE(combo.List().Closed());
}

// With custom drawing the handler draws each item of the open list with the list's painter;
// the hot item comes as selected.
TEST_F(TComboTest, CustomDrawingDrawsTheOpenListsItems)
{
    combo.SetStyle(dsDropDownList);
    combo.SetDrawingOptions(doCustomOnly);
    combo.SetItemIndex(1);
    QList<TGrItemState> states;
    combo.OnDrawItem = [&](TGrComboBox &, QPainter &painter, int index, const QRect &rect,
                           TGrItemState state) {
        painter.fillRect(rect, index == 1 ? Qt::red : Qt::green);
        states.append(state);
    };
    QTest::keyClick(&combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo.DroppedDown());
    const QImage rows = combo.List().viewport()->grab().toImage();
    EXPECT_EQ(rows.pixel(20, 2 + 16 + 8) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(rows.pixel(20, 2 + 8) & 0xFFFFFF, 0x00FF00u);
    EXPECT_TRUE(states.contains(TGrItemState(isSelected)));
    EXPECT_FALSE(states.contains(TGrItemState(isSelected | isFocused)));
    EXPECT_TRUE(states.contains(TGrItemState(0)));
    QTest::keyClick(&combo, Qt::Key_Up, Qt::AltModifier);
}

TEST_F(TComboTest, TheOpenListSharesTheComboBoxItems)
{
    combo.SetStyle(dsDropDownList);
    QTest::keyClick(&combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo.DroppedDown());
    EXPECT_EQ(combo.List().ItemCount(), 3);
    combo.Items().Add(QStringLiteral("VARCHAR"));
    EXPECT_EQ(combo.List().ItemCount(), 4);
    QTest::keyClick(&combo, Qt::Key_Up, Qt::AltModifier);
}

TEST_F(TComboTest, AClickInTheOpenListChoosesTheItem)
{
    combo.SetStyle(dsDropDownList);
    int selected = 0;
    int closed = 0;
    combo.OnSelect = [&](TGrPopupEdit &) { ++selected; };
    combo.OnCloseUp = [&](TGrPopupEdit &) { ++closed; };
    QTest::mousePress(&combo.Button(), Qt::LeftButton);
    ASSERT_TRUE(combo.DroppedDown());
    QWidget *rows = combo.List().viewport();
    QTest::mouseRelease(rows, Qt::LeftButton, {}, QPoint(-5, -5)); // the opening click ends
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(20, 2 + 2 * 16 + 8));
    EXPECT_EQ(combo.ItemIndex(), 2);
    EXPECT_EQ(combo.text(), "INTEGER");
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(combo.DroppedDown());
    EXPECT_FALSE(combo.Button().Pressed());
}

TEST_F(TComboTest, InsideTheGridTheWheelAndClosedArrowsDoNothing)
{
    combo.SetItemIndex(1);
    QWheelEvent down(QPointF(5, 5), combo.mapToGlobal(QPointF(5, 5)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&combo, &down);
    EXPECT_EQ(combo.ItemIndex(), 2);
    // A touchpad's small turns step once a whole notch is reached; a sideways one never.
    for (const QPoint delta : {QPoint(0, 40), QPoint(0, 40), QPoint(120, 0), QPoint(0, 40)}) {
        QWheelEvent part(QPointF(5, 5), combo.mapToGlobal(QPointF(5, 5)), QPoint(), delta,
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&combo, &part);
    }
    EXPECT_EQ(combo.ItemIndex(), 1);

    combo.SetInGrid(true);
    QWheelEvent up(QPointF(5, 5), combo.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&combo, &up);
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(combo.ItemIndex(), 1);
}

TEST_F(TComboTest, WithTheListOpenTheWheelScrollsItAndArrowsStepFromTheHighlight)
{
    combo.Items().SetCommaText(QStringLiteral("A,B,C,D,E,F,G,H,I,J,K,L"));
    combo.SetStyle(dsDropDownList);
    combo.SetDropDownCount(4);
    combo.SetItemIndex(0);
    QTest::keyClick(&combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo.DroppedDown());
    const int scrolled = combo.List().VertBar().Position();
    QWheelEvent down(QPointF(5, 5), combo.mapToGlobal(QPointF(5, 5)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&combo, &down);
    EXPECT_EQ(combo.List().VertBar().Position(), scrolled + 1) << "one line a notch";
    EXPECT_EQ(combo.ItemIndex(), 0) << "the wheel scrolls, it does not choose";

    // The mouse moves over the fourth row shown: Down steps on from the row it highlights.
    QWidget *rows = combo.List().viewport();
    const QPointF over(20, 2 + 3 * 16 + 8);
    QMouseEvent move(QEvent::MouseMove, over, rows->mapToGlobal(over), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &move);
    const int hot = combo.List().HotIndex();
    ASSERT_EQ(hot, scrolled + 1 + 3);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.ItemIndex(), hot + 1);
    EXPECT_EQ(combo.List().HotIndex(), hot + 1);
    QTest::keyClick(&combo, Qt::Key_Up, Qt::AltModifier);
}

TEST_F(TComboTest, AutoCompleteFillsInTheRestOfTheFirstMatch)
{
    combo.Items().SetCommaText(QStringLiteral("Abc,abd"));
    combo.SetAutoComplete(true);
    combo.setFocus();
    QTest::keyClicks(&combo, QStringLiteral("ab"));
    EXPECT_EQ(combo.text(), "Abc");
    EXPECT_EQ(combo.selectedText(), "c");
    EXPECT_EQ(combo.ItemIndex(), 0);
    QTest::keyClick(&combo, Qt::Key_D);
    EXPECT_EQ(combo.text(), "abd");
    EXPECT_EQ(combo.ItemIndex(), 1);
}

// With auto-completion in free-text style, Backspace first takes back the completed rest, then
// one typed letter; a letter typed next completes from what is left.
TEST_F(TComboTest, BackspaceTakesBackTheCompletionThenTheTypedLetters)
{
    combo.Items().SetCommaText(QStringLiteral("Abc,abd"));
    combo.SetAutoComplete(true);
    combo.setFocus();
    QTest::keyClicks(&combo, QStringLiteral("ab"));
    ASSERT_EQ(combo.text(), "Abc");
    for (const char *left : {"Ab", "A"}) {
        QTest::keyClick(&combo, Qt::Key_Backspace);
        EXPECT_EQ(combo.text(), left);
        EXPECT_FALSE(combo.hasSelectedText());
        EXPECT_EQ(combo.ItemIndex(), -1);
    }
    QTest::keyClick(&combo, Qt::Key_B);
    EXPECT_EQ(combo.text(), "Abc");
    EXPECT_EQ(combo.selectedText(), "c");
    EXPECT_EQ(combo.ItemIndex(), 0);
}

// Type-ahead goes by whole characters: one beyond the BMP searches as one typed character and
// Backspace takes it back whole; a format character searches like a letter.
TEST_F(TComboTest, TypeAheadSearchesWholeCharacters)
{
    combo.Items().Clear();
    for (const QString &item : {QStringLiteral("𝒜bc"), QStringLiteral("abc"), QStringLiteral("𝒜𝒜"),
                                QStringLiteral("a\u200Cb"), QStringLiteral("ab")})
        combo.Items().Add(item);
    combo.SetAutoComplete(true);
    combo.SetStyle(dsDropDownList);
    combo.setFocus();
    const struct
    {
        QString keys; // \b is Backspace
        int index;
    } searches[] = {
        {QStringLiteral("𝒜"), 0},          {QStringLiteral("𝒜𝒜"), 2},
        {QStringLiteral("𝒜𝒜\bb"), 0},      {QStringLiteral("a\u200C"), 3},
        {QStringLiteral("a\u200C\bb"), 1},
    };
    for (const auto &search : searches) {
        SCOPED_TRACE(search.keys.toStdString());
        combo.EditStarting();
        combo.SetItemIndex(-1);
        TypeKeys(combo, search.keys);
        EXPECT_EQ(combo.ItemIndex(), search.index);
    }

    // In free-text style the character completes; Backspace takes back the completion and then
    // the whole character.
    combo.SetStyle(dsDropDown);
    combo.SetItemIndex(-1);
    combo.setText(QString());
    const struct
    {
        QString keys, text, selected;
        int index;
    } steps[] = {
        {QStringLiteral("𝒜"), QStringLiteral("𝒜bc"), QStringLiteral("bc"), 0},
        {QStringLiteral("\b"), QStringLiteral("𝒜"), QString(), -1},
        {QStringLiteral("\b"), QString(), QString(), -1},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.text.toStdString());
        TypeKeys(combo, step.keys);
        EXPECT_EQ(combo.text(), step.text);
        EXPECT_EQ(combo.selectedText(), step.selected);
        EXPECT_EQ(combo.ItemIndex(), step.index);
    }
}

// With typing disabled a key is dropped before it can complete, search or open the list, in
// either style: Backspace keeps the text, and a character neither picks an item nor drops the
// list down.
TEST_F(TComboTest, DisabledTypingComesBeforeAutoCompletion)
{
    combo.Items().SetCommaText(QStringLiteral("abc,xyz"));
    combo.SetAutoComplete(true);
    combo.SetAutoDropDown(true);
    combo.SetOptions(epDisableTyping);
    combo.setFocus();
    for (const TDropDownStyle style : {dsDropDown, dsDropDownList}) {
        for (const QString &keys :
             {QStringLiteral("\b"), QStringLiteral("a"), QStringLiteral("𝒜")}) {
            SCOPED_TRACE(testing::Message() << "style " << style << " keys " << keys.toStdString());
            combo.SetStyle(style);
            combo.EditStarting();
            combo.SetItemIndex(1);
            TypeKeys(combo, keys);
            EXPECT_EQ(combo.text(), "xyz");
            EXPECT_EQ(combo.ItemIndex(), 1);
            EXPECT_FALSE(combo.DroppedDown());
            combo.SetDroppedDown(false);
        }
    }
}

// With AutoDropDown a key that types a character opens the list, in either style; the keys
// whose text is a control character (Delete, Backspace, Return, Ctrl with a letter) and keys
// without text leave it closed.
TEST_F(TComboTest, AutoDropDownOpensTheListOnTypedCharactersOnly)
{
    combo.SetAutoDropDown(true);
    combo.setFocus();
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool opens;
    } keys[] = {
        {Qt::Key_D, {}, QStringLiteral("d"), true},
        {Qt::Key_unknown, {}, QStringLiteral("𝒜"), true},
        {Qt::Key_Delete, {}, QStringLiteral("\x7f"), false},
        {Qt::Key_Backspace, {}, QStringLiteral("\b"), false},
        {Qt::Key_Return, {}, QStringLiteral("\r"), false},
        {Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), false},
        {Qt::Key_F5, {}, QString(), false},
    };
    for (const TDropDownStyle style : {dsDropDown, dsDropDownList}) {
        for (const auto &k : keys) {
            SCOPED_TRACE(testing::Message() << "style " << style << " key " << k.key);
            combo.SetStyle(style);
            QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
            QApplication::sendEvent(&combo, &press);
            EXPECT_EQ(combo.DroppedDown(), k.opens);
            combo.SetDroppedDown(false);
        }
    }
}

TEST_F(TComboTest, TypeAheadClicksBeforeItSelectsAndOnlyOnAnotherItem)
{
    combo.Items().SetCommaText(QStringLiteral("Abc,abd,Bcd"));
    combo.SetAutoComplete(true);
    combo.SetStyle(dsDropDownList);
    std::vector<std::string> events;
    combo.OnClick = [&](TGrComboBox &) { events.push_back("click"); };
    combo.OnSelect = [&](TGrPopupEdit &) { events.push_back("select"); };
    combo.setFocus();
    QTest::keyClicks(&combo, QStringLiteral("ab"));
    EXPECT_EQ(combo.ItemIndex(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "select"})); // "b" stays on Abc
    QTest::keyClick(&combo, Qt::Key_D);
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "select", "click", "select"}));
}

// In a choice-only combo the letters typed within AutoCompleteDelay of each other search
// together, and every typed character counts, Backspace and Escape as well: Backspace drops the
// last letter of the search, and a letter typed soon after either key goes on from what is left
// however long ago the letters before it were typed.
TEST_F(TComboTest, TypeAheadTimesEveryTypedCharacter)
{
    combo.Items().SetCommaText(QStringLiteral("NONE,NULL,ORDER"));
    combo.SetAutoComplete(true);
    combo.SetAutoCompleteDelay(600);
    combo.SetStyle(dsDropDownList);
    combo.setFocus();
    const struct
    {
        const char *name;
        Qt::Key key; // typed between "nu" and "o"
        int pauseBefore, pauseAfter; // ms
        int index;
    } cases[] = {
        {"Backspace", Qt::Key_Backspace, 350, 350, 0}, // "no" finds NONE
        {"Backspace", Qt::Key_Backspace, 700, 0, 2}, // the search was stale: "o" finds ORDER
        {"Escape", Qt::Key_Escape, 350, 350, 1},     // "nuo" finds nothing: NULL stays
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " after " << c.pauseBefore << " ms");
        combo.EditStarting();
        QTest::keyClicks(&combo, QStringLiteral("nu"));
        ASSERT_EQ(combo.ItemIndex(), 1);
        QTest::qWait(c.pauseBefore);
        QTest::keyClick(&combo, c.key);
        QTest::qWait(c.pauseAfter);
        QTest::keyClick(&combo, Qt::Key_O);
        EXPECT_EQ(combo.ItemIndex(), c.index);
    }
}

// A choice-only combo draws its text in its font colour; only a focused one outside the grid
// uses the highlight's text colour, and a disabled one grey.
TEST_F(TComboTest, AChoiceOnlyComboDrawsItsTextInItsFontColour)
{
    combo.Items().SetCommaText(QStringLiteral("MMMMMMMM"));
    combo.SetStyle(dsDropDownList);
    combo.SetItemIndex(0);
    combo.SetFontColor(clRed);
    QApplication::setActiveWindow(&combo);
    const struct
    {
        bool focused, inGrid, enabled;
        TColor text;
    } cases[] = {
        {false, false, true, clRed},
        {true, true, true, clRed},
        {true, false, true, clHighlightText},
        {false, false, false, clGrayText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "focused " << c.focused << " in grid " << c.inGrid
                                        << " enabled " << c.enabled);
        combo.SetInGrid(c.inGrid);
        combo.setEnabled(c.enabled);
        if (c.focused)
            combo.setFocus();
        else
            combo.clearFocus();
        ASSERT_EQ(combo.hasFocus(), c.focused);
        const QImage face = combo.grab().toImage();
        const QRgb wanted = SysQColor(c.text).rgb() & 0xFFFFFF;
        int inked = 0;
        // Clear of the frame, the focus rectangle and the button.
        for (int y = 4; y < face.height() - 4; ++y)
            for (int x = 4; x < face.width() - combo.Button().width() - 4; ++x)
                inked += (face.pixel(x, y) & 0xFFFFFF) == wanted;
        EXPECT_GT(inked, 0);
    }
}

// Every change of the items repaints the preview box, which a handler may draw from them.
TEST_F(TComboTest, ItemChangesRepaintThePreview)
{
    combo.SetShowPreview(true);
    int paints = 0;
    combo.OnCustomPreviewDraw = [&](TGrCustomEdit &, QPainter &, const QRect &) { ++paints; };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    const struct
    {
        const char *change;
        std::function<void()> make;
    } changes[] = {
        {"add", [&] { combo.Items().Add(QStringLiteral("VARCHAR")); }},
        {"delete", [&] { combo.Items().Delete(0); }},
        {"assign", [&] { combo.SetItems(TStringList()); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        QTest::qWait(50);
        const int before = paints;
        QTest::qWait(50);
        ASSERT_EQ(paints, before) << "nothing else repaints it";
        c.make();
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints > before; }, 1000));
    }
}

TEST_F(TComboTest, AChoiceOnlyComboPaintsItsWholeFace)
{
    combo.SetStyle(dsDropDownList);
    combo.SetItemIndex(2);
    combo.setFocus();
    QApplication::setActiveWindow(&combo);
    ASSERT_TRUE(combo.hasFocus());
    const QImage focused = combo.grab().toImage();
    // Outside the grid a focused choice-only combo is filled with the highlight colour.
    EXPECT_EQ(focused.pixel(40, 3) & 0xFFFFFF, SysQColor(clHighlight).rgb() & 0xFFFFFF);
    combo.SetInGrid(true);
    const QImage inGrid = combo.grab().toImage();
    EXPECT_EQ(inGrid.pixel(40, 3) & 0xFFFFFF, SysQColor(clWindow).rgb() & 0xFFFFFF);
}

// A choice-only combo draws its text between the edit's own margins, the left one after the
// information strip, within a face that stops at the button: the strip and the button take
// their room once, and only the margins set on the edit add to it.
TEST_F(TComboTest, AChoiceOnlyComboDrawsItsTextBetweenTheEditMarginsOfItsFace)
{
    const struct
    {
        int left, right; // EditMargins
        bool preview;
    } cases[] = {{0, 0, false}, {6, 10, false}, {3, 0, true}, {0, 7, true}};
    combo.Items().SetCommaText(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    combo.SetStyle(dsDropDownList);
    combo.SetItemIndex(0);
    const QRgb face = SysQColor(clWindow).rgb() & 0xFFFFFF;
    const int frame = combo.BorderWidth() + 2;
    const int faceRight = combo.width() - 1 - combo.Button().width();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.right << " preview " << c.preview);
        combo.EditMargins().SetLeft(c.left);
        combo.EditMargins().SetRight(c.right);
        combo.SetShowPreview(c.preview);
        const int strip = c.preview ? 20 : 0;
        ASSERT_EQ(combo.EditInfo().isVisible() ? combo.EditInfo().width() : 0, strip);
        QImage image(combo.size(), QImage::Format_RGB32);
        combo.render(&image);
        const auto inked = [&](int x) {
            // Rows clear of the frame.
            for (int y = 4; y < image.height() - 4; ++y)
                if ((image.pixel(x, y) & 0xFFFFFF) != face)
                    return true;
            return false;
        };
        int first = -1;
        int last = -1;
        for (int x = std::max(strip, frame); x < faceRight; ++x)
            if (inked(x)) {
                first = first < 0 ? x : first;
                last = x;
            }
        const int textLeft = c.left + strip + frame;
        const int textRight = faceRight - c.right - frame;
        EXPECT_GE(first, textLeft);
        EXPECT_LE(first, textLeft + 2);
        EXPECT_LE(last, textRight);
        EXPECT_GE(last, textRight - 3);
    }
}

} // namespace
} // namespace tolvane
