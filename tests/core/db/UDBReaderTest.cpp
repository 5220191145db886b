// The database readers: created by the conversion factory for the side's kind, fetching as many
// rows at a time as the read-buffer setting says (on the recording fake, where the driver's row
// array size shows), counting rows, the large-object options; and a DB2 table read as a row
// source on the database rig.
#include "core/db/sql/UDB2Reader.h"

#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "FakeConnection.h"
#include "Utf8Text.h"
#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDBHelper.h"
#include "core/db/sql/ULobConvertOptions.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniProvider.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Every row of the reader as its values joined by "|", read as the run reads them.
QStringList ReadAll(TDataReader &reader)
{
    QStringList rows;
    // Rows are numbered from 1, so reading starts at index 1. With a count of 0 there is no row to
    // go to, and the loop below is left to HasNext.
    if (reader.GetRowCount() > 0)
        reader.GotoIndex(1);
    for (; reader.HasNext(); reader.Next()) {
        QStringList values;
        // FilteredValue applies the reader's large-object options, which GetValue does not. A row
        // of one column comes out as the bare value, without a "|".
        for (int i = 0; i < reader.GetFieldCount(); ++i)
            values << reader.FilteredValue(i);
        rows << values.join(u'|');
    }
    return rows;
}

// The dialect of a kind without a reader of its own.
class TOdbcDialect : public TDBHelper
{
public:
    QString GetUpsertSql(const QString &, const QString &, const QStringList &,
                         const QStringList &, const QString &, TNameSource) const override
    {
        return QString();
    }
    bool NeedsStringToDateFunction() const override { return false; }
};

// The read-buffer setting is static and would outlast the test that changed it. The destructor
// puts back the default, not the earlier value, and runs even when a failed ASSERT leaves the test
// early.
class TReadBufferGuard
{
public:
    ~TReadBufferGuard() { TDBReadSettings::SetReadBuffer(TDBReadSettings::DefaultReadBuffer); }
};

} // namespace

TEST(TDBConvertObjectFactory, ReaderOfTheConnectionsKind)
{
    TFakeCli fake;
    TDBObjectFactory::KeepDB2Classes();
    const auto connection = FakeConnection();
    TDBConvertObjectFactory factory;
    // This must come before SetConnection, as it checks the refusal of a factory that has no
    // connection yet.
    EXPECT_EQ(MessageOf([&] { factory.CreateReader(); }),
              Q("No database connection to read from"));
    factory.SetConnection(connection.get());
    const auto reader = factory.CreateReader();
    // typeid of a reference to a polymorphic class gives the type of the object behind it, so the
    // created class is compared and not TDBReader.
    const TDBReader &db2Reader = *reader;
    EXPECT_EQ(typeid(db2Reader), typeid(TDB2Reader));

    // Any other kind gets the universal reader, without a look-up by name.
    TRttiUtil::KeepClass<TOdbcDialect>(Q("UODBCDBHelper.TODBCDBHelper"));
    // The factory keeps the same connection and is not told of the change, so the second
    // CreateReader shows that the kind is looked up at each call.
    connection->Disconnect();
    connection->SetProviderName(Q("ODBC"));
    const auto other = factory.CreateReader();
    const TDBReader &otherReader = *other;
    EXPECT_EQ(typeid(otherReader), typeid(TUniDBReader));

    // The DB2 provider class is known by its name too.
    const auto provider =
        TRttiUtil::CreateTyped<TUniProvider>(Q("DB2UniProvider.TDB2UniProvider"));
    EXPECT_EQ(provider->GetProviderName(), Q("DB2"));
}

