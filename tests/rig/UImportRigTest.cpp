// The program's command line against the database rig: saved sessions replayed as a scheduler
// would, with their log, bad file and exit code. Skips without the rig's environment.
#include "CliTestSupport.h"

#include "core/db/logon/UPasswordCipher.h"
#include "core/read/UTableStruct.h"
#include "platform/UFileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// The outcome of one run of the program. The tests expect 0 when the rows went in, 2 when some
// were rejected and 1 when a session or a logon failed.
struct TRun
{
    // Stays -1 until Run puts the process's own code here; the tests expect no run to end with
    // that value.
    int ExitCode = -1;
    QString Stderr;
};

// Records of an ID and a NAME: "<r><rec id="1" name="n1"/>...</r>".
QByteArray RecordsXml(int first, int last)
{
    // The id is an attribute and the name a child element, so one record exercises both ways of
    // holding a value. Both bounds are included: 1 and 3 give ids 1, 2 and 3, and a first above
    // last gives an r element without records.
    QByteArray xml = "<?xml version=\"1.0\"?>\n<r>\n";
    for (int i = first; i <= last; ++i)
        xml += "<rec id=\"" + QByteArray::number(i) + "\"><name>n" + QByteArray::number(i)
               + "</name></rec>\n";
    return xml + "</r>\n";
}

// Gives each test a new IMPORT_ROWS table, a temporary folder and a database connection of its
// own. A test writes its XML and session files into the folder, starts the program as a separate
// process, then reads the table through FConnection and the outcome from TRun, the log and the bad
// file.
class ImportRigTest : public testing::Test
{
protected:
    // FNameType is read here, so a derived fixture must set it before it calls this method.
    void SetUp() override
    {
        // The skip returns from SetUp at once: the test body does not run, but TearDown still
        // does, with FConnection null.
        if (!RigLogon(FRig))
            GTEST_SKIP() << RigAbsent;
        FConnection = NewConnection(FRig.Database, FRig.Server, FRig.Port, FRig.User, FRig.Password);
        FConnection->Connect(QString());
        // A run that was broken off can have left the table behind, and the CREATE would then
        // fail.
        Execute(QStringLiteral("DROP TABLE IF EXISTS \"IMPORT_ROWS\""));
        // The primary key is what makes the database refuse a record whose ID is already there.
        // The tests of rejected rows provoke their errors that way.
        Execute(QStringLiteral("CREATE TABLE \"IMPORT_ROWS\" (\"ID\" INTEGER PRIMARY KEY, "
                               "\"NAME\" %1)")
                    .arg(QLatin1String(FNameType)));
    }
    void TearDown() override
    {
        // Null when SetUp skipped or stopped before it connected; there is no table to drop then.
        if (FConnection)
            Execute(QStringLiteral("DROP TABLE IF EXISTS \"IMPORT_ROWS\""));
    }
    void Execute(const QString &sql) { FConnection->ExecuteSQL(sql); }

    QString Path(const QString &name) const { return FDir.filePath(name); }
    QString WriteFile(const QString &name, const QByteArray &content) const
    {
        // Returning the full path lets a call stand inside the text of a session or an argument
        // list. Tests that write into a subfolder create it first.
        WriteFileAtomic(Path(name), content);
        return Path(name);
    }
    // The rig's logon as the batch-file creator writes it into a session file.
    QByteArray LogonSection() const
    {
        // The text starts with its section header and ends with a line break, so it can follow the
        // [Load] keys directly. Some tests replace its Database or UseUnicode line by exact text:
        // a change to the spelling here would leave their replacement without effect.
        return "[TargetDB]\nDBType=DB2\nProtocol=TCPIP\nHostname=" + FRig.Server.toUtf8()
               + "\nPort=" + QByteArray::number(FRig.Port) + "\nDatabase=" + FRig.Database.toUtf8()
               + "\nUsername=" + FRig.User.toUtf8()
               + "\nUseUnicode=1\nSavePassword=1\nPasswordEncrypted=1\nPassword="
               + EncryptPassword(FRig.Password).toUtf8() + "\n";
    }
    // A session of the XML file into IMPORT_ROWS, with further [Load] keys.
    QString WriteSession(const QString &name, const QString &xmlFile, const QByteArray &keys = {},
                         bool withLogon = true) const
    {
        // An entry of DestFields holds the column, its type, a date format and a NULL-if text,
        // divided by asterisks; entries are divided by bars. With the default type this one reads
        // ID*INTEGER**|NAME*VARCHAR(40)**. The type is that of the table made in SetUp, so both
        // change together. The given keys must end with a line break, or the header of the logon
        // section would join their last line.
        QByteArray text = "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\n"
                          "SourceFile=" + xmlFile.toUtf8() + "\nDataItem=<r>|<rec>\n"
                          "DestSchema=\nDestTable=IMPORT_ROWS\nLoadType=0\n"
                          "DestFields=ID*INTEGER**|NAME*" + FNameType + "**\n" + keys;
        // Without this section the file names no database, unless the caller passed a logon
        // section of its own at the end of keys.
        if (withLogon)
            text += LogonSection();
        return WriteFile(name, text);
    }
    QStringList LogonParams() const
    {
        // The database's name goes into db2_server and the host into db2_hostname. The password
        // has to stay last: the wrong-password case replaces the last entry.
        return {QStringLiteral("db2_server=") + FRig.Database, QStringLiteral("db2_protocol=TCPIP"),
                QStringLiteral("db2_hostname=") + FRig.Server,
                QStringLiteral("db2_port=%1").arg(FRig.Port),
                QStringLiteral("db2_username=") + FRig.User,
                QStringLiteral("db2_password=") + FRig.Password};
    }
    // The program as a scheduled task starts it: no display, a private home, the rig's
    // environment.
    TRun Run(const QStringList &arguments)
    {
        // Starting from the test's own environment keeps what the program needs to reach the rig;
        // the lines below change just what a scheduled task would not have.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too: a platform set for the tests would otherwise hide that the
        // program cannot start without a display.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // The home and both XDG folders lie inside the test's temporary folder, which keeps a
        // user's settings out of the run and the run's files out of the user's home.
        environment.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("home/data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("home/config")));
        QProcess process;
        process.setProcessEnvironment(environment);
        // A relative path on the command line or in a session could be resolved against this
        // folder. The relative-source test depends on it not being the session's folder.
        process.setWorkingDirectory(FDir.path());
        process.start(QStringLiteral(TOLVANE2_EXECUTABLE), arguments);
        // After two minutes the wait gives up and the test fails. QProcess kills a child that is
        // still running when it is destroyed, so none outlives this method.
        EXPECT_TRUE(process.waitForFinished(120000));
        // An exit code means something only after a normal exit; a crash must not pass as one of
        // the expected codes.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }
    TRun RunSession(const QString &session)
    {
        // No logon parameters are given, so the program has to log on with the section in the
        // session file.
        return Run({QStringLiteral("session=") + session, QStringLiteral("logfile=") + LogFile()});
    }
    // One fixed name for every run of a test. Loops remove the file before each round, so a line
    // from an earlier round cannot satisfy a check.
    QString LogFile() const { return Path(QStringLiteral("run.log")); }
    // The log's lines without their timestamps.
    QStringList LogLines() const
    {
        // A log that was never written gives an empty list, so the checks on its lines fail with a
        // message of their own.
        QStringList lines;
        if (!QFile::exists(LogFile()))
            return lines;
        // Lines that do not begin with a bracket, such as the further lines of a long message, are
        // left out. Cutting at the first "] " keeps what follows whole: a stamp followed by
        // "[error]" and a text leaves "[error]" and the text.
        for (const QString &line : DecodeText(ReadFileBytes(LogFile())).split(u'\n'))
            if (line.startsWith(u'['))
                lines.append(line.section(QStringLiteral("] "), 1));
        return lines;
    }
    QStringList Rows(const QString &sql)
    {
        // Reads a query through the test's own connection, one string for each row with the fields
        // joined by bars. A NULL shows as "<null>", which keeps it apart from an empty text.
        auto recordSet = OpenAsText(*FConnection, sql);
        // The record count below has to cover the whole result, so the rows are fetched before it
        // is asked for.
        recordSet->FetchAllRows();
        QStringList rows;
        for (int r = 0; r < recordSet->GetRecordCount(); ++r) {
            QStringList fields;
            for (int f = 0; f < int(recordSet->Fields().Count()); ++f)
                fields.append(FieldText(*recordSet, r, f));
            rows.append(fields.join(u'|'));
        }
        return rows;
    }
    QStringList ImportedRows()
    {
        // The order by ID makes the result independent of the order in which the rows were written
        // or updated.
        return Rows(QStringLiteral("SELECT \"ID\", \"NAME\" FROM \"IMPORT_ROWS\" ORDER BY \"ID\""));
    }

    // The type of IMPORT_ROWS's NAME column.
    QByteArray FNameType = "VARCHAR(40)";
    // Filled by RigLogon in SetUp. The test's connection and the logon sections and parameters
    // given to the program come from this one logon, so both sides look at the same database.
    TRigLogon FRig;
    // Removed with its contents at the end of the test, so file names may repeat from test to
    // test.
    QTemporaryDir FDir;
    // Separate from the program's connection, which is why it sees just the rows the program
    // committed.
    std::unique_ptr<TDB2Connection> FConnection;
};

// The same runs with a NAME column short enough to go in a buffer, and with one long enough
// that its values go in pieces while the statement runs.
class ImportRowsRigTest : public ImportRigTest, public testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        // Has to come first: the base SetUp creates the table with this type, and WriteSession
        // names the same type in DestFields.
        FNameType = GetParam();
        ImportRigTest::SetUp();
    }
};

