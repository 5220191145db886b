#include "gallery/GalleryPages.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

using namespace tolvane::gallery;

// Every page of the widget gallery builds and shows its states: each control the keyboard
// reaches has a name, is shown at least at its minimum size, and the focused state takes the
// focus.
TEST(WidgetGallery, EveryPageBuildsAndShowsItsStates)
{
    ASSERT_FALSE(GalleryPages().empty());
    for (const TGalleryEntry &entry : GalleryPages()) {
        SCOPED_TRACE(entry.Name.toStdString());
        std::unique_ptr<TGalleryPage> page(entry.Build());
        page->show();
        page->activateWindow();
        QApplication::processEvents();
        page->ShowStates();
        int controls = 0;
        for (QWidget *child : page->findChildren<QWidget *>()) {
            if (qobject_cast<QLabel *>(child) || !child->isVisible())
                continue;
            SCOPED_TRACE(child->metaObject()->className());
            ++controls;
            const QSize least = child->minimumSizeHint();
            EXPECT_GE(child->width(), least.width());
            EXPECT_GE(child->height(), least.height());
            if (child->focusPolicy() & Qt::TabFocus) {
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(child);
                ASSERT_NE(accessible, nullptr);
                EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
            }
        }
        EXPECT_GT(controls, 0);
        if (page->Focused()) {
            QWidget *focused = QApplication::focusWidget();
            EXPECT_TRUE(focused == page->Focused() || page->Focused()->isAncestorOf(focused));
        }
    }
}
