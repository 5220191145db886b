/*
 * Checks what the application object holds after start-up and what its system and database texts
 * say before and after a target connection. Each test takes the instance from
 * TTolvane2::Instance(), and the fixture frees it afterwards, so a connection made in one test
 * does not reach the next.
 */
#include "core/app/UDBConvertApp.h"

#include "CliTestSupport.h"
#include "core/app/UBatchFileCreator.h"
#include "core/app/USessionManager.h"
#include "core/app/UTolvane2.h"
#include "core/base/USystemInfo.h"
#include "core/db/dialect/UDBObjectFactory.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Frees the application object however the test ends.
class DBConvertAppTest : public testing::Test
{
protected:
    void TearDown() override { TApp::FreeInstance(); }
};

} // namespace

// Both modes run with the session manager in place, holding the application's batch-file
// creator.
TEST_F(DBConvertAppTest, StartUpMakesTheSessionManagerWithTheBatchFileCreator)
{
    const TConvertApp &app = TTolvane2::Instance();
    EXPECT_EQ(app.SessionManager().BatchFileCreator(), &app.BatchFileCreator());
}

TEST_F(DBConvertAppTest, SystemInfoAddsTheVersionOfEachConnectedDatabase)
{
    test::TFakeCli fake;
    const TDBConvertApp &app = TTolvane2::Instance();
    const QString base = GetOSVersionText() + QStringLiteral("\r\nSystem Language: ")
                         + GetSystemLanguageName()
                         + QStringLiteral("\r\nSystem Decimal Separator: ") + GetDecimalSeparator();
    EXPECT_EQ(app.GetSystemInfo(), base) << "no database connected yet";

    // The connection belongs to the target factory of the application under test, so connecting it
    // here changes what app reports below; the base text was compared first for that reason.
    TUniConnection &connection = app.TargetDBFactory()->GetConnection();
    connection.SetDatabase(QStringLiteral("SAMPLE"));
    connection.Connect();
    const QString version = connection.GetServerNameAndVersion();
    EXPECT_FALSE(version.isEmpty());
    // Connecting appends one line and leaves the base text as it was.
    EXPECT_EQ(app.GetSystemInfo(), base + QStringLiteral("\r\nDest DB Version: ") + version);
    EXPECT_EQ(app.GetTargetDBInfo(),
              QStringLiteral("DB Type: DB2\r\nVersion: ") + version);
    EXPECT_TRUE(app.GetSourceDBInfo().isEmpty()) << "this product has no source database";
}