// Each TEST_P of the fixture runs once for either type, so both ways of passing a value meet the
// same expectations.
INSTANTIATE_TEST_SUITE_P(NameColumns, ImportRowsRigTest,
                         testing::Values("VARCHAR(40)", "VARCHAR(300)"));

// The plain case, a file without errors: besides the rows it pins down the frame of the log that a
// reader or a script would look for.
TEST_P(ImportRowsRigTest, ASessionImportsItsFileAndLogsTheRun)
{
    const QString session = WriteSession(QStringLiteral("rows.xif"),
                                         WriteFile(QStringLiteral("rows.xml"), RecordsXml(1, 3)));
    const TRun run = RunSession(session);
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
    // A run without errors writes nothing to stderr, so output there can be taken as a sign of
    // trouble.
    EXPECT_TRUE(run.Stderr.isEmpty()) << run.Stderr.toStdString();
    EXPECT_EQ(ImportedRows(), QStringList({"1|n1", "2|n2", "3|n3"}));
    const QStringList lines = LogLines();
    // Stops the test on a short log, whose first and last lines would otherwise be compared with
    // ranges that overlap or do not exist.
    ASSERT_GE(lines.size(), 7) << lines.join(u'\n').toStdString();
    // The opening and closing lines are compared by position; those between are just looked up, so
    // further lines may appear among them.
    EXPECT_EQ(lines.mid(0, 3), QStringList({QStringLiteral("[info]\t") + session,
                                            QStringLiteral("Start Convert"),
                                            QStringLiteral("[info]\tSourceOptions.PrepareConvert")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("From File: ") + Path(QStringLiteral("rows.xml"))));
    EXPECT_TRUE(lines.contains(QStringLiteral("To Table: \"IMPORT_ROWS\"")));
    // The time is part of the line, so the import of three records has to stay below one second.
    EXPECT_TRUE(lines.contains(QStringLiteral("3 records    Elapsed: 00:00:00")));
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"Total Convert Records: 3", "End Convert"}));
    // The log names the user's tables and values: it is private.
    EXPECT_EQ(QFileInfo(LogFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    // Logs leave the password out.
    EXPECT_FALSE(DecodeText(ReadFileBytes(LogFile())).contains(FRig.Password));
}

// Rejected rows end the run with 2 and go to the bad file; with a limit, the run stops after it.
TEST_P(ImportRowsRigTest, RejectedRowsGoToTheBadFileUntilTheErrorLimit)
{
    // Records 2 to 5 of the file will meet these rows and be refused as duplicates, while 1 and 6
    // find their IDs free.
    Execute(QStringLiteral("INSERT INTO \"IMPORT_ROWS\" VALUES (2, 'old'), (3, 'old'), (4, 'old'), "
                           "(5, 'old')"));
    const QString xml = WriteFile(QStringLiteral("dup.xml"), RecordsXml(1, 6));
    // With 0 there is no limit: all six records are tried, four are refused, and the item ends on
    // record 6. With 2, records 2 and 3 use up the allowance and record 4 is the third error; the
    // item ends on record 5, and record 6 never reaches the table.
    const struct
    {
        const char *errorsToAllow;
        QStringList rows;
        bool limitHit;
        int noticeIndex; // the record the item ended on
    } cases[] = {{"0", {"1|n1", "2|old", "3|old", "4|old", "5|old", "6|n6"}, false, 6},
                 {"2", {"1|n1", "2|old", "3|old", "4|old", "5|old"}, true, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.errorsToAllow);
        // Takes away the rows the round before imported but keeps the old ones: n1 left behind
        // would turn record 1 into a further duplicate.
        Execute(QStringLiteral("DELETE FROM \"IMPORT_ROWS\" WHERE \"NAME\" <> 'old'"));
        QFile::remove(LogFile());
        // Written anew in each round under the same name, since the limit is a key of the session
        // and not a parameter of the command line.
        const QString session = WriteSession(QStringLiteral("dup.xif"), xml,
                                             QByteArray("ErrorsToAllow=") + c.errorsToAllow + "\n");
        const TRun run = RunSession(session);
        // Reaching the limit does not turn the run into a failed one: rejected rows give 2 in both
        // cases.
        EXPECT_EQ(run.ExitCode, 2) << run.Stderr.toStdString();
        EXPECT_EQ(ImportedRows(), c.rows);
        EXPECT_TRUE(run.Stderr.contains(QStringLiteral("Write Data Error, at:  Row 2")));
        EXPECT_TRUE(run.Stderr.contains(QStringLiteral("duplicate key")));
        EXPECT_EQ(LogLines().contains(QStringLiteral("Maxinum error count (2) exceeded. ")),
                  c.limitHit);
        EXPECT_EQ(run.Stderr.contains(QStringLiteral("Maxinum error count (2) exceeded. ")),
                  c.limitHit);
        // The bad file takes the source's name, with _bad.txt in place of the extension, and lies
        // in the same folder.
        const QString badFile = Path(QStringLiteral("dup_bad.txt"));
        EXPECT_TRUE(LogLines().contains(QStringLiteral("On record index %1, Please see the Bad File: %2.")
                                            .arg(c.noticeIndex)
                                            .arg(badFile)))
            << LogLines().join(u'\n').toStdString();
        // Its lines end in CR LF. The empty part after the last line break is skipped, so the size
        // is the number of lines.
        const QStringList bad = DecodeText(ReadFileBytes(badFile)).split(QStringLiteral("\r\n"),
                                                                         Qt::SkipEmptyParts);
        // Without a limit the header and records 2 to 5 make 5 lines; with the limit of 2, the
        // header and records 2 to 4 make 4.
        EXPECT_EQ(bad.size(), c.limitHit ? 4 : 5); // the header and each rejected row
        EXPECT_EQ(bad.value(1), QStringLiteral("\"2\",\"n2\""));
    }
}

// A stray letter in an INTEGER column is no hexadecimal number when the column's first value
// was a plain one: its row goes to the bad file instead of arriving as 11.
TEST_F(ImportRigTest, AStrayLetterInANumberColumnGoesToTheBadFile)
{
    // Record 5 comes first and sets the column's manner of reading; read as hexadecimal, the "B"
    // after it would be stored as 11 without an error.
    const QString session = WriteSession(
        QStringLiteral("stray.xif"),
        WriteFile(QStringLiteral("stray.xml"), "<r><rec id=\"5\"><name>n5</name></rec>"
                                               "<rec id=\"B\"><name>nB</name></rec></r>\n"),
        "ErrorsToAllow=0\n");
    const TRun run = RunSession(session);
    EXPECT_EQ(run.ExitCode, 2) << run.Stderr.toStdString();
    EXPECT_EQ(ImportedRows(), QStringList({"5|n5"}));
    const QStringList bad = DecodeText(ReadFileBytes(Path(QStringLiteral("stray_bad.txt"))))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // An assertion and not an expectation, because the index below is out of range on a shorter
    // list.
    ASSERT_EQ(bad.size(), 2); // the header and the row
    EXPECT_EQ(bad[1], QStringLiteral("\"B\",\"nB\""));
}

// A new table's number column takes the later rows of its file too: amounts a double gives back
// exactly (15 significant digits or fewer) make a DOUBLE, whatever their places; longer ones a
// DECIMAL of the widest precision with the sample's places, which takes more digits before the
// point. Only a value with more places than such a DECIMAL keeps goes to the bad file: stored, it
// would be rounded without a word.
struct TProposedNumberCase
{
    // Names the test, with its blanks removed, and stands for the case in the test output.
    const char *name;
    // The type is proposed from sample alone. The file that is imported holds both lists, sample
    // first and later after it.
    QStringList sample, later;
    // The proposed type as the program names it, and the SQL type the table is created with. They
    // describe the same choice, so a case has to change both together.
    const char *proposed, *column;
    // What the later values must become: rows as the table returns them, bad as lines of the bad
    // file. Values of the sample are in neither list.
    QStringList rows, bad;
    // GoogleTest would otherwise print the bytes of the struct for a parameter of this type.
    friend void PrintTo(const TProposedNumberCase &c, std::ostream *os) { *os << c.name; }
};

// Checks the proposed type before the table exists, then creates the NAME column with it, so the
// test body meets a column that such a proposal leads to.
class ImportProposedNumberRigTest : public ImportRigTest,
                                    public testing::WithParamInterface<TProposedNumberCase>
{
protected:
    void SetUp() override
    {
        TTableStruct proposal;
        proposal.SetFieldNames({QStringLiteral("NAME")});
        TSampleRows sample;
        // Each value becomes a row of one field, to match the single field name given above.
        for (const QString &value : GetParam().sample)
            sample.append({value});
        proposal.ReadSourceSampleForFieldTypes(sample);
        // The assertion leaves SetUp before the table is made, and GoogleTest then skips the test
        // body. It comes before the rig is asked for, so the proposal is checked even where the
        // import is skipped.
        ASSERT_EQ(proposal.GetFieldTypeNames().Values(QStringLiteral("NAME")),
                  QLatin1String(GetParam().proposed));
        FNameType = GetParam().column;
        ImportRigTest::SetUp();
    }
};

TEST_P(ImportProposedNumberRigTest, LaterRowsFitTheProposedColumn)
{
    const TProposedNumberCase &c = GetParam();
    // The order fixes the IDs: the sample takes 1 up to its size and the later values follow. In
    // the case of the long amounts, 0.125 is the fourth value and so appears in the bad file with
    // ID 4.
    const QStringList values = c.sample + c.later;
    QByteArray xml = "<r>";
    for (int id = 1; id <= values.size(); ++id)
        xml += "<rec id=\"" + QByteArray::number(id) + "\"><name>" + values[id - 1].toUtf8()
               + "</name></rec>";
    const QString session = WriteSession(
        QStringLiteral("amounts.xif"), WriteFile(QStringLiteral("amounts.xml"), xml + "</r>\n"),
        "ErrorsToAllow=0\n");
    const TRun run = RunSession(session);
    EXPECT_EQ(run.ExitCode, c.bad.isEmpty() ? 0 : 2) << run.Stderr.toStdString();
    // The cast brings the digits as the database holds them: in a column with two places
    // 1234567890123456789012.5 reads back with .50 at its end. The condition on ID leaves out the
    // rows of the sample.
    EXPECT_EQ(Rows(QStringLiteral("SELECT CAST(\"NAME\" AS VARCHAR(40)) FROM \"IMPORT_ROWS\" "
                                  "WHERE \"ID\" > %1 ORDER BY \"ID\"")
                       .arg(c.sample.size())),
              c.rows);
    const QString badFile = Path(QStringLiteral("amounts_bad.txt"));
    // A run without rejected rows leaves no bad file, so its absence counts as an empty list; the
    // mid(1) below is then empty too.
    const QStringList bad = QFileInfo::exists(badFile)
                                ? DecodeText(ReadFileBytes(badFile)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                                : QStringList();
    EXPECT_EQ(bad.mid(1), c.bad); // after the header
}

// In the first case the sample has one decimal place, yet a DOUBLE takes 150.125 with three. In
// the second the values are far apart in size, but each has few digits. In the third a value has
// more than 15 digits: DECIMAL(31,2) leaves 29 digits before the point, enough for the 22 of the
// first later value, while 0.125 needs a third place and is rejected.
INSTANTIATE_TEST_SUITE_P(
    Proposals, ImportProposedNumberRigTest,
    testing::Values(
        TProposedNumberCase{"amounts",
                            {"12", "7.5", "12", "7.5", "12", "7.5", "12", "7.5", "12", "7.5"},
                            {"19.99", "150.125"},
                            "ftFloat",
                            "DOUBLE",
                            {"19.99", "150.125"},
                            {}},
        TProposedNumberCase{"few digits far apart",
                            {"123456789", "0.0000000000000001"},
                            {"0.1234567", "98765.4321"},
                            "ftFloat",
                            "DOUBLE",
                            {"0.1234567", "98765.4321"},
                            {}},
        TProposedNumberCase{"long amounts",
                            {"99999999999999999.99", "-0.05"},
                            {"1234567890123456789012.5", "0.125"},
                            "ftBCD(31,2)",
                            "DECIMAL(31,2)",
                            {"1234567890123456789012.50"},
                            {"\"4\",\"0.125\""}}),
    [](const testing::TestParamInfo<TProposedNumberCase> &info) {
        // A test name may hold letters, digits and underscores but no blanks, so "few digits far
        // apart" becomes "fewdigitsfarapart".
        return QString::fromUtf8(info.param.name).remove(u' ').toStdString();
    });

// A session file names its source relative to its own folder: a batch file or a task started
// in another folder imports the same file, and the rejected rows go beside it.
TEST_F(ImportRigTest, ARelativeSourceIsTheSessionFoldersWhereverTheRunStarts)
{
    // Makes exactly one record a duplicate. Without a rejected row there would be no bad file
    // whose place could be checked.
    Execute(QStringLiteral("INSERT INTO \"IMPORT_ROWS\" VALUES (2, 'old')"));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("sessions/in"))));
    WriteFile(QStringLiteral("sessions/in/rows.xml"), RecordsXml(1, 3));
    // The session lies in sessions and names in/rows.xml, which must be read as
    // sessions/in/rows.xml.
    const QString session =
        WriteSession(QStringLiteral("sessions/rows.xif"), QStringLiteral("in/rows.xml"));
    const TRun run = RunSession(session); // started in the folder above the session's
    EXPECT_EQ(run.ExitCode, 2) << run.Stderr.toStdString();
    EXPECT_EQ(ImportedRows(), QStringList({"1|n1", "2|old", "3|n3"}));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("From File: ")
                                    + Path(QStringLiteral("sessions/in/rows.xml"))));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("sessions/in/rows_bad.txt"))));
    // This is where the file would land if the name were taken relative to the folder the program
    // was started in.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("in/rows_bad.txt"))));
}

