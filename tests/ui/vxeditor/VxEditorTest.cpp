#include "ui/vxeditor/VxEditor.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvane::test {
namespace {

TEST(VxEditorTest, ShowsTextSelectionAndCaretAndTakesKeys)
{
    TVxEditor editor;
    editor.resize(360, 160);
    editor.Lines().SetText(QStringLiteral("select name,\r\n       kind\r\n  from tables"));
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(editor.accessibleName(), QStringLiteral("Editor"));
    EXPECT_EQ(editor.focusPolicy(), Qt::StrongFocus);
    const TCellRect cell = editor.State().CellRect();
    EXPECT_GT(cell.Width, 0);
    EXPECT_GT(editor.State().VisibleRowCount(), 3) << "the three lines fit";

    editor.Editor().MoveCaret(12, 0);
    QTest::keyClicks(&editor, QStringLiteral(" x"));
    EXPECT_EQ(editor.Lines()[0], QStringLiteral("select name, x"));
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.Lines().Count(), 4);
    editor.Editor().Command(edcUndo);
    EXPECT_EQ(editor.Lines().Count(), 3);

    // A drag selects from the press to the release, undone as one step.
    const QPoint from = editor.CalcCellRect(0, 1).center() - QPoint(cell.Width / 2, 0);
    const QPoint to = editor.CalcCellRect(4, 2).center() - QPoint(cell.Width / 2, 0);
    QTest::mousePress(&editor, Qt::LeftButton, {}, from);
    QTest::mouseMove(&editor, to);
    QTest::mouseRelease(&editor, Qt::LeftButton, {}, to);
    EXPECT_EQ(editor.Editor().GetSelText(), QStringLiteral("       kind\r\n  fr"));
    // The run at QT_SCALE_FACTOR 2 saves over the same name; both are looked at.
    const QString path = SaveArtifact(editor, QStringLiteral("vxeditor"));
    EXPECT_FALSE(QImage(path).isNull());

    editor.Editor().Command(edcCopy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("       kind\r\n  fr"));
    ASSERT_TRUE(editor.BlockFormat().has_value());
    EXPECT_EQ(*editor.BlockFormat(), uint8_t(TVxSelBlockFormat::bfNonInclusive));
}

TEST(VxEditorTest, KeysGoThroughTheKeyMap)
{
    TVxEditor editor;
    editor.Lines().SetText(QStringLiteral("abc def\r\n  ghi"));
    editor.show();
    editor.setFocus();
    QApplication::processEvents();
    QTest::keyClick(&editor, Qt::Key_End);
    EXPECT_EQ(editor.State().CaretX(), 7);
    QTest::keyClick(&editor, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.Editor().GetSelText(), QStringLiteral("def"));
    QTest::keyClick(&editor, Qt::Key_Down);
    EXPECT_FALSE(editor.State().Selection().IsSelected);

    // Ctrl+K, 5 sets bookmark 5 without typing the 5; Shift+Ctrl+5 (the key reports '%')
    // toggles it off again on the same row.
    QTest::keyClick(&editor, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_5);
    EXPECT_TRUE(editor.State().Bookmark(5).Valid);
    EXPECT_EQ(editor.Lines()[1], QStringLiteral("  ghi"));
    QTest::keyClick(&editor, Qt::Key_Percent, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(editor.State().Bookmark(5).Valid);
}

TEST(VxEditorTest, AltCommandHoldsTheMouseUntilThePostedMessageGivesItBack)
{
    QWidget window;
    auto *other = new QWidget(&window);
    auto *editor = new TVxEditor(&window);
    editor->move(0, 40);
    window.resize(300, 200);
    window.show();
    editor->setFocus();
    QApplication::processEvents();
    editor->Lines().SetText(QStringLiteral("abc"));
    editor->Editor().MoveCaret(3, 0);
    QTest::keyClicks(editor, QStringLiteral("d"));
    ASSERT_EQ(editor->Lines()[0], QStringLiteral("abcd"));
    other->grabMouse();
    QTest::keyClick(editor, Qt::Key_Backspace, Qt::AltModifier); // undo
    EXPECT_EQ(editor->Lines()[0], QStringLiteral("abc"));
    EXPECT_EQ(QWidget::mouseGrabber(), editor);
    QApplication::processEvents();
    EXPECT_EQ(QWidget::mouseGrabber(), other);
    other->releaseMouse();
}

TEST(VxEditorTest, WheelScrollsThreeRowsPerNotchAndAPageWithCtrl)
{
    TVxEditor editor;
    editor.resize(300, 200);
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines.append(QString::number(i));
    editor.Lines().SetText(lines.join(QStringLiteral("\n")));
    editor.show();
    QApplication::processEvents();
    QWheelEvent plain(QPointF(50, 50), editor.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&editor, &plain);
    EXPECT_EQ(editor.State().TopRow(), 3);
    QWheelEvent ctrl(QPointF(50, 50), editor.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120),
                     Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&editor, &ctrl);
    EXPECT_EQ(editor.State().TopRow(), 3 + editor.State().VisibleRowCount());
}

TEST(VxEditorTest, ClipboardMessagesRunLaterAsCommands)
{
    TVxEditor editor;
    editor.Lines().SetText(QStringLiteral("abc"));
    editor.Editor().SelectRange(0, 0, 2, 0);
    EXPECT_EQ(editor.Perform(VX_WM_CUT, 0, 0), 1);
    EXPECT_EQ(editor.Lines()[0], QStringLiteral("abc"));
    QApplication::processEvents();
    EXPECT_EQ(editor.Lines()[0], QStringLiteral("c"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ab"));
}

} // namespace
} // namespace tolvane::test