TEST(TDB2Reader, FetchesAsManyRowsAsTheReadBufferSays)
{
    TFakeCli fake;
    TDBObjectFactory::KeepDB2Classes();
    TReadBufferGuard guard;
    const auto connection = FakeConnection();
    TDBConvertObjectFactory factory;
    factory.SetConnection(connection.get());
    // The fake finds its answer by the statement's text, so the texts here must match what the
    // reader sends, line breaks included. Each line of the answer is one row.
    fake.Result("select C1 from T", "1\n2\n3");
    // The data-access layer counts the rows of the query on the server.
    fake.Result("SELECT count(*) FROM (\nselect C1 from T\n) t", "3");
    // A setting of 0 or 70000 is not usable and falls back to 50 rows; 200 is taken as it stands.
    const struct { int setting, fetchRows; } cases[] = {{0, 50}, {70000, 50}, {200, 200}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        // The setting has to be in place before the reader is created, because the new reader
        // already reports its fetch size.
        TDBReadSettings::SetReadBuffer(c.setting);
        const auto reader = factory.CreateReaderWithBuffer();
        EXPECT_EQ(reader->GetFetchRows(), c.fetchRows);
        reader->SourceKind = Q("Query");
        reader->SourceSql = Q("select C1 from T");
        // Without this the calls of the previous case would still be in the log, and the 50 rows
        // sent for setting 0 could pass for those of setting 70000.
        fake.ClearLog();
        reader->Open();
        // The setting reaches the driver as the row array size of the fetch.
        const QString rowArraySize = Q(", 27, %1,").arg(c.fetchRows);
        // Other attributes go through the same driver function, so one matching call is enough.
        // For the setting 200 the text looked for is ", 27, 200,", and its closing comma keeps 50
        // from matching 500.
        bool sent = false;
        for (const QString &call : fake.Calls(Q("SQLSetStmtAttrW")))
            sent = sent || call.contains(rowArraySize);
        EXPECT_TRUE(sent) << fake.Calls(Q("SQLSetStmtAttrW")).join(u'\n').toStdString();
        EXPECT_EQ(reader->GetFieldCount(), 1);
        EXPECT_EQ(reader->GetRowCount(), 3);
        EXPECT_EQ(ReadAll(*reader), (QStringList{Q("1"), Q("2"), Q("3")}));
        reader->Close();
        EXPECT_EQ(reader->GetFieldCount(), 0);
        EXPECT_EQ(reader->GetRowCount(), 0);
    }
}

TEST(TDB2Reader, AVersion6ServerCountsByAStatementOfItsOwn)
{
    TFakeCli fake;
    TDBObjectFactory::KeepDB2Classes();
    const auto connection = FakeConnection();
    // This answer makes the server a version 6 one, so the count is expected as "select count(1)"
    // without an alias, unlike the "count(*)" of the test above.
    fake.Result("select VERSIONNUMBER from sysibm.sysversions", "6010000");
    fake.Result("select C1 from T", "1\n2\n3");
    fake.Result("select count(1) from (select C1 from T)", "3");
    TDBConvertObjectFactory factory;
    factory.SetConnection(connection.get());
    const auto reader = factory.CreateReader();
    reader->SourceKind = Q("Table");
    reader->SourceSql = Q("select C1 from T");
    reader->Open();
    EXPECT_EQ(reader->GetRowCount(), 3);
    EXPECT_EQ(ReadAll(*reader), (QStringList{Q("1"), Q("2"), Q("3")}));

    // A count that fails gives 0 rows, never an error.
    fake.Result("select count(1) from (select C1 from T)", "");
    // The failure is scripted for direct and for prepared execution, so the test does not depend
    // on which of them the count uses.
    fake.Script("SQLExecDirectW", 0, -1, "42601", -104, "count refused");
    fake.Script("SQLExecute", 0, -1, "42601", -104, "count refused");
    // The reader still holds the 3 counted by Open, so the 0 read next shows that a failed count
    // replaces the old number.
    dynamic_cast<TDB2Reader &>(*reader).CountRows();
    EXPECT_EQ(reader->GetRowCount(), 0);
}

