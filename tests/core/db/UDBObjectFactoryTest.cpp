#include "core/db/UDBObjectFactory.h"

#include "core/base/URttiUtil.h"
#include "core/db/UDB2DBHelper.h"
#include "core/read/UDateFormatParser.h"
#include "platform/UFileIO.h"

#include <QStringPrinter.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;

TEST(TDBObjectFactory, CreatesTheDialectOfAKindByName)
{
    TDBObjectFactory::KeepDB2Classes();
    EXPECT_NE(dynamic_cast<TDB2DBHelper *>(TDBObjectFactory::CreateDBHelper(QStringLiteral("DB2")).get()),
              nullptr);
    EXPECT_NE(TDBConvertObjectFactory::CreateDateFormatParser(QStringLiteral("DB2")), nullptr);
    try {
        TDBObjectFactory::CreateDBHelper(QStringLiteral("Microsoft SQL Server"));
        FAIL() << "no error";
    } catch (const ERttiError &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Can not find class type: UMsSqlDBHelper.TMsSqlDBHelper"));
    }
}

TEST(TDBReadSettings, ReadBufferOfDBReadElseOfUnload)
{
    const struct { const char *config; int expected; } cases[] = {
        {"[DBRead]\nReadBuffer=200\n[Unload]\nReadBuffer=30\n", 200},
        {"[DBRead]\nReadBuffer=50\n[Unload]\nReadBuffer=30\n", 30},
        {"[Unload]\nReadBuffer=30\n", 30},
        {"[DBRead]\nReadBuffer=many\n", 50},
        {"", 50},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.config);
        WriteFileBytes(file, c.config, TFileWrite::Replace);
        EXPECT_EQ(TDBReadSettings::ReadBufferFrom(file), c.expected);
    }
    EXPECT_EQ(TDBReadSettings::ReadBufferFrom(dir.filePath(QStringLiteral("missing.ini"))), 50);
    for (const int setting : {0, 70000, -1})
        EXPECT_EQ(TDBReadSettings::FetchRowsFor(setting), 50) << setting;
    EXPECT_EQ(TDBReadSettings::FetchRowsFor(65535), 65535);
}