// Each case must end with 1, give its reason in both outputs and leave the table empty. Because no
// case writes a row, they can share one table without clearing it.
TEST_F(ImportRigTest, RunsThatCannotImportFailWithTheReason)
{
    const QString good = WriteFile(QStringLiteral("good.xml"), RecordsXml(1, 2));
    const struct
    {
        const char *name;
        // A function, so that a case writes its files when its turn comes; several of the cases
        // need a file of their own before they can name it.
        std::function<QStringList()> arguments;
        const char *reason;
    } cases[] = {
        {"broken XML",
         [&] {
             // The text breaks off inside the second record. The first one is complete, yet the
             // check at the end of the loop expects that it does not stay in the table either.
             const QString xml = WriteFile(QStringLiteral("broken.xml"),
                                           "<?xml version=\"1.0\"?>\n<r><rec id=\"1\"><name>n1</name>"
                                           "</rec><rec id=\"2\"><name>n2");
             return QStringList{QStringLiteral("session=") + WriteSession(QStringLiteral("b.xif"), xml)};
         },
         "stream terminated prematurely"},
        {"record path that matches nothing",
         [&] {
             // Well-formed XML, but its records are called row while the session asks for rec. A
             // path that finds nothing has to be an error, not an import of no records.
             const QString xml = WriteFile(QStringLiteral("rows.xml"),
                                           "<?xml version=\"1.0\"?>\n<r><row id=\"1\"/></r>");
             return QStringList{QStringLiteral("session=") + WriteSession(QStringLiteral("p.xif"), xml)};
         },
         "The record path \"<r>|<rec>\" matches no element \"rec\" below \"r\"."},
        {"missing session",
         [&] {
             // The session is a good one, but the workspace file does not exist. The run must fail
             // and not fall back to the session.
             return QStringList{QStringLiteral("session=") + WriteSession(QStringLiteral("m.xif"), good),
                                QStringLiteral("workspace=") + Path(QStringLiteral("none.txt"))};
         },
         "workspace file: "},
        {"session file of another kind",
         [&] {
             // The content is that of a valid session; just the extension is in capitals, and that
             // is enough for it to be refused, even on a system where the file can be opened.
             return QStringList{QStringLiteral("session=") + WriteSession(QStringLiteral("k.XIF"), good)};
         },
         "invalid session file: "},
        {"no logon",
         [&] {
             // Neither the file nor the command line says where to log on.
             return QStringList{QStringLiteral("session=")
                                + WriteSession(QStringLiteral("n.xif"), good, {}, false)};
         },
         "Can not logon Target DB, no cmd params, no ini values."},
        {"wrong password",
         [&] {
             // The session file holds the right logon, so this also shows that a failed logon from
             // the command line is not made good by the session's.
             QStringList arguments = LogonParams();
             arguments.last() = QStringLiteral("db2_password=wrong");
             arguments.append(QStringLiteral("session=") + WriteSession(QStringLiteral("w.xif"), good));
             return arguments;
         },
         "Can not via cmd login database "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise the reason logged by an earlier case would still be there to be found.
        QFile::remove(LogFile());
        QStringList arguments = c.arguments();
        arguments.append(QStringLiteral("logfile=") + LogFile());
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, 1);
        // The reason reaches stderr and the log alike.
        EXPECT_TRUE(run.Stderr.contains(QString::fromUtf8(c.reason))) << run.Stderr.toStdString();
        EXPECT_TRUE(LogLines().join(u'\n').contains(QString::fromUtf8(c.reason)));
        EXPECT_TRUE(ImportedRows().isEmpty());
    }
}