TEST(TDBReader, DescriptionAndBadFileName)
{
    TDB2Reader reader;
    reader.SourceKind = Q("Table");
    reader.TableName = Q("Orders");
    EXPECT_EQ(reader.GetSourceDescription(), Q("From Table: Orders"));
    reader.Schema = Q("S");
    EXPECT_EQ(reader.GetSourceDescription(), Q("From Table: S.Orders"));
    EXPECT_EQ(reader.GetDescription(),
              Q("DataReader class TDB2Reader\r\n Desc: From Table: S.Orders"));
    // The file name is the table name in lower case with "_bad.csv" added; the schema S set above
    // does not appear in it. Asking for the name also creates the folder, as the check of its
    // existence shows.
    const QString folder = QDir(DocumentsFolder()).filePath(Q("Tolvane2"));
    EXPECT_EQ(reader.GetBadFileName(), folder + Q("/orders_bad.csv"));
    EXPECT_TRUE(QDir(folder).exists());
    // A name from the database never leaves the folder.
    reader.TableName = Q("../x/Y");
    // The slashes become underscores, so "../x/Y" gives ".._x_y": the two dots stay but no longer
    // form a path step.
    EXPECT_EQ(reader.GetBadFileName(), folder + Q("/.._x_y_bad.csv"));
    reader.SourceKind = Q("Query");
    reader.SourceSql = Q("select 1 from T");
    EXPECT_EQ(reader.GetSourceDescription(), Q("From Query: select 1 from T"));
}

TEST(TBlobUnloadOptions, KeysFoldersAndFileBase)
{
    QTemporaryDir dir;
    const QString session = dir.filePath(Q("s.xif"));
    TBlobUnloadOptions options;
    options.ExportBlob = true;
    options.ToSeparateFile = true;
    options.FolderRoot = dir.filePath(Q("lobs"));
    options.FolderFileCount = 1000;
    {
        // The inner scope ends the writing object, so the checks below read the values back from
        // the file through new ones.
        TIniFile ini(session);
        options.SaveToFile(ini, Q("Lob"));
    }
    EXPECT_EQ(TIniFile(session).ReadString(Q("Lob"), Q("FolderFileCount"), QString()), Q("1000"));
    TBlobUnloadOptions loaded;
    loaded.LoadFromFile(TMyIniFile(session), Q("Lob"));
    EXPECT_TRUE(loaded.SameAs(options));
    EXPECT_TRUE(loaded.ExportBlob);
    EXPECT_FALSE(loaded.ExportClob);

    TBlobUnloadOptions copy;
    copy.Assign(options);
    EXPECT_TRUE(copy.SameAs(options));
    copy.FolderFileCount = 10;
    EXPECT_FALSE(copy.SameAs(options));

    // The session file does not exist, so these are the values that stand in for missing keys.
    TBlobUnloadOptions defaults;
    defaults.LoadFromFile(TMyIniFile(dir.filePath(Q("none.xif"))), Q("Lob"));
    EXPECT_EQ(defaults.FolderFileCount, 1000);
    EXPECT_FALSE(defaults.ToSeparateFile);

    // The folder number is the row number divided by FolderFileCount without remainder: 2500 /
    // 1000 = 2. Both numbers are padded to eight digits.
    EXPECT_EQ(options.GetLobFileBase(2500), options.FolderRoot + Q("/00000002/00002500"));
    options.EnsureLobFolder(2500);
    EXPECT_TRUE(QDir(options.FolderRoot + Q("/00000002")).exists());
    options.FolderFileCount = 0; // from a session file: refused, never a division by zero
    EXPECT_EQ(MessageOf([&] { options.GetLobFileBase(1); }),
              Q("FolderFileCount must be at least 1, not 0"));
}

