// The dump processor on the PostgreSQL rig: a table dumped and its script run back gives the
// same rows (NULLs, decimals, dates, timestamps, texts with quotes and line breaks), the SQL of
// one query carries its column list, and the provider hands out the processor and its options.
#include "data/access/components/UDADump.h"

#include "CliTestSupport.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniProvider.h"
#include "data/access/providers/UODBCServices.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UVirtualTable.h"
#include "platform/UBcd.h"
#include "platform/UDateTime.h"
#include "platform/UFormatSettings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

QString Q(const char *text)
{
    return QString::fromUtf8(text);
}

// Settings are plain public fields behind the overridden getters, so a test can change them
// between two Backup calls on the same owner. With OutStream left null the script lands in Lines;
// a header is asked for exactly when Header is not empty.
class TTestDumpOwner : public TDADumpOwner
{
public:
    explicit TTestDumpOwner(TCustomDAConnection &connection) : FConnection(connection) {}
    TCustomDAConnection &Connection() override { return FConnection; }
    TStringList &SQL() override { return Lines; }
    QIODevice *Stream() override { return OutStream; }
    const TStringList &TableNames() override { return Tables; }
    bool GenerateHeader() const override { return !Header.isEmpty(); }
    bool AddDrop() const override { return Drop; }
    bool QuoteNames() const override { return Quote; }
    bool IncludeColumnList() const override { return ColumnList; }
    QString HeaderText() const override { return Header; }

    TStringList Lines;
    TStringList Tables;
    QIODevice *OutStream = nullptr;
    QString Header;
    bool Drop = false;
    bool Quote = false;
    bool ColumnList = false;

private:
    TCustomDAConnection &FConnection;
};

// EXPECT rather than ASSERT because ASSERT macros need a void function; an impossible date marks
// the test as failed but still returns a value.
TDateTime At(int year, int month, int day, int hour, int minute, int second, int ms)
{
    TDateTime value = 0;
    EXPECT_TRUE(TryEncodeDateTime(year, month, day, hour, minute, second, ms, value));
    return value;
}

class TDADumpRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TRigLogon logon;
        // A skip returns from SetUp and the test body does not run, but TearDown still does, which
        // is why TearDown checks Connected before dropping the table.
        if (!RigLogon(logon))
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        SetRigLogon(FConnection, logon);
        FConnection.SpecificOptions().SetValue(Q("UseUnicode"), Q("True"));
        FConnection.Connect();
        // The process id keeps test processes running at the same time on one database apart. The
        // drop that follows clears a table left behind by a run that had the same id.
        FTable = Q("rig_dump_%1").arg(QCoreApplication::applicationPid());
        Run(Q("DROP TABLE IF EXISTS %1"));
        Run(Q("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, amount DECIMAL(12,2), "
              "ratio DOUBLE PRECISION, born DATE, seen TIMESTAMP, note VARCHAR(200))"));
    }

    void TearDown() override
    {
        if (FConnection.Connected())
            Run(Q("DROP TABLE IF EXISTS %1"));
    }

    // The text must hold %1, which becomes the table name wherever it occurs.
    void Run(const QString &text) { FConnection.GetIConnection()->ExecuteSQL(text.arg(FTable)); }

    // Every row as text, in key order.
    QStringList Rows()
    {
        // SQL promises no row order without ORDER BY, and the lists from two calls are compared
        // element by element.
        auto recordSet = OpenAsText(*FConnection.GetIConnection(),
                                    Q("SELECT * FROM %1 ORDER BY id").arg(FTable));
        QStringList rows;
        for (int record = 0; record < RecordCount(*recordSet); ++record) {
            QStringList values;
            // Six is the column count of the CREATE TABLE in SetUp; a column added there needs
            // this bound raised, or the comparison will miss it.
            for (int field = 0; field < 6; ++field)
                values << FieldText(*recordSet, record, field);
            rows << values.join(Q("|"));
        }
        return rows;
    }

    // Runs the dump's statements one by one, as a script would.
    void RunScript(const TStringList &lines)
    {
        for (int i = 0; i < lines.Count(); ++i) {
            QString statement = lines[i];
            if (statement.isEmpty())
                continue;
            // This failure leaves RunScript alone, not the calling test, which goes on to compare
            // the rows. One list entry is one whole statement even when its text values hold line
            // breaks or semicolons, so nothing is split here.
            ASSERT_TRUE(statement.endsWith(QLatin1Char(';'))) << statement.toStdString();
            statement.chop(1);
            FConnection.GetIConnection()->ExecuteSQL(statement);
        }
    }

    std::unique_ptr<TDADumpProcessor> NewProcessor(TTestDumpOwner &owner)
    {
        // The provider registered as DB2 folds unquoted names to upper case, while PostgreSQL
        // folds them to lower case. The script still finds the table because its name is written
        // without quotes and is folded back when it runs.
        return UniProviders().GetProvider(Q("DB2"))->GetDumpProcessorClass()(owner);
    }

    TUniConnection FConnection;
    QString FTable;
};

} // namespace