// One session of a workspace that fails does not keep the others from running.
TEST_P(ImportRowsRigTest, AWorkspaceRunsEverySession)
{
    // The first and the third session bring different IDs, so the rows in the table tell which of
    // the sessions ran.
    const QString first = WriteSession(QStringLiteral("s1.xif"),
                                       WriteFile(QStringLiteral("a.xml"), RecordsXml(1, 2)));
    const QString broken = WriteSession(QStringLiteral("s2.xif"),
                                        WriteFile(QStringLiteral("b.xml"), "<r><rec id=\"3\">"));
    const QString third = WriteSession(QStringLiteral("s3.xif"),
                                       WriteFile(QStringLiteral("c.xml"), RecordsXml(5, 6)));
    // A workspace is a text file with the path of one session on each line.
    const QString workspace = WriteFile(QStringLiteral("all.txt"),
                                        (first + u'\n' + broken + u'\n' + third + u'\n').toUtf8());
    // The session parameter names one that the workspace holds already. It must not run a second
    // time: the two ends counted below leave no room for another run.
    const TRun run = Run({QStringLiteral("workspace=") + workspace,
                          QStringLiteral("session=") + first, QStringLiteral("logfile=") + LogFile()});
    // One failed session decides the exit code, although the other two imported their rows.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(ImportedRows(), QStringList({"1|n1", "2|n2", "5|n5", "6|n6"}));
    const QStringList lines = LogLines();
    // A session that fails does not write this line, so three sessions with one broken file give
    // two.
    EXPECT_EQ(lines.count(QStringLiteral("End Convert")), 2);
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("[error]\tstream terminated prematurely")));
}

