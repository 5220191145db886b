// Windows open within the screen's available area: shrunk to it down to their minimum, moved
// inside it, and a window still too large keeps its top left corner (caption and menus) there.
#include "ui/base/UScreenFit.h"
#include "ui/base/data/UScreenFit.h"

#include "QStringPrinter.h"
#include "UiTestSupport.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tolvane;

TEST(ScreenFit, AWindowIsShrunkAndMovedIntoTheAvailableArea)
{
    // The area of a 1600 x 1000 screen at scale 2, below a panel of 20.
    const QRect available(0, 20, 800, 480);
    const struct
    {
        const char *name;
        QRect window;
        QSize minimum;
        QRect fitted;
    } cases[] = {
        {"fits already", {100, 100, 400, 300}, {0, 0}, {100, 100, 400, 300}},
        {"centred but larger", {-152, -166, 952, 666}, {0, 0}, {0, 20, 800, 480}},
        {"off the right and bottom", {700, 400, 300, 200}, {0, 0}, {500, 300, 300, 200}},
        {"above the panel", {50, 0, 300, 200}, {0, 0}, {50, 20, 300, 200}},
        {"minimum wider than the area", {-100, 10, 952, 300}, {900, 100}, {0, 20, 900, 300}},
        {"minimum higher than the area", {30, -50, 300, 700}, {0, 600}, {30, 20, 300, 600}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitWindowRect(c.window, c.minimum, available), c.fitted);
    }
    EXPECT_EQ(FitWindowRect({-5, -5, 10, 10}, {}, QRect()), QRect(-5, -5, 10, 10));
}

// Shown by the program, a main window and a dialog made larger than the screen open on it with
// their menus within reach.
TEST(ScreenFit, WindowsOpenWithinTheScreen)
{
    InstallScreenFit();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("&File"));
    main.resize(available.width() + 300, available.height() + 200);
    main.move(available.topLeft() - QPoint(150, 100));
    main.show();
    EXPECT_TRUE(available.contains(main.geometry())) << main.geometry().x() << "," << main.geometry().y();
    EXPECT_TRUE(available.contains(main.menuBar()->mapTo(&main, QPoint(0, 0)) + main.pos()));

    QDialog dialog(&main);
    dialog.resize(available.size() * 2);
    dialog.show();
    EXPECT_TRUE(available.contains(dialog.geometry()));
}
