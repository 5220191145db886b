// The environment every test binary sets up for itself (tests/support/TestEnvironment.cpp).
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

TEST(TestEnvironment, StopsWhenItCannotMakeThePrivateHome)
{
    // /proc is a folder in which no one, not even root, can make one: the binary must stop
    // before any test runs instead of going on with the real HOME.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/proc"));
    environment.remove(QStringLiteral("TOLVANE_TEST_HOME"));
    child.setProcessEnvironment(environment);
    child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                {QStringLiteral("--gtest_filter=TestEnvironment.*"),
                 QStringLiteral("--gtest_list_tests")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_TRUE(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("Cannot create the private test home in /proc/")))
        << errors.toStdString();
    EXPECT_FALSE(QString::fromLocal8Bit(child.readAllStandardOutput())
                     .contains(QStringLiteral("StopsWhenItCannotMakeThePrivateHome")));
}