// Without logon parameters each session of a workspace logs on as its own file says: none runs
// into a database it does not name, and a workspace needs no "session" parameter. That one's
// logon serves only the sessions that name none.
TEST_F(ImportRigTest, EachSessionOfAWorkspaceLogsOnWithItsOwnLogon)
{
    const QString own = WriteSession(QStringLiteral("own.xif"),
                                     WriteFile(QStringLiteral("a.xml"), RecordsXml(1, 2)));
    // The line breaks on both sides of the key make the replacement fit the whole Database line
    // and nothing else. The new name is one the rig is not expected to have.
    QByteArray elsewhere = LogonSection();
    elsewhere.replace("\nDatabase=" + FRig.Database.toUtf8() + "\n",
                      "\nDatabase=" + FRig.Database.toUtf8() + "_elsewhere\n");
    // The changed section goes in as the further keys and the usual one is left out, so the file
    // holds a single logon.
    const QString other = WriteSession(QStringLiteral("other.xif"),
                                       WriteFile(QStringLiteral("b.xml"), RecordsXml(3, 4)),
                                       elsewhere, false);
    const QString none = WriteSession(QStringLiteral("none.xif"),
                                      WriteFile(QStringLiteral("c.xml"), RecordsXml(5, 6)), {},
                                      false);
    const QString workspace = WriteFile(QStringLiteral("all.txt"),
                                        (own + u'\n' + other + u'\n' + none + u'\n').toUtf8());

    // No session parameter here: own.xif imports 1 and 2 with its own logon, other.xif fails at
    // its database, and none.xif has nothing to log on with.
    TRun run = Run({QStringLiteral("workspace=") + workspace, QStringLiteral("logfile=") + LogFile()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(ImportedRows(), QStringList({"1|n1", "2|n2"}));
    EXPECT_TRUE(run.Stderr.contains(QStringLiteral("Can not via ini login database ")
                                    + FRig.Database + QStringLiteral("_elsewhere")))
        << run.Stderr.toStdString();
    EXPECT_TRUE(run.Stderr.contains(
        QStringLiteral("Can not logon Target DB, no cmd params, no ini values.")));
    // Both sessions are named in the log as not run, which tells a failed logon from a failed
    // import.
    for (const QString &session : {other, none})
        EXPECT_TRUE(LogLines().contains(QStringLiteral("[error]\tsession file: ") + session
                                        + QStringLiteral(" not run: its logon failed.")));

    // The second run imports records 1 and 2 again, and they would be refused as duplicates of
    // those from the first.
    Execute(QStringLiteral("DELETE FROM \"IMPORT_ROWS\""));
    // With this parameter none.xif borrows the logon of own.xif and imports 5 and 6. The session
    // that names another database still tries that one and fails, so records 3 and 4 stay out.
    run = Run({QStringLiteral("workspace=") + workspace, QStringLiteral("session=") + own,
               QStringLiteral("logfile=") + LogFile()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(ImportedRows(), QStringList({"1|n1", "2|n2", "5|n5", "6|n6"}));
    EXPECT_TRUE(run.Stderr.contains(QStringLiteral("Can not via ini login database ")
                                    + FRig.Database + QStringLiteral("_elsewhere")));
}

TEST_F(ImportRigTest, AnSqlScriptRunsOnTheTargetDatabase)
{
    // Two statements in one file, each ended by a semicolon: both rows must be there, not just the
    // first.
    const QString script = WriteFile(
        QStringLiteral("fill.sql"),
        "INSERT INTO \"IMPORT_ROWS\" VALUES (7, 'seven');\nINSERT INTO \"IMPORT_ROWS\" VALUES (8, 'eight');\n");
    // No session takes part, so the logon has to come from the command line.
    TRun run = Run(LogonParams() << QStringLiteral("sql=") + script
                                 << QStringLiteral("logfile=") + LogFile());
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
    EXPECT_EQ(ImportedRows(), QStringList({"7|seven", "8|eight"}));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("[info]\tend execute sql.")));

    // This product has no source database.
    run = Run(LogonParams() << QStringLiteral("source_sql=") + script
                            << QStringLiteral("logfile=") + LogFile());
    // The same script under the other parameter is refused as a mistake in the parameters, not
    // passed over in silence.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Stderr.contains(
        QStringLiteral("can not execute sql file, check your parameter sql/source_sql/dest_sql.")));
}

// The connection dies at the 1200th row: the rows committed before stay, the item fails at once
// (no row after it is tried, none goes to the bad file), only the committed rows are counted,
// and the exit code says so.
TEST_P(ImportRowsRigTest, ADatabaseThatGoesAwayFailsTheItem)
{
    // The trigger function ends its own server process when row 1200 comes in, so the connection
    // breaks in the middle of the import and at the same row in each run. OR REPLACE copes with a
    // function left behind by a run that was broken off.
    Execute(QStringLiteral(
        "CREATE OR REPLACE FUNCTION import_rows_vanish() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN IF NEW.\"ID\" = 1200 THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
        "END IF; RETURN NEW; END $$"));
    Execute(QStringLiteral("CREATE TRIGGER import_rows_vanish BEFORE INSERT ON \"IMPORT_ROWS\" "
                           "FOR EACH ROW EXECUTE FUNCTION import_rows_vanish()"));
    // There are 300 more records after the break. With no error limit, nothing but the lost
    // connection can stop the item.
    const QString session = WriteSession(QStringLiteral("gone.xif"),
                                         WriteFile(QStringLiteral("gone.xml"), RecordsXml(1, 1500)),
                                         "ErrorsToAllow=0\n");
    const TRun run = RunSession(session);
    EXPECT_EQ(run.ExitCode, 1) << run.Stderr.toStdString();
    // The rows are committed by the thousand: 1 to 1000 are kept, and 1001 to 1199, written but
    // not yet committed, are undone by the server when the connection ends.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), MAX(\"ID\") FROM \"IMPORT_ROWS\"")),
              QStringList({"1000|1000"}));
    const QStringList lines = LogLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Convert Failed")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Total Convert Records: 1000")))
        << lines.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("gone_bad.txt"))));
    // Exactly once: the loss is reported for the item, not again for each record that could no
    // longer be written.
    EXPECT_EQ(run.Stderr.count(QStringLiteral("The connection to the database was lost: 1000 "
                                              "rows were committed")),
              1)
        << run.Stderr.right(600).toStdString();
    // A bound on the whole output, which a message for each of the remaining records would exceed.
    EXPECT_LT(run.Stderr.size(), 4000);
    // The trigger depends on the function, and CASCADE removes it along. The table itself is left
    // to TearDown.
    Execute(QStringLiteral("DROP FUNCTION import_rows_vanish() CASCADE"));
}

// One row the database refuses among many costs only that row: the transaction the others
// were written in goes on, and its commit keeps them.
TEST_P(ImportRowsRigTest, ARefusedRowAmongManyKeepsTheOthers)
{
    // ID 250 lies in the middle of the file, so there are rows on both sides of the refused one
    // that could be lost with it.
    Execute(QStringLiteral("INSERT INTO \"IMPORT_ROWS\" VALUES (250, 'old')"));
    const QString session = WriteSession(QStringLiteral("many.xif"),
                                         WriteFile(QStringLiteral("many.xml"), RecordsXml(1, 500)),
                                         "ErrorsToAllow=0\n");
    const TRun run = RunSession(session);
    EXPECT_EQ(run.ExitCode, 2) << run.Stderr.right(600).toStdString();
    // The 499 imported rows and the old one make 500, and exactly one row still has the old name.
    // PostgreSQL refuses further work in a transaction after an error unless it is taken back to a
    // savepoint, so a count far below 500 would point there.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), COUNT(*) FILTER (WHERE \"NAME\" = 'old') "
                                  "FROM \"IMPORT_ROWS\"")),
              QStringList({"500|1"}));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("Total Convert Records: 499")))
        << LogLines().join(u'\n').toStdString();
}

