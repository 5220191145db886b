#include "core/base/USystemInfo.h"

#include "platform/UFolders.h"

#include <QRegularExpression>

#include "QStringPrinter.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::Q;

TEST(Versions, SplitVersionText)
{
    const struct { const char *text, *expected; } cases[] = {
        {"1.2.3.4", "1|2|3|4"}, {"1..3.4.5", "1|x|3|4.5"}, {"2", "2|x|x|"}, {"x.x.x.x", "x|x|x|x"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString major, minor, release, build;
        SplitVersionText(Q(c.text), major, minor, release, build);
        EXPECT_EQ(QStringList({major, minor, release, build}).join(u'|'), Q(c.expected));
    }
    EXPECT_EQ(GetFileVersionText(Q("/bin/sh")), Q("x.x.x.x"));
    EXPECT_EQ(GetFileVersionMajorMinor(Q("/bin/sh")), Q("x.x"));
}


TEST(Versions, TheProgramKnowsItsOwnVersionAndNoOtherFilesVersion)
{
    // The running test binary stands for the program's executable.
    const QString version = GetFileVersionText(ExecutablePath());
    EXPECT_TRUE(QRegularExpression(Q("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch())
        << version.toStdString();
    EXPECT_EQ(GetAppVersionText(), version + (sizeof(void *) == 8 ? Q(" (x64)") : Q(" (x86)")));
    EXPECT_TRUE(GetFileVersionLongText(ExecutablePath()).startsWith(u'v'));
    EXPECT_TRUE(GetFileVersionLongText(Q("/nonexistent/tool"))
                    .startsWith(Q("GetFileVersionInfo failed: (%1) ").arg(ENOENT)));
}
