// The command line on files as they come from outside, against the database rig: a broken
// file is refused whole with its reason, values reach the table as the file has them, and a
// value its column cannot hold rejects its row. Skips without the rig's environment.
#include "CliTestSupport.h"

#include "core/db/logon/UPasswordCipher.h"
#include "platform/UFileIO.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// The table's columns with the type of TXT, and the session's mapping of the record's
// attributes onto them.
QString TableColumns(const QByteArray &textType)
{
    return QStringLiteral("\"ID\" INTEGER, \"TXT\" %1, \"SMALL\" SMALLINT, \"BIG\" BIGINT, "
                          "\"AMOUNT\" DECIMAL(31,2)")
        .arg(QLatin1String(textType));
}
QByteArray SessionColumns(const QByteArray &textType)
{
    return "Columns=1|2|3|4|5\nSelectedColumnNames=id|txt|small|big|amount\n"
           "DestFields=ID*INTEGER**|TXT*" + textType + "**|SMALL*SMALLINT**|BIG*BIGINT**|"
           "AMOUNT*DECIMAL(31,2)**\n";
}

struct TRun
{
    int ExitCode = -1;
    QString Stderr;
};

class ImportHostileRigTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!RigLogon(FRig))
            GTEST_SKIP() << RigAbsent;
        FConnection =
            NewConnection(FRig.Database, FRig.Server, FRig.Port, FRig.User, FRig.Password);
        FConnection->Connect(QString());
        FConnection->ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS \"HOSTILE_ROWS\""));
        FConnection->ExecuteSQL(
            QStringLiteral("CREATE TABLE \"HOSTILE_ROWS\" (%1)").arg(TableColumns(FTextType)));
    }
    void TearDown() override
    {
        if (FConnection)
            FConnection->ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS \"HOSTILE_ROWS\""));
    }

    QString Path(const QString &name) const { return FDir.filePath(name); }
    // Imports the XML text through a saved session, as a scheduled task does.
    TRun Import(const QByteArray &xml)
    {
        const QString xmlFile = Path(QStringLiteral("in.xml"));
        WriteFileAtomic(xmlFile, xml);
        const QByteArray session =
            "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\nSourceFile="
            + xmlFile.toUtf8() + "\nDataItem=<r>|<rec>\nDestSchema=\nDestTable=HOSTILE_ROWS\n"
            "LoadType=0\n" + SessionColumns(FTextType)
            + "[TargetDB]\nDBType=DB2\nProtocol=TCPIP\nHostname=" + FRig.Server.toUtf8()
            + "\nPort=" + QByteArray::number(FRig.Port) + "\nDatabase=" + FRig.Database.toUtf8()
            + "\nUsername=" + FRig.User.toUtf8()
            + "\nUseUnicode=1\nSavePassword=1\nPasswordEncrypted=1\nPassword="
            + EncryptPassword(FRig.Password).toUtf8() + "\n";
        const QString sessionFile = Path(QStringLiteral("in.xif"));
        WriteFileAtomic(sessionFile, session);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("home/data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("home/config")));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(FDir.path());
        process.start(QStringLiteral(TOLVANE2_EXECUTABLE),
                      {QStringLiteral("session=") + sessionFile,
                       QStringLiteral("logfile=") + Path(QStringLiteral("run.log"))});
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }
    // The imported rows in the order of their ID, columns joined by "|".
    QStringList Rows()
    {
        auto recordSet = OpenAsText(*FConnection,
                                    QStringLiteral("SELECT \"ID\", \"TXT\", \"SMALL\", \"BIG\", "
                                                   "\"AMOUNT\" FROM \"HOSTILE_ROWS\" ORDER BY 1"));
        recordSet->FetchAllRows();
        QStringList rows;
        for (int r = 0; r < recordSet->GetRecordCount(); ++r) {
            QStringList fields;
            for (int f = 0; f < 5; ++f)
                fields.append(FieldText(*recordSet, r, f));
            rows.append(fields.join(u'|'));
        }
        return rows;
    }

    // The type of the TXT column.
    QByteArray FTextType = "VARCHAR(100)";
    TRigLogon FRig;
    QTemporaryDir FDir;
    std::unique_ptr<TDB2Connection> FConnection;
};

// The same imports with a TXT column short enough to go in a buffer, and with one long enough
// that its values go in pieces while the statement runs.
class ImportHostileValuesRigTest : public ImportHostileRigTest,
                                   public testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        FTextType = GetParam();
        ImportHostileRigTest::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(TextColumns, ImportHostileValuesRigTest,
                         testing::Values("VARCHAR(100)", "VARCHAR(1000)"));