// Without UseUnicode, texts of every length the buffers treat apart arrive as the file holds
// them, in a VARCHAR and in a VARCHAR long enough to go as a memo; an empty text after long
// ones stays the empty text.
TEST_F(ImportRigTest, TextsArriveExactWithoutUnicode)
{
    // This table belongs to the test and not to the fixture, so the test creates and drops it; the
    // drop at the start clears what a broken run left.
    Execute(QStringLiteral("DROP TABLE IF EXISTS \"IMPORT_TEXTS\""));
    Execute(QStringLiteral("CREATE TABLE \"IMPORT_TEXTS\" (\"ID\" INTEGER, \"SHORT\" "
                           "VARCHAR(300), \"LONG\" VARCHAR(20000))"));
    const QStringList texts = SampleTexts();
    // A text too long for the SHORT column goes in as an empty one there, while LONG still takes
    // it in full. The expected values below use the same function, so both sides agree on which
    // texts those are.
    const auto shortText = [&](int id) { return texts[id].size() <= 300 ? texts[id] : QString(); };
    // The position in the list becomes the ID. The texts are put into attributes as they are, so
    // the samples must not hold a double quote, an ampersand or a less-than sign.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n";
    for (int id = 0; id < texts.size(); ++id)
        xml += "<rec id=\"" + QByteArray::number(id) + "\" short=\""
               + shortText(id).toUtf8() + "\" long=\""
               + texts[id].toUtf8() + "\"/>\n";
    QByteArray logon = LogonSection();
    // Turns off the one setting this test is about and keeps the rest of the rig's logon.
    logon.replace("UseUnicode=1", "UseUnicode=0");
    const QString session = WriteFile(
        QStringLiteral("texts.xif"),
        "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\nSourceFile="
            + WriteFile(QStringLiteral("texts.xml"), xml + "</r>\n").toUtf8()
            + "\nDataItem=<r>|<rec>\nDestSchema=\nDestTable=IMPORT_TEXTS\nLoadType=0\n"
              "DestFields=ID*INTEGER**|SHORT*VARCHAR(300)**|LONG*VARCHAR(20000)**\n"
              "ErrorsToAllow=0\n"
            + logon);
    const TRun run = RunSession(session);
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr.left(2000).toStdString();
    // Length and MD5 stand for each text, so a failure prints short lines and not texts of
    // thousands of characters.
    QStringList expected;
    for (int id = 0; id < texts.size(); ++id)
        expected << QStringLiteral("%1|%2|%3")
                        .arg(id)
                        .arg(LengthAndMd5(shortText(id)))
                        .arg(LengthAndMd5(texts[id]));
    // The server builds the same "length md5" text from what it stored. Joining with a NULL gives
    // NULL in SQL, so an empty text stored as NULL would show as a difference.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT \"ID\", length(\"SHORT\") || ' ' || md5(\"SHORT\"), "
                  "length(\"LONG\") || ' ' || md5(\"LONG\") FROM \"IMPORT_TEXTS\" ORDER BY 1")),
              expected);
    Execute(QStringLiteral("DROP TABLE IF EXISTS \"IMPORT_TEXTS\""));
}

// An Upsert of DECIMAL and DOUBLE columns: the decimals exact beyond 15 digits, the doubles as
// doubles; a second run updates the rows the first inserted.
TEST_F(ImportRigTest, UpsertWritesDecimalsExactAndDoubles)
{
    Execute(QStringLiteral("DROP TABLE IF EXISTS \"IMPORT_NUMBERS\""));
    Execute(QStringLiteral("CREATE TABLE \"IMPORT_NUMBERS\" (\"ID\" INTEGER PRIMARY KEY, "
                           "\"AMOUNT\" DECIMAL(20,2), \"RATE\" DOUBLE)"));
    // Row 2 exists with other values, so the first run has to insert rows 1 and 3 and update row 2
    // in one pass.
    Execute(QStringLiteral("INSERT INTO \"IMPORT_NUMBERS\" VALUES (2, 1, 1)"));
    // 1234567890123456.78 has 18 digits, more than a double reliably keeps, and the amount of
    // record 3 fills DECIMAL(20,2) to its last digit. A detour over a double would change both.
    const QString xml = WriteFile(
        QStringLiteral("numbers.xml"),
        "<r><rec id=\"1\" amount=\"1234567890123456.78\" rate=\"0.1\"/>"
        "<rec id=\"2\" amount=\"-0.05\" rate=\"1e300\"/>"
        "<rec id=\"3\" amount=\"999999999999999999.99\" rate=\"-2.5\"/></r>\n");
    // LoadType 3 is the Upsert, and UpdateKey names the column by which an existing row is found.
    const QString session = WriteFile(
        QStringLiteral("numbers.xif"),
        "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\nSourceFile="
            + xml.toUtf8()
            + "\nDataItem=<r>|<rec>\nDestSchema=\nDestTable=IMPORT_NUMBERS\nLoadType=3\n"
              "UpdateKey=ID\nDestFields=ID*INTEGER**|AMOUNT*DECIMAL(20,2)**|RATE*DOUBLE**\n"
              "ErrorsToAllow=0\n"
            + LogonSection());
    // In the second round all three IDs are in the table. A plain insert would be refused by the
    // primary key, while an Upsert must end with 0 and the same rows.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const TRun run = RunSession(session);
        EXPECT_EQ(run.ExitCode, 0) << run.Stderr.left(2000).toStdString();
        // The server compares RATE with the two numbers itself, so the stored double has to be
        // equal to them and not just look alike when printed. The results come back as 1 and 0:
        // row 1 equals 0.1 and not 1e300.
        EXPECT_EQ(Rows(QStringLiteral("SELECT \"ID\", \"AMOUNT\", \"RATE\" = 0.1, "
                                      "\"RATE\" = 1e300, \"RATE\" FROM \"IMPORT_NUMBERS\" "
                                      "ORDER BY 1")),
                  QStringList({"1|1234567890123456.78|1|0|0.1", "2|-0.05|0|1|1e+300",
                               "3|999999999999999999.99|0|0|-2.5"}));
    }
    Execute(QStringLiteral("DROP TABLE IF EXISTS \"IMPORT_NUMBERS\""));
}

// Columns whose names hold "=", a blank or double quotes, among them one named "Q" with its
// quotes beside one named Q: an Upsert gives each column its own value, the date format of the
// column "A=B" reads its dates and the NULL-if text of the column "Q" with quotes its NULL.
TEST_F(ImportRigTest, ColumnsNamedWithEqualsSignsAndQuotesTakeTheirOwnValues)
{
    const QString table = QStringLiteral("IMPORT_ODD_NAMES");
    Execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table));
    // Inside a quoted SQL name a double quote is written twice: three quotes, Q and three quotes
    // name the column "Q" with its quotes, and "C""D" names C"D.
    Execute(QStringLiteral("CREATE TABLE \"%1\" (\"ID\" INTEGER PRIMARY KEY, \"A=B\" TIMESTAMP, "
                           "\"\"\"Q\"\"\" VARCHAR(20), \"Q\" VARCHAR(20), \"C\"\"D\" VARCHAR(20), "
                           "\"A B\" VARCHAR(20))")
                .arg(table));
    // Runs however the test body is left, also by a failed assertion. FConnection is a member of
    // the fixture and still open at that point.
    const auto drop = qScopeGuard(
        [&] { Execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table)); });
    // Makes record 2 an update and leaves record 1 an insert, so both statements have to quote the
    // odd names correctly.
    Execute(QStringLiteral("INSERT INTO \"%1\" (\"ID\", \"Q\") VALUES (2, 'old')").arg(table));
    // The two records give each column a value of its own, so a value that lands in the wrong
    // column shows.
    const QString xml = WriteFile(
        QStringLiteral("odd.xml"),
        "<r><rec id=\"1\" stamp=\"05.03.2024 07:08\" q=\"none\" plain=\"p1\" cd=\"c1\" ab=\"b1\"/>"
        "<rec id=\"2\" stamp=\"06.03.2024 08:09\" q=\"q2\" plain=\"p2\" cd=\"c2\" ab=\"b2\"/></r>\n");
    // The selected names and the entries of DestFields belong together by position: stamp fills
    // A=B, q the column with quotes in its name, and plain the one named Q. In DestFields the
    // names stand as they are, without the doubling SQL needs. The text none belongs to the quoted
    // column alone.
    const QString session = WriteFile(
        QStringLiteral("odd.xif"),
        "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\nSourceFile="
            + xml.toUtf8()
            + "\nDataItem=<r>|<rec>\nSelectedColumnNames=id|stamp|q|plain|cd|ab\nDestSchema=\n"
              "DestTable=" + table.toUtf8()
            + "\nLoadType=3\nUpdateKey=ID\nDestFields=ID*INTEGER**|A=B*TIMESTAMP*dd.mm.yyyy hh24:mi*|"
              "\"Q\"*VARCHAR(20)**none|Q*VARCHAR(20)**|C\"D*VARCHAR(20)**|A B*VARCHAR(20)**\n"
              "ErrorsToAllow=0\n"
            + LogonSection());
    const TRun run = RunSession(session);
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr.left(2000).toStdString();
    // The q of record 1 is the NULL-if text, so its column is NULL and shows as "-"; the q2 of
    // record 2 is an ordinary text and stays.
    EXPECT_EQ(Rows(QStringLiteral("SELECT \"ID\", CAST(\"A=B\" AS VARCHAR(30)), "
                                  "COALESCE(\"\"\"Q\"\"\", '-'), \"Q\", \"C\"\"D\", \"A B\" "
                                  "FROM \"%1\" ORDER BY 1")
                       .arg(table)),
              QStringList({"1|2024-03-05 07:08:00|-|p1|c1|b1", "2|2024-03-06 08:09:00|q2|p2|c2|b2"}));
}

