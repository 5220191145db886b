#include "ui/vxeditor/VxEditor.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvane::test {
namespace {

TEST(VxEditorCompletionListTest, DropsDownUnderTheCaretAndKeepsTheFocus)
{
    TVxEditor editor;
    editor.resize(360, 160);
    editor.Editor().Completion().Identifiers = {QStringLiteral("select=SELECT statement"),
                                                QStringLiteral("set=SET statement")};
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    QApplication::processEvents();
    QTest::keyClicks(&editor, QStringLiteral("se"));
    QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
    auto *list = qobject_cast<QListWidget *>(editor.CompletionList());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->accessibleName(), QStringLiteral("Completion list"));
    EXPECT_GE(list->geometry().top(), editor.mapToGlobal(editor.CalcCellRect(0, 1).topLeft()).y());
    QTest::keyClick(&editor, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    SaveArtifact(*list, QStringLiteral("vxeditor-completion-x%1").arg(qRound(editor.devicePixelRatioF())));
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(editor.Lines()[0], u"set");
}

} // namespace
} // namespace tolvane::test
