// The main of the grid's data-side tests: a GUI application without widgets, for the fonts and
// pictures the columns and the text layouts use (the test environment makes it headless).
#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