TEST_F(TDADumpRigTest, DumpedTableRunBackGivesTheSameRows)
{
    Run(Q("INSERT INTO %1 VALUES (1, 1234.50, 0.25, '2024-02-29', '2024-03-01 08:09:10.005', "
          "'O''Brien said \"hi\"' || chr(10) || 'line two' || chr(13) || chr(10) || 'three')"));
    Run(Q("INSERT INTO %1 VALUES (2, NULL, NULL, NULL, NULL, NULL)"));
    // The text holds a semicolon and a comment mark, which must stay plain data inside the literal
    // when the script runs.
    Run(Q("INSERT INTO %1 VALUES (3, -0.01, -1.5e20, '1999-12-31', '2000-01-01 00:00:00', "
          "'a;b, -- c')"));
    const QStringList before = Rows();
    ASSERT_EQ(before.size(), 3);

    // A comma as the decimal separator must not reach the literals.
    TFormatSettings german = FormatSettings();
    german.DecimalSeparator = QLatin1Char(',');
    german.TimeSeparator = QLatin1Char('.');
    TFormatSettingsOverride locale(german);

    TTestDumpOwner owner(FConnection);
    owner.Tables.Add(FTable);
    // Drop gives a DELETE FROM here, not a DROP TABLE, so the table itself must still exist when
    // the script is run.
    owner.Drop = true;
    owner.Header = Q("-- first\n-- second");
    std::vector<int> percents;
    owner.OnBackupProgress = [&](const QString &, int num, int count, int percent) {
        EXPECT_EQ(num, 1);
        EXPECT_EQ(count, 1);
        percents.push_back(percent);
    };
    // An empty query means the tables listed by the owner are dumped.
    NewProcessor(owner)->Backup(QString());

    // Two header lines, one empty line, the DELETE and three INSERTs make seven.
    ASSERT_EQ(owner.Lines.Count(), 7);
    EXPECT_EQ(owner.Lines[0], Q("-- first"));
    EXPECT_EQ(owner.Lines[1], Q("-- second"));
    EXPECT_EQ(owner.Lines[2], QString());
    // Names the dialect keeps unquoted are written as it folds them.
    const QString table = FTable.toUpper();
    EXPECT_EQ(owner.Lines[3], Q("DELETE FROM %1;").arg(table));
    // The stored 1234.50 loses its trailing zero, which the DECIMAL(12,2) column restores on
    // insert. The quote is doubled, and the lone line feed and the CR LF pair both come through
    // unchanged.
    EXPECT_EQ(owner.Lines[4], Q("INSERT INTO %1 VALUES (1, 1234.5, 0.25, '2024-02-29', "
                                "'2024-03-01 08:09:10.005', 'O''Brien said \"hi\"\nline two\r\n"
                                "three');")
                                  .arg(table));
    EXPECT_EQ(owner.Lines[5],
              Q("INSERT INTO %1 VALUES (2, NULL, NULL, NULL, NULL, NULL);").arg(table));
    EXPECT_TRUE(owner.Lines[6].contains(Q("-0.01, -1.5E20, '1999-12-31', '2000-01-01 00:00:00'")))
        << owner.Lines[6].toStdString();
    EXPECT_EQ(percents.size(), 3u);
    EXPECT_EQ(percents.back(), 100);

    // The header lines do not end in a semicolon, so RunScript would reject them. After the first
    // deletion the second header line is at index 0 as well. The DELETE that remains empties the
    // table, without which the INSERTs would break the primary key.
    owner.Lines.Delete(0);
    owner.Lines.Delete(0);
    RunScript(owner.Lines);
    EXPECT_EQ(Rows(), before);
}

