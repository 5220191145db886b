/*
 * These tests drive the editor's completion list through real key, mouse and focus events and
 * check the list widget, the completion state and the text. A fixture puts the editor beside a
 * line edit, types "se" and opens the list, so a test sets its identifiers, style or handlers
 * before calling its drop-down method. The text tells how a list ended: "se" left alone means it
 * was closed without applying, "set" that the second item was applied. The last test needs no list
 * and checks the text area's geometry.
 */
#include "ui/vxeditor/VxEditor.h"
#include "ui/vxeditor/VxEditorCompletionList.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvane::test {
namespace {

TEST(VxEditorCompletionListTest, DropsDownUnderTheCaretAndKeepsTheFocus)
{
    TVxEditor editor;
    editor.resize(360, 160);
    // An entry is split at its equals sign: the part before it is what gets applied, so choosing
    // the second entry leaves "set" in the text.
    editor.Editor().Completion().Identifiers = {QStringLiteral("select=SELECT statement"),
                                                QStringLiteral("set=SET statement")};
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    QApplication::processEvents();
    QTest::keyClicks(&editor, QStringLiteral("se"));
    // Both entries begin with the typed "se", so the list opens with two items and the first one
    // current.
    QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
    auto *list = qobject_cast<QListWidget *>(editor.CompletionList());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->accessibleName(), QStringLiteral("Completion list"));
    // The list's geometry is compared in screen coordinates; the top of cell row 1 is the lower
    // edge of the caret's row 0, so the list must not cover the typed text.
    EXPECT_GE(list->geometry().top(), editor.mapToGlobal(editor.CalcCellRect(0, 1).topLeft()).y());
    // The keys go to the editor, not to the list: the editor keeps the focus and passes Down and
    // Return on to the open list.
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
    // The window is held by value and owns the other widgets: adding them to its layout makes them
    // its children, so its destructor deletes them and the fixture must not.
    QWidget window;
    TVxEditor *editor = new TVxEditor;
    QLineEdit *other = new QLineEdit;
    // Null until DropDown() has run, so tests may not touch it earlier.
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

    // The window is shown and the editor focused before the typing, so that "se" stands before the
    // caret when the list opens. The list pointer is fetched last, once the list is open.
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
    // The press lands on the text itself, in cell 0 of row 0, while the focus stays in the editor;
    // so this covers closing by click, apart from closing by loss of focus.
    QTest::mouseClick(f.editor, Qt::LeftButton, {}, f.editor->CalcCellRect(0, 0).center());
    EXPECT_FALSE(f.list->isVisible());
    EXPECT_FALSE(f.editor->Editor().Completion().Visible());
    EXPECT_EQ(f.editor->Lines()[0], u"se");
}