// An Update changes the rows whose key it finds; the records whose key matches no row change
// nothing, and the log and stderr say how many there were.
TEST_F(ImportRigTest, AnUpdateCountsTheRecordsThatMatchedNoRow)
{
    // Of the records 1 to 5, numbers 2 and 4 find a row, while 1, 3 and 5 find none and make up
    // the three in the warning.
    Execute(QStringLiteral("INSERT INTO \"IMPORT_ROWS\" VALUES (2, 'old'), (4, 'old')"));
    // LoadType 2 is the Update: it finds rows by UpdateKey and does not insert the others.
    const QString session = WriteFile(
        QStringLiteral("update.xif"),
        "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\nSourceFile="
            + WriteFile(QStringLiteral("update.xml"), RecordsXml(1, 5)).toUtf8()
            + "\nDataItem=<r>|<rec>\nDestSchema=\nDestTable=IMPORT_ROWS\nLoadType=2\n"
              "UpdateKey=ID\nDestFields=ID*INTEGER**|NAME*VARCHAR(40)**\n"
            + LogonSection());
    const TRun run = RunSession(session);
    // A record without a matching row is not a rejected one: the run still ends with 0.
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
    EXPECT_EQ(ImportedRows(), QStringList({"2|n2", "4|n4"}));
    const QString warning =
        QStringLiteral("3 records matched no row of the table and updated nothing.");
    const QStringList lines = LogLines();
    // All five records count as processed, the unmatched ones too. A missing line gives -1, which
    // the assertion below catches before the line after it is looked up.
    const qsizetype summary = lines.indexOf(QStringLiteral("5 records    Elapsed: 00:00:00"));
    ASSERT_GE(summary, 0) << lines.join(u'\n').toStdString();
    // The warning has to follow directly on the summary of the item it belongs to.
    EXPECT_EQ(lines.value(summary + 1), warning);
    EXPECT_TRUE(run.Stderr.contains(warning)) << run.Stderr.toStdString();
}

// The files of a folder share one writer: each file's log counts its own records that matched
// no row, not those of the files before it.
TEST_F(ImportRigTest, EachFileOfAFolderUpdateCountsItsOwnUnmatchedRecords)
{
    // The first file misses with records 1 and 3, the second with record 5. A count carried on
    // from file to file would give 3 for the second and not 1.
    Execute(QStringLiteral("INSERT INTO \"IMPORT_ROWS\" VALUES (2, 'old'), (4, 'old')"));
    const QString folder = Path(QStringLiteral("updates"));
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(QStringLiteral("updates/a.xml"), RecordsXml(1, 3));
    WriteFile(QStringLiteral("updates/b.xml"), RecordsXml(4, 5));
    // A session over a folder has the extension xin and names a DataFolder and a Filter where the
    // others name a SourceFile.
    const QString session = WriteFile(
        QStringLiteral("updates.xin"),
        "[Load]\nConvertType=XmlSetToTable\nSourceType=XmlSet\nDestType=Table\nDataFolder="
            + folder.toUtf8()
            + "\nFilter=*.xml\nDataItem=<r>|<rec>\nDestSchema=\nDestTable=IMPORT_ROWS\n"
              "LoadType=2\nUpdateKey=ID\nDestFields=ID*INTEGER**|NAME*VARCHAR(40)**\n"
            + LogonSection());
    const TRun run = RunSession(session);
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
    EXPECT_EQ(ImportedRows(), QStringList({"2|n2", "4|n4"}));
    // Filtering keeps the order of the log, so the comparison also expects a.xml to be imported
    // before b.xml.
    const QStringList warnings = LogLines().filter(QStringLiteral("matched no row"));
    EXPECT_EQ(warnings,
              QStringList({QStringLiteral("2 records matched no row of the table and updated nothing."),
                           QStringLiteral("1 records matched no row of the table and updated nothing.")}))
        << LogLines().join(u'\n').toStdString();
}

// The files of a folder share a layout with an optional element: a file without it imports
// every row with that column NULL and says so in the log, and the other files, one of them
// with the element only beyond the records the columns are sampled from, import theirs.
TEST_F(ImportRigTest, AFolderWhoseFilesLackAnOptionalElementImportsEveryFile)
{
    const QString table = QStringLiteral("OPTIONAL_ELEMENT_ROWS");
    Execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table));
    Execute(QStringLiteral("CREATE TABLE \"%1\" (\"ID\" INTEGER PRIMARY KEY, \"NAME\" "
                           "VARCHAR(40), \"SCORE\" INTEGER)")
                .arg(table));
    // Placed after the table is made, so that the later assertions cannot leave it behind.
    const auto drop = qScopeGuard(
        [&] { Execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table)); });
    // Records first to last, those listed in scored carrying <extra><score>.
    const auto records = [](int first, int last, const QList<int> &scored) {
        // The score is the id with a 0 after it, that is ten times the id: record 16 carries 160.
        QByteArray xml = "<?xml version=\"1.0\"?>\n<r>\n";
        for (int i = first; i <= last; ++i) {
            const QByteArray id = QByteArray::number(i);
            xml += "<rec id=\"" + id + "\"><name>n" + id + "</name>"
                   + (scored.contains(i) ? "<extra><score>" + id + "0</score></extra>" : "")
                   + "</rec>\n";
        }
        return xml + "</r>\n";
    };
    const QString folder = Path(QStringLiteral("set"));
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(QStringLiteral("set/a.xml"), records(1, 2, {1, 2}));
    // The path is kept because the warning must name this file.
    const QString without = WriteFile(QStringLiteral("set/b.xml"), records(3, 4, {}));
    // Twelve records, of which the last alone has the element, so reading the first ones does not
    // reveal it.
    WriteFile(QStringLiteral("set/c.xml"), records(5, 16, {16}));
    // The nested element is selected as extra.score, its path below the record, and Sublevel=2
    // takes in that second level.
    const QString session = WriteFile(
        QStringLiteral("set.xin"),
        "[Load]\nConvertType=XmlSetToTable\nSourceType=XmlSet\nDestType=Table\nDataFolder="
            + folder.toUtf8()
            + "\nFilter=*.xml\nDataItem=<r>|<rec>\nSublevel=2\nColumns=1|2|3\n"
              "SelectedColumnNames=id|name|extra.score\nMapColumns=1\nDestSchema=\nDestTable="
            + table.toUtf8()
            + "\nLoadType=0\nDestFields=ID*INTEGER**|NAME*VARCHAR(40)**|SCORE*INTEGER**\n"
              "ErrorsToAllow=0\n"
            + LogonSection());
    const TRun run = RunSession(session);
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
    // Records 1, 2 and 16 bring 10, 20 and 160, the others NULL. Both places of %1 take the id at
    // once, which leaves %2 for the score.
    QStringList expected;
    for (int id = 1; id <= 16; ++id)
        expected.append(QStringLiteral("%1|n%1|%2").arg(id).arg(
            id <= 2 || id == 16 ? QString::number(id * 10) : QStringLiteral("<null>")));
    EXPECT_EQ(Rows(QStringLiteral("SELECT \"ID\", \"NAME\", \"SCORE\" FROM \"%1\" ORDER BY 1")
                       .arg(table)),
              expected);
    const QString warning = QStringLiteral("Warning: no record of \"%1\" has the selected column "
                                           "\"extra.score\"; it is imported empty.")
                                .arg(without);
    const QStringList lines = LogLines();
    EXPECT_TRUE(lines.contains(warning)) << lines.join(u'\n').toStdString();
    // One warning in the whole log: c.xml has the element in one of its records, so it must not be
    // reported although eleven others lack it.
    EXPECT_EQ(lines.filter(QStringLiteral("has the selected column")).size(), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("Total Convert Records: 16")))
        << lines.join(u'\n').toStdString();
}