TEST_F(TDADumpRigTest, EmptyTableGivesOnlyItsEmptyLineAndDelete)
{
    TTestDumpOwner owner(FConnection);
    owner.Tables.Add(FTable);
    owner.Lines.Add(Q("left over"));
    NewProcessor(owner)->Backup(QString());
    // The old entry is gone, so Backup starts from an empty list; the one line left is the
    // separator written even for a table with no rows.
    EXPECT_EQ(owner.Lines.Count(), 1);
    EXPECT_EQ(owner.Lines[0], QString());

    owner.Drop = true;
    NewProcessor(owner)->Backup(QString());
    EXPECT_EQ(owner.Lines.Count(), 2);
}

TEST_F(TDADumpRigTest, QueryDumpNamesItsColumnsAndWritesToTheStream)
{
    Run(Q("INSERT INTO %1 (id, note) VALUES (7, 'x')"));
    TTestDumpOwner owner(FConnection);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    owner.OutStream = &buffer;
    auto processor = NewProcessor(owner);
    // The spaces around the query must do no harm, and with no table names set the INSERT takes
    // its table from the query.
    processor->Backup(Q("  SELECT id, note FROM %1  ").arg(FTable));
    EXPECT_EQ(owner.Lines.Count(), 0);
    // ColumnList is false, yet the columns are named: the query reads two of the six, so VALUES
    // alone would not match the table. The first line break is the empty separator line.
    EXPECT_EQ(QString::fromUtf8(buffer.data()),
              Q("\r\nINSERT INTO %1(ID, NOTE) VALUES (7, 'x');\r\n").arg(FTable.toUpper()));

    // A query dumps into one table at most.
    owner.Tables.Add(Q("a"));
    owner.Tables.Add(Q("b"));
    try {
        processor->Backup(Q("SELECT id FROM %1").arg(FTable));
        ADD_FAILURE() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  Q("To execute BackupQuery TableNames must have not more than one table"));
    }
}

TEST_F(TDADumpRigTest, QueryOverTwoTablesIsRefused)
{
    TTestDumpOwner owner(FConnection);
    try {
        // One table under two aliases counts as two, even though the name is the same.
        NewProcessor(owner)->Backup(Q("SELECT a.id FROM %1 a, %1 b").arg(FTable));
        ADD_FAILURE() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), Q("Query must contain one table"));
    }
}