// A mouse event on the list's client area with the left button's state given.
void SendMouse(QListWidget &list, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // A list widget gets its mouse events through its viewport, so positions are in viewport
    // coordinates and may lie outside it, such as a negative y above the first row.
    QWidget *client = list.viewport();
    QMouseEvent event(type, QPointF(pos), QPointF(client->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(client, &event);
}

TEST(VxEditorCompletionListTest, DraggingPicksItemsAndScrollsBeyondTheList)
{
    TCompletionFixture f;
    QStringList identifiers;
    // Both places of %1 get the number padded to two digits, from "se00=SE 00" to "se11=SE 11".
    // All twelve match "se", which leaves rows out of view to scroll to.
    for (int i = 0; i < 12; ++i)
        identifiers << QStringLiteral("se%1=SE %1").arg(i, 2, 10, QChar(u'0'));
    f.editor->Editor().Completion().Identifiers = identifiers;
    f.DropDown();
    ASSERT_TRUE(f.list->isVisible());
    auto &view = *static_cast<TVxEditorCompletionList *>(f.list);
    QWidget *client = f.list->viewport();
    const QPoint second = f.list->visualItemRect(f.list->item(1)).center();

    SendMouse(*f.list, QEvent::MouseButtonPress, second, Qt::LeftButton, Qt::LeftButton);
    // The press grabs the mouse for the viewport, so a drag goes on getting moves and the release
    // once the pointer has left the list.
    EXPECT_EQ(QWidget::mouseGrabber(), client);
    EXPECT_EQ(f.editor->Editor().Completion().ItemIndex(), 1);
    const QPoint third = f.list->visualItemRect(f.list->item(2)).center();
    SendMouse(*f.list, QEvent::MouseMove, third, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(f.list->currentRow(), 2);
    EXPECT_FALSE(view.Timer().isActive());

    const int height = client->height();
    const int item = f.list->visualItemRect(f.list->item(0)).height();
    struct Case
    {
        int y;
        bool running;
        int interval;
    };
    // Distance sets the pace. With a client height of 128 and items of 16, y = 130 is less than an
    // item below and ticks each 200 ms, while y = 149 is more than an item below and ticks each 50
    // ms. Above the list -2 and -21 behave the same way, and y = 64 is inside and stops the timer.
    const Case cases[] = {{height + 2, true, 200}, {height + item + 5, true, 50}, {-2, true, 200},
                          {-item - 5, true, 50},   {height / 2, false, 0}};
    // The cases are moves of one continuous drag, so each starts from the timer state the previous
    // one left; the last one brings the pointer back inside.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.y);
        SendMouse(*f.list, QEvent::MouseMove, QPoint(second.x(), c.y), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(view.Timer().isActive(), c.running);
        if (c.running)
            EXPECT_EQ(view.Timer().interval(), c.interval);
    }

    // Held below the list, it scrolls a line at each tick.
    SendMouse(*f.list, QEvent::MouseMove, QPoint(second.x(), height + item + 5), Qt::NoButton, Qt::LeftButton);
    // The start value is read after the move, and two more lines are awaited, so a single scroll
    // done by the move itself would not be enough. At 50 ms a tick this takes about 100 ms; the
    // 5000 ms are just the limit.
    const int top = f.list->verticalScrollBar()->value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.list->verticalScrollBar()->value() >= top + 2; }, 5000));

    // Released outside: closed without applying.
    SendMouse(*f.list, QEvent::MouseButtonRelease, QPoint(second.x(), height + item + 5), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_FALSE(f.list->isVisible());
    EXPECT_FALSE(view.Timer().isActive());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(f.editor->Lines()[0], u"se");
}

TEST(VxEditorCompletionListTest, ReleasingOverTheListAppliesAndCancelModeDoesNot)
{
    {
        // The inner scope destroys this fixture's window before the next one is made, so the two
        // don't compete for activation and focus.
        TCompletionFixture f;
        f.DropDown();
        const QPoint second = f.list->visualItemRect(f.list->item(1)).center();
        SendMouse(*f.list, QEvent::MouseButtonPress, second, Qt::LeftButton, Qt::LeftButton);
        SendMouse(*f.list, QEvent::MouseButtonRelease, second, Qt::LeftButton, Qt::NoButton);
        EXPECT_FALSE(f.list->isVisible());
        EXPECT_EQ(f.editor->Lines()[0], u"set");
    }
    TCompletionFixture f;
    f.DropDown();
    ASSERT_TRUE(f.list->isVisible());
    // Emitting the application's signal stands for the user switching to another program. No
    // events are processed afterwards, so the list has to close within the emit.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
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
    // A connected handler turns the standard style into the fixed owner-drawn one; without a
    // handler an owner-drawn list keeps its style but draws its items itself.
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
        // The grab paints the list at once, so the handler has run and filled the drawn indexes
        // before the next check.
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
    // The handler answers through its reference parameter: 30 + 0 * 10 = 30 for the first item and
    // 30 + 1 * 10 = 40 for the second.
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
    // The background is sampled in the same row, near its top right corner, so the comparison
    // holds whether or not the row is painted as selected.
    const QColor back = image.pixelColor(QPoint(row.right() - 2, row.top() + 1) * dpr);
    bool ink = false;
    // For a row ending at x = 197 this scans x from 147 to 190. The last pixels are left out, and
    // both loops stop at the first pixel that differs.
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
    // The text area starts two pixels after the gutter, 20 + 2 = 22, and the first cell one pixel
    // further in, at 23.
    EXPECT_EQ(client.Left(), 22);
    EXPECT_EQ(client.Top(), 0);
    EXPECT_EQ(client.Height(), editor.ClientHeight());
    // The two rectangles have the same size but differ in origin: this one is placed at the text
    // area's left edge, the bounds start at zero.
    EXPECT_EQ(client.ClientRect(), QRect(22, 0, client.Width(), client.Height()));
    EXPECT_EQ(client.BoundsRect(), QRect(0, 0, client.Width(), client.Height()));
    EXPECT_EQ(client.ClientWidth(), client.Width());
    EXPECT_LT(client.Width(), 300 - 22);
    EXPECT_EQ(editor.CalcCellRect(0, 0).left(), 23);
    // The editor isn't being painted here, and outside a paint there is no canvas to hand out.
    EXPECT_EQ(client.Canvas(), nullptr);
}

} // namespace
} // namespace tolvane::test
