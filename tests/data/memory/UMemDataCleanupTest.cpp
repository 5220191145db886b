/*
 * Checks what happens to errors raised while an in-memory record list is being closed. Two
 * failures are staged, one in the provider's close and one in the OnFieldsChanged hook, and the
 * tests tell which of them reaches the caller and which ends up in the cleanup log. The fixture
 * gathers the log lines in Lines, so every expected line is counted as well as compared.
 */
#include "data/memory/UMemData.h"

#include "platform/UCleanupLog.h"
#include "platform/UException.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace tolvane;

namespace {

// A record list whose provider close fails on request.
class TFailingClose : public TMemData
{
public:
    bool FailClose = false;
    void InternalClose() override
    {
        if (FailClose)
            throw Exception(QStringLiteral("connection lost"));
    }
};

// Records the cleanup log while a test runs and puts the previous sink back afterwards.
class TMemDataCleanupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The sink holds this, so it must be taken out again before the fixture dies; TearDown
        // does that.
        FPrevious = SetCleanupLogSink([this](const QString &line) { Lines << line; });
    }
    void TearDown() override { SetCleanupLogSink(std::move(FPrevious)); }

    static void FailFieldsChanged(TData &data)
    {
        data.OnFieldsChanged = [] { throw Exception(QStringLiteral("fields view gone")); };
    }

    QStringList Lines;

private:
    TCleanupLogSink FPrevious;
};

} // namespace

TEST_F(TMemDataCleanupTest, DestructorLogsAFailedCloseAndGoesOn)
{
    {
        // The inner scope ends the life of data while its hook still throws, so the close runs
        // from the destructor, where an error must not escape.
        TMemData data;
        data.Open();
        FailFieldsChanged(data);
    }
    ASSERT_EQ(Lines.size(), 1);
    EXPECT_EQ(Lines.front().toStdString(), "Closing the in-memory data failed: fields view gone");
}

TEST_F(TMemDataCleanupTest, FailedCloseRaisesItsOwnErrorAndLogsTheFailedCleanup)
{
    TFailingClose data;
    data.Open();
    data.FailClose = true;
    FailFieldsChanged(data);
    try {
        data.Close();
        FAIL() << "Close did not raise";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message().toStdString(), "connection lost");
    }
    // The list counts as closed although both steps failed, which is what lets the same object be
    // opened again below.
    EXPECT_FALSE(data.Active());
    ASSERT_EQ(Lines.size(), 1);
    EXPECT_EQ(Lines.front().toStdString(), "Cleanup on leaving a scope failed: fields view gone");

    // Without a provider error, a failing cleanup is the caller's error.
    data.FailClose = false;
    data.OnFieldsChanged = nullptr;
    data.Open();
    FailFieldsChanged(data);
    try {
        data.Close();
        FAIL() << "Close did not raise";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message().toStdString(), "fields view gone");
    }
    EXPECT_FALSE(data.Active());
    // Still the one line from the first close: an error that is raised to the caller is not logged
    // too.
    EXPECT_EQ(Lines.size(), 1);
    data.OnFieldsChanged = nullptr;
}
