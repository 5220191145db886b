#include <QCoreApplication>

#include <gtest/gtest.h>

// The downloader runs a local event loop, which needs an application object, as in a
// command-line run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