namespace {

// A DB2 table on the database rig, read through the reader. Skips without the rig.
class TDB2ReaderRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TRigLogon logon;
        if (!RigLogon(logon))
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        TDBObjectFactory::KeepDB2Classes();
        FConnection = TDBObjectFactory::CreateConnection(Q("DB2"));
        SetRigLogon(*FConnection, logon);
        FConnection->Connect();
        // The process id keeps test programs that run side by side on one database from sharing a
        // table.
        FTable = Q("RD_%1").arg(QCoreApplication::applicationPid());
        Run(Q("CREATE TABLE \"%1\" (\"ID\" INTEGER NOT NULL, \"BIG\" BIGINT, "
              "\"AMOUNT\" DECIMAL(20,2), \"RATIO\" DOUBLE PRECISION, \"NAME\" VARCHAR(40), "
              "\"DAY\" DATE, \"AT\" TIMESTAMP, \"DOC\" BLOB, \"NOTE\" CLOB)"));
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, and the DECIMAL has 20 digits.
        // A reader that passed either through floating point would fail the exact comparisons.
        Run(Q("INSERT INTO \"%1\" VALUES (1, 9007199254740993, 123456789012345678.91, 0.5, "
              "'O''Brien', '2020-06-05', '2020-06-05 13:45:10', '\\x414243', 'long text')"));
        Run(Q("INSERT INTO \"%1\" (\"ID\") VALUES (2)"));
        // The IDs run from 3 to 120 and the names from n1 to n118. With the two rows above that
        // makes 120, more than the 50 rows of a default fetch.
        Run(Q("INSERT INTO \"%1\" (\"ID\", \"NAME\") SELECT 2 + x, 'n' || x "
              "FROM generate_series(1, 118) x"));
        FFactory.SetConnection(FConnection.get());
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when there is no connection.
        if (FConnection)
            Run(Q("DROP TABLE IF EXISTS \"%1\""));
    }

    // The table name replaces %1 in the statement, so FTable must be set before the first call.
    void Run(const QString &text) { FConnection->GetIConnection()->ExecuteSQL(text.arg(FTable)); }

    std::unique_ptr<TDBReader> TableReader(const QString &columns)
    {
        auto reader = FFactory.CreateReaderWithBuffer();
        reader->SourceKind = Q("Table");
        reader->TableName = FTable;
        // The order by ID makes row n the row with ID n, which the tests rely on when they go to a
        // row by its index.
        reader->SourceSql = Q("select %1 from \"%2\" order by \"ID\"").arg(columns, FTable);
        return reader;
    }

    std::unique_ptr<TUniConnection> FConnection;
    // The factory is given the bare pointer of FConnection; being declared after it, the factory
    // is destroyed first.
    TDBConvertObjectFactory FFactory;
    QString FTable;
};

} // namespace

TEST_F(TDB2ReaderRigTest, ReadsValuesOfEachTypeNullsAndLargeObjects)
{
    const auto reader = TableReader(Q("*"));
    reader->Open();
    EXPECT_EQ(reader->GetRowCount(), 120);
    ASSERT_EQ(reader->GetFieldCount(), 9);
    EXPECT_EQ(reader->GetFieldName(1), Q("BIG"));
    // Fields are numbered from 0, unlike rows, so 9 is the first index past the nine columns.
    EXPECT_EQ(MessageOf([&] { reader->GetFieldName(9); }), Q("List index out of bounds (9)"));
    reader->GotoIndex(1);
    EXPECT_EQ(reader->GetValue(0), Q("1"));
    EXPECT_EQ(reader->GetValue(1), Q("9007199254740993"));
    EXPECT_EQ(reader->GetValue(2), Q("123456789012345678.91"));
    EXPECT_EQ(reader->GetValue(3), Q("0.5"));
    EXPECT_EQ(reader->GetValue(4), Q("O'Brien"));
    EXPECT_EQ(reader->GetValue(7), Q("ABC"));
    EXPECT_EQ(reader->GetValue(8), Q("long text"));
    EXPECT_EQ(reader->FilteredValue(7), Q("ABC")); // no options: the text of the object
    reader->StandardDateTimeText = true;
    EXPECT_EQ(reader->GetValue(5), Q("2020-06-05"));
    EXPECT_EQ(reader->GetValue(6), Q("2020-06-05 13:45:10"));
    reader->Next();
    EXPECT_EQ(reader->GetRowIndex(), 2);
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(reader->FilteredValue(i), QString()) << i; // NULLs read as empty texts
    reader->GotoIndex(120);
    EXPECT_EQ(reader->GetValue(4), Q("n118"));
    reader->Next();
    EXPECT_FALSE(reader->HasNext());
    // Once the end is passed the reader does not go back, not even to row 1; a closed reader
    // refuses with a different message.
    EXPECT_EQ(MessageOf([&] { reader->GotoIndex(1); }), Q("Query is end"));
    reader->Close();
    EXPECT_EQ(MessageOf([&] { reader->GotoIndex(1); }), Q("Query is not active"));
}

