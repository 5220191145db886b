#include "ui/vxeditor/VxEditor.h"
#include "ui/vxeditor/VxEditorCompletionList.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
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

// An editor in a window beside a line edit, showing the completion list of "se".
struct TCompletionFixture
{
    QWidget window;
    TVxEditor *editor = new TVxEditor;
    QLineEdit *other = new QLineEdit;
    QListWidget *list = nullptr;

    TCompletionFixture()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        layout->addWidget(other);
        window.resize(360, 220);
        editor->Editor().Completion().Identifiers = {QStringLiteral("select=SELECT statement"),
                                                     QStringLiteral("set=SET statement")};
        editor->Editor().Completion().Templates = {QStringLiteral("if=if block=if | then")};
    }

    void DropDown(TCompletionList mode = TCompletionList::cmIdentifiers)
    {
        window.show();
        window.activateWindow();
        editor->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(editor, QStringLiteral("se"));
        editor->Editor().Completion().DropDown(mode, true);
        list = qobject_cast<QListWidget *>(editor->CompletionList());
    }
};

TEST(VxEditorCompletionListTest, LosingTheFocusClosesTheListWithoutApplying)
{
    TCompletionFixture f;
    f.DropDown();
    ASSERT_TRUE(f.list->isVisible());
    f.other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(f.list->isVisible());
    EXPECT_FALSE(f.editor->Editor().Completion().Visible());
    EXPECT_EQ(f.editor->Lines()[0], u"se");
}

TEST(VxEditorCompletionListTest, AClickInTheTextClosesTheListWithoutApplying)
{
    TCompletionFixture f;
    f.DropDown();
    ASSERT_TRUE(f.list->isVisible());
    QTest::mouseClick(f.editor, Qt::LeftButton, {}, f.editor->CalcCellRect(0, 0).center());
    EXPECT_FALSE(f.list->isVisible());
    EXPECT_FALSE(f.editor->Editor().Completion().Visible());
    EXPECT_EQ(f.editor->Lines()[0], u"se");
}

TEST(VxEditorCompletionListTest, ItemsAreDrawnByTheEditorsHandlerWhenOwnerDrawn)
{
    struct Case
    {
        TListBoxStyle style;
        bool handler;
        TListBoxStyle shown;
        bool drawnByHandler;
    };
    const Case cases[] = {
        {TListBoxStyle::lbStandard, false, TListBoxStyle::lbStandard, false},
        {TListBoxStyle::lbStandard, true, TListBoxStyle::lbOwnerDrawFixed, true},
        {TListBoxStyle::lbOwnerDrawFixed, true, TListBoxStyle::lbOwnerDrawFixed, true},
        {TListBoxStyle::lbOwnerDrawFixed, false, TListBoxStyle::lbOwnerDrawFixed, false},
    };
    for (const Case &c : cases) {
        TCompletionFixture f;
        f.editor->Editor().Completion().ListBoxStyle = c.style;
        QList<int> drawn;
        if (c.handler)
            QObject::connect(f.editor, &TVxCustomEditorBase::OnCompletionDrawItem,
                             [&](QPainter *canvas, int index, const QRect &rect, QStyle::State) {
                                 canvas->fillRect(rect, Qt::red);
                                 drawn << index;
                             });
        f.DropDown();
        auto *view = static_cast<TVxEditorCompletionList *>(f.list);
        EXPECT_EQ(view->Style(), c.shown);
        const QImage image = f.list->grab().toImage();
        EXPECT_EQ(!drawn.isEmpty(), c.drawnByHandler);
        const QPoint inside = f.list->visualItemRect(f.list->item(1)).center();
        const qreal dpr = image.devicePixelRatio();
        EXPECT_EQ(image.pixelColor(inside * dpr + QPoint(f.list->frameWidth(), f.list->frameWidth())) == Qt::red,
                  c.drawnByHandler);
    }
}

TEST(VxEditorCompletionListTest, VariableStyleTakesItemHeightsFromTheEditor)
{
    TCompletionFixture f;
    f.editor->Editor().Completion().ListBoxStyle = TListBoxStyle::lbOwnerDrawVariable;
    QObject::connect(f.editor, &TVxCustomEditorBase::OnCompletionMeasureItem,
                     [](int index, int &height) { height = 30 + index * 10; });
    f.DropDown();
    EXPECT_EQ(f.list->visualItemRect(f.list->item(0)).height(), 30);
    EXPECT_EQ(f.list->visualItemRect(f.list->item(1)).height(), 40);
}

TEST(VxEditorCompletionListTest, TemplatesShowTheirNameInBoldAtTheRight)
{
    TCompletionFixture f;
    f.editor->Editor().Completion().DropDownWidth = 200;
    f.DropDown(TCompletionList::cmTemplates);
    ASSERT_TRUE(f.list->isVisible());
    const QImage image = f.list->grab().toImage();
    SaveArtifact(*f.list, QStringLiteral("vxeditor-completion-templates-x%1").arg(qRound(f.list->devicePixelRatioF())));
    // Ink in the right quarter of the row: the template's name.
    const QRect row = f.list->visualItemRect(f.list->item(0));
    const qreal dpr = image.devicePixelRatio();
    const QColor back = image.pixelColor(QPoint(row.right() - 2, row.top() + 1) * dpr);
    bool ink = false;
    for (int x = row.right() * 3 / 4; x < row.right() - 6 && !ink; ++x)
        for (int y = row.top(); y < row.bottom() && !ink; ++y)
            ink = image.pixelColor(QPoint(x, y) * dpr) != back;
    EXPECT_TRUE(ink);
}

TEST(VxEditorCompletionListTest, TextAreaGeometryIsRightOfTheGutter)
{
    TVxEditor editor;
    editor.resize(300, 120);
    editor.State().SetGutterWidth(20);
    const TVxEditorClient &client = editor.EditorClient();
    EXPECT_EQ(client.Left(), 22);
    EXPECT_EQ(client.Top(), 0);
    EXPECT_EQ(client.Height(), editor.ClientHeight());
    EXPECT_EQ(client.ClientRect(), QRect(22, 0, client.Width(), client.Height()));
    EXPECT_EQ(client.BoundsRect(), QRect(0, 0, client.Width(), client.Height()));
    EXPECT_EQ(client.ClientWidth(), client.Width());
    EXPECT_LT(client.Width(), 300 - 22);
    EXPECT_EQ(editor.CalcCellRect(0, 0).left(), 23);
    EXPECT_EQ(client.Canvas(), nullptr);
}

} // namespace
} // namespace tolvane::test
