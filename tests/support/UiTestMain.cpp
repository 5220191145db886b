// The main of the widget test binaries: one guarded application for the whole run, in the Fusion
// style with its fixed standard palette and DejaVu Sans 9 pt at 96 DPI (the test environment
// sets the headless platform and the DPI), and every timer on the manual clock, so that pixels,
// text widths and timer-driven behaviour are the same on every machine.
#include "ui/base/UFonts.h"
#include "ui/base/UGuard.h"
#include "ui/base/UTimer.h"

#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    tolvane::TGuardedApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(tolvane::DefaultControlFont());
    tolvane::TTimer::UseManualClock(true);
    return RUN_ALL_TESTS();
}