TEST(TDADumpProcessor, FieldValuesAreSQLLiteralsWhateverTheLocale)
{
    TFormatSettings german = FormatSettings();
    german.DecimalSeparator = QLatin1Char(',');
    german.TimeSeparator = QLatin1Char('.');
    TFormatSettingsOverride locale(german);

    TVirtualTable table;
    table.AddField(Q("FLAG"), ftBoolean);
    table.AddField(Q("COUNT"), ftInteger);
    table.AddField(Q("RATIO"), ftFloat);
    table.AddField(Q("AMOUNT"), ftFMTBcd, 2);
    table.AddField(Q("DAY"), ftDate);
    table.AddField(Q("CLOCK"), ftTime);
    table.AddField(Q("MOMENT"), ftDateTime);
    table.AddField(Q("NAME"), ftString, 40);
    table.Open();
    const auto addRow = [&](bool flag, double ratio, const char *amount, int ms,
                            const char *name) {
        table.Append();
        table.FieldByName(Q("FLAG"))->SetAsBoolean(flag);
        table.FieldByName(Q("COUNT"))->SetAsInteger(-42);
        table.FieldByName(Q("RATIO"))->SetAsFloat(ratio);
        TBcd bcd;
        // The settings are passed explicitly because the override in force expects a decimal
        // comma, and the amounts here use a point.
        ASSERT_TRUE(TryStrToBcd(Q(amount), bcd, TFormatSettings()));
        table.FieldByName(Q("AMOUNT"))->SetValue(Variant(bcd));
        table.FieldByName(Q("DAY"))->SetAsDateTime(At(2024, 2, 29, 0, 0, 0, 0));
        // 1899-12-30 is day zero of TDateTime, so the value holds just the time of day.
        table.FieldByName(Q("CLOCK"))->SetAsDateTime(At(1899, 12, 30, 7, 5, 9, 0));
        table.FieldByName(Q("MOMENT"))->SetAsDateTime(At(2024, 3, 1, 8, 9, 10, ms));
        table.FieldByName(Q("NAME"))->SetAsString(Q(name));
        table.Post();
    };
    addRow(true, 2.5, "1234.56", 0, "O'Brien");
    addRow(false, -0.125, "-0.5", 5, "a\r\nb");
    // Posting without setting a field leaves all eight null, which gives the third expected row.
    table.Append();
    table.Post();

    TUniConnection connection;
    TTestDumpOwner owner(connection);
    // The base processor is used directly and the connection is never opened, so this test runs
    // without the rig.
    TDADumpProcessor processor(owner);
    const auto row = [&](int recNo) {
        // Record numbers start at 1, so row(1) is the first row added.
        table.SetRecNo(recNo);
        QStringList values;
        for (int i = 0; i < table.Fields().Count(); ++i)
            values << processor.FieldValueToSQL(*table.Fields()[i]);
        return values.join(Q(", "));
    };
    // True becomes -1 and false 0. A moment with zero milliseconds has no fraction, while 5 ms in
    // the next row is padded to .005.
    EXPECT_EQ(row(1), Q("-1, -42, 2.5, 1234.56, '2024-02-29', '07:05:09', '2024-03-01 08:09:10', "
                        "'O''Brien'"));
    EXPECT_EQ(row(2), Q("0, -42, -0.125, -0.5, '2024-02-29', '07:05:09', "
                        "'2024-03-01 08:09:10.005', 'a\r\nb'"));
    EXPECT_EQ(row(3), Q("NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"));
}

TEST(TDADumpProcessor, TheCliProviderHandsOutItsProcessorAndGivesItOnlyDumpOptions)
{
    TUniConnection connection;
    TTestDumpOwner owner(connection);
    TUniProvider *provider = UniProviders().GetProvider(Q("DB2"));
    ASSERT_NE(provider, nullptr);
    std::unique_ptr<TDADumpProcessor> processor = provider->GetDumpProcessorClass()(owner);
    EXPECT_NE(dynamic_cast<TCustomODBCDumpProcessor *>(processor.get()), nullptr);
    // The processor takes no property: a connection option given to it would fail here.
    TStringList lines;
    lines.Add(Q("DB2.UseUnicode=True"));
    EXPECT_NO_THROW(provider->SetObjectProps(*processor, lines));
    // This shows that the processor does raise on a property it does not know, so the quiet call
    // above means the option was held back before reaching it.
    EXPECT_THROW(processor->SetProp(prExtendedFieldsInfo, Variant(false)), EAssertionFailed);
}