// Two good records, then what breaks the file: not one of the records may be imported.
TEST_F(ImportHostileRigTest, ABrokenFileIsRefusedWhole)
{
    const QByteArray good = "<rec id=\"1\" txt=\"a\"/><rec id=\"2\" txt=\"b\"/>";
    const struct
    {
        const char *label;
        QByteArray xml;
        const char *reason;
    } cases[] = {
        {"NUL", "<r>" + good + QByteArray("<rec id=\"3\" txt=\"c\0d\"/></r>", 28),
         "illegal character (NUL)"},
        {"second root", "<r>" + good + "</r><r><rec id=\"3\"/></r>",
         "element after the root element"},
        {"text after the root", "<r>" + good + "</r>\ntrailing", "text after the root element"},
        {"entity of the document",
         "<!DOCTYPE r [<!ENTITY e \"x\">]><r>" + good + "<rec id=\"3\" txt=\"&e;\"/></r>",
         "unresolved reference (\"&e;\")"},
        {"external entity",
         "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><r>" + good
             + "<rec id=\"3\" txt=\"&e;\"/></r>",
         "unresolved reference (\"&e;\")"},
        {"reference to no character", "<r>" + good + "<rec id=\"3\" txt=\"&#xD800;\"/></r>",
         "unresolved reference (\"&#xD800;\")"},
        {"attribute given twice", "<r>" + good + "<rec id=\"3\" txt=\"c\" id=\"4\"/></r>",
         "attribute \"id\" given twice"},
        {"cut short", "<r>" + good + "<rec id=\"3\" txt=\"c", "stream terminated prematurely"},
        {"bad UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>" + good
                          + "<rec id=\"3\" txt=\"caf\xE9\"/></r>",
         "invalid byte sequence for encoding \"UTF-8\""},
        {"deep nesting", "<r>" + good + QByteArray("<x>").repeated(100000) + "</r>",
         "elements nested too deep"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const TRun run = Import(c.xml);
        EXPECT_EQ(run.ExitCode, 1) << run.Stderr.toStdString();
        EXPECT_TRUE(run.Stderr.contains(QString::fromUtf8(c.reason))) << run.Stderr.toStdString();
        EXPECT_EQ(Rows(), QStringList());
    }
}

TEST_P(ImportHostileValuesRigTest, ValuesArriveAsTheFileHasThem)
{
    const TRun run = Import(
        "<r>"
        "<rec id=\"1\" txt=\"it's \\ &quot;q&quot; :name ?\" small=\"32767\" "
        "big=\"-9223372036854775808\" amount=\"12345678901234567890123.45\"/>"
        "<rec id=\"2\" small=\"-32768\" big=\"9223372036854775807\" "
        "amount=\"-99999999999999999999999.99\"><txt>line1\nline2\r\nline3</txt></rec>"
        "<rec id=\"3\"><txt><![CDATA[<b>&amp;</b>]]></txt></rec>"
        "<rec id=\"4\" txt=\"\xF0\x9F\x98\x80 &#x1F600; Tom & Jerry\"/>"
        "</r>");
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
    EXPECT_EQ(Rows(),
              QStringList({"1|it's \\ \"q\" :name ?|32767|-9223372036854775808|"
                           "12345678901234567890123.45",
                           "2|line1\nline2\nline3|-32768|9223372036854775807|"
                           "-99999999999999999999999.99",
                           "3|<b>&amp;</b>|<null>|<null>|<null>",
                           QString::fromUtf8("4|\xF0\x9F\x98\x80 \xF0\x9F\x98\x80 Tom & Jerry|"
                                             "<null>|<null>|<null>")}));
}

// A value beyond its column's type rejects its row, which goes to the bad file; the other
// rows are imported and the exit code tells of the rejection.
TEST_P(ImportHostileValuesRigTest, AValueItsColumnCannotHoldRejectsItsRow)
{
    const TRun run = Import("<r><rec id=\"1\" txt=\"a\" small=\"32768\"/>"
                            "<rec id=\"2\" txt=\"b\" big=\"9223372036854775808\"/>"
                            "<rec id=\"3\" txt=\"c\" amount=\"100000000000000000000000000000.00\"/>"
                            "<rec id=\"4\" small=\"1\"/><rec id=\"5\" txt=\"e\"/></r>");
    EXPECT_EQ(run.ExitCode, 2) << run.Stderr.toStdString();
    // A missing text is empty, also after texts that went to the same column.
    EXPECT_EQ(Rows(), QStringList({"4||1|<null>|<null>", "5|e|<null>|<null>|<null>"}));
}

} // namespace