TEST_F(TDB2ReaderRigTest, LargeObjectsGoToFilesByTheirOptions)
{
    QTemporaryDir dir;
    TBlobUnloadOptions options;
    // ExportBlob and ExportClob are left unset: this option alone sends both kinds of object to
    // files.
    options.ToSeparateFile = true;
    options.FolderRoot = dir.filePath(Q("lobs"));
    // One file number per folder puts row 1 in folder 1 / 1 = 1 and would put row 2 in folder 2.
    options.FolderFileCount = 1;
    const auto reader = TableReader(Q("\"ID\", \"DOC\" as \"../DOC\", \"NOTE\""));
    // The reader gets a pointer to the options, which are declared before it and so outlive it.
    reader->LobOptions = &options;
    reader->Open();
    reader->GotoIndex(1);
    // The three dots are the separator after the row number and the two of the alias "../DOC",
    // whose slash becomes an underscore.
    const QString docFile = options.FolderRoot + Q("/00000001/00000001..._DOC.blob");
    EXPECT_EQ(reader->FilteredValue(1), docFile);
    EXPECT_EQ(ReadFileBytes(docFile), QByteArray("ABC"));
    const QString noteFile = options.FolderRoot + Q("/00000001/00000001.NOTE.blob");
    EXPECT_EQ(reader->FilteredValue(2), noteFile);
    EXPECT_EQ(ReadFileBytes(noteFile), QByteArray("long text"));
    EXPECT_EQ(reader->GetValue(1), Q("ABC")); // the plain value exports nothing
    reader->Next();
    EXPECT_EQ(reader->FilteredValue(1), QString()); // NULL: no file
    EXPECT_FALSE(QFile::exists(options.FolderRoot + Q("/00000002")));
}

TEST_F(TDB2ReaderRigTest, FirstRowsOfATableAndRowsCountedWithoutRecordCounting)
{
    const auto reader = TableReader(Q("\"ID\", \"NAME\""));
    reader->OpenFirst(10);
    EXPECT_EQ(reader->GetRowCount(), 10);
    EXPECT_EQ(ReadAll(*reader).count(), 10);
    // The limit held for the sample only: the full read has every row.
    reader->Close();
    reader->Open();
    EXPECT_EQ(reader->GetRowCount(), 120);
    EXPECT_EQ(ReadAll(*reader).count(), 120);

    // A statement that names a pivot is read without record counting: its rows are counted by
    // a statement of their own, not by the rows of the first fetch.
    TUniDBReader uni;
    uni.SetConnection(FConnection.get());
    uni.SourceKind = Q("Query");
    uni.SourceSql = Q("select \"ID\" as pivot_id from \"%1\"").arg(FTable);
    uni.Open();
    EXPECT_EQ(uni.GetRowCount(), 120);
    EXPECT_EQ(ReadAll(uni).count(), 120);
    // Such a count of the first rows counts the rows of the sample.
    uni.Close();
    // The statement still names the pivot, so this sample is counted by a separate statement too.
    uni.SourceKind = Q("Table");
    uni.OpenFirst(10);
    EXPECT_EQ(uni.GetRowCount(), 10);
    EXPECT_EQ(ReadAll(uni).count(), 10);
}

TEST_F(TDB2ReaderRigTest, ReadsEveryRowWhateverTheFetchSize)
{
    TReadBufferGuard guard;
    // With 7 rows a fetch, 120 rows take 17 full fetches and a last one of a single row; with 50
    // the last fetch brings 20.
    const struct { int setting, fetchRows; } cases[] = {{0, 50}, {70000, 50}, {7, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        TDBReadSettings::SetReadBuffer(c.setting);
        const auto reader = TableReader(Q("\"ID\""));
        EXPECT_EQ(reader->GetFetchRows(), c.fetchRows);
        reader->Open();
        EXPECT_EQ(reader->GetFetchRows(), c.fetchRows); // the open query keeps it
        const QStringList rows = ReadAll(*reader);
        // A fatal check, because first and last must not be called on an empty list.
        ASSERT_EQ(rows.count(), 120);
        EXPECT_EQ(rows.first(), Q("1"));
        EXPECT_EQ(rows.last(), Q("120"));
    }
}