// An element with attributes and a text of its own: a session that names the element beside
// its attributes imports the text.
TEST_F(ImportRigTest, AnElementsTextBesideItsAttributesImportsUnderItsName)
{
    const QString table = QStringLiteral("ENTRY_TEXT_ROWS");
    Execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table));
    Execute(QStringLiteral("CREATE TABLE \"%1\" (\"CODE\" VARCHAR(10), \"KIND\" VARCHAR(10), "
                           "\"ENTRY\" VARCHAR(40))")
                .arg(table));
    const auto drop = qScopeGuard(
        [&] { Execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table)); });
    // The third entry has attributes but no text; the expected row shows that its ENTRY arrives as
    // an empty text and not as NULL.
    const QString xml = WriteFile(QStringLiteral("entries.xml"),
                                  "<?xml version=\"1.0\"?>\n<entries>\n"
                                  "<entry code=\"a\" kind=\"b\">first text</entry>\n"
                                  "<entry code=\"c\" kind=\"d\">second text</entry>\n"
                                  "<entry code=\"e\" kind=\"f\"/>\n</entries>\n");
    // The third selected name, entry, is that of the record element itself and stands for its
    // text; code and kind are its attributes.
    const QString session = WriteFile(
        QStringLiteral("entries.xif"),
        "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\nSourceFile="
            + xml.toUtf8()
            + "\nDataItem=<entries>|<entry>\nSelectedColumnNames=code|kind|entry\n"
              "DestSchema=\nDestTable=" + table.toUtf8()
            + "\nLoadType=0\nDestFields=CODE*VARCHAR(10)**|KIND*VARCHAR(10)**|"
              "ENTRY*VARCHAR(40)**\nErrorsToAllow=0\n"
            + LogonSection());
    const TRun run = RunSession(session);
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
    EXPECT_TRUE(run.Stderr.isEmpty()) << run.Stderr.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT \"CODE\", \"KIND\", \"ENTRY\" FROM \"%1\" "
                                  "ORDER BY 1")
                       .arg(table)),
              QStringList({"a|b|first text", "c|d|second text", "e|f|"}));
}

// Values of XML files that Debian ships, compared with what Qt's own XML reader finds in them.
TEST_F(ImportRigTest, RealFilesImportWhatAnIndependentReaderFinds)
{
    const struct
    {
        // The element is the last step of dataItem without its brackets, in the form the Qt reader
        // compares names with.
        const char *file, *dataItem, *element;
        QStringList attributes;
    } files[] = {
        {"/usr/share/xml/iso-codes/iso_3166-1.xml", "<iso_3166_entries>|<iso_3166_entry>",
         "iso_3166_entry", {"alpha_2_code", "alpha_3_code", "name", "official_name"}},
        {"/usr/share/gdb/syscalls/amd64-linux.xml", "<syscalls_info>|<syscall>", "syscall",
         {"name", "number", "groups", "number"}},
    };
    // Counts the files that were really read, so that a system without them shows as skipped and
    // not as passed.
    int compared = 0;
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        QFile file(QString::fromUtf8(f.file));
        // A file that is not installed is passed over, and the other one can still be compared.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList expected;
        QXmlStreamReader xml(&file);
        int key = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement
                && xml.name() == QLatin1String(f.element)) {
                // The number of the element, from 1, stands for the SEQ the database will give its
                // row.
                QStringList values{QString::number(++key)};
                // The table has three columns for values, so the first three attributes are taken.
                // One that an element lacks reads as an empty string.
                for (const QString &attribute : f.attributes.mid(0, 3))
                    values.append(xml.attributes().value(attribute).toString());
                expected.append(values.join(u'|'));
            }
        }
        // If the Qt reader fails, the list it built is incomplete and cannot serve as a measure.
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        Execute(QStringLiteral("DROP TABLE IF EXISTS \"REAL_ROWS\""));
        // The session does not fill SEQ: the database numbers the rows in the order they arrive.
        // Creating the table anew for each file starts the numbers at 1 again, and a row lost or
        // out of order shifts the comparison.
        Execute(QStringLiteral("CREATE TABLE \"REAL_ROWS\" (\"SEQ\" SERIAL, \"A\" VARCHAR(200), "
                               "\"B\" VARCHAR(200), \"C\" VARCHAR(300))"));
        const QByteArray names = f.attributes.mid(0, 3).join(u'|').toUtf8();
        // The source is an absolute path outside the test's folder, and the selected names are the
        // same three attributes the Qt reader collected.
        const QString session = WriteFile(
            QStringLiteral("real.xif"),
            "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\nSourceFile="
                + QByteArray(f.file) + "\nDataItem=" + f.dataItem + "\nColumns=1|2|3\n"
                "SelectedColumnNames=" + names + "\nDestSchema=\nDestTable=REAL_ROWS\nLoadType=0\n"
                "DestFields=A*VARCHAR(200)**|B*VARCHAR(200)**|C*VARCHAR(300)**\n"
                "ErrorsToAllow=0\n" + LogonSection());
        const TRun run = Run({QStringLiteral("session=") + session});
        EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
        // COALESCE turns NULL into an empty text, because the expected list does not tell a
        // missing attribute from an empty one.
        QStringList rows = Rows(QStringLiteral(
            "SELECT \"SEQ\", COALESCE(\"A\", ''), COALESCE(\"B\", ''), COALESCE(\"C\", '') "
            "FROM \"REAL_ROWS\" ORDER BY \"SEQ\""));
        // Compared on its own first, so that a missing or extra row is reported as a plain pair of
        // numbers.
        EXPECT_EQ(rows.size(), expected.size());
        EXPECT_EQ(rows, expected);
        ++compared;
    }
    Execute(QStringLiteral("DROP TABLE IF EXISTS \"REAL_ROWS\""));
    // Comes after the table is dropped, since the skip leaves the test at once.
    if (compared == 0)
        GTEST_SKIP() << "none of the XML files is installed";
}

} // namespace
