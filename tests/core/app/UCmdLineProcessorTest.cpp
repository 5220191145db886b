#include "core/app/UCmdLineProcessor.h"

#include "QStringPrinter.h"
#include "core/app/UConvertSessionObjectFactory.h"
#include "core/app/UTolvaneSessionObjectFactory.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

using namespace tolvane;

namespace {

class TRecordingSink : public IRunResultSink
{
public:
    void NoteRunResult(TExitCode code) override { Noted.push_back(code); }
    std::vector<TExitCode> Noted;
};

// Without database factories the logon has nothing to do: the actions and their errors show.
class CmdLineProcessorTest : public testing::Test
{
protected:
    void SetUp() override { TLog::GetLogger(QStringLiteral("cmdline")).AddAppender(&FLog); }
    void TearDown() override { TLog::GetLogger(QStringLiteral("cmdline")).RemoveAppender(&FLog); }

    bool Execute(const QStringList &arguments)
    {
        TDBConvertCmdLineProcessor processor(arguments, FFactory.get(), &FSink);
        return processor.Execute();
    }
    // Runs the arguments and expects the run to fail with the error on "cmdline".
    void ExpectFailedRun(const QStringList &arguments, const QString &error)
    {
        FLog.Clear();
        FSink.Noted.clear();
        Execute(arguments);
        EXPECT_TRUE(FLog.GetText().contains(QStringLiteral("[error]\t") + error))
            << FLog.GetText().toStdString();
        EXPECT_EQ(FSink.Noted, std::vector<TExitCode>{ecFailed});
    }
    QString Write(const char *name, const QByteArray &content)
    {
        const QString path = FDir.filePath(QString::fromUtf8(name));
        WriteFileAtomic(path, content);
        return path;
    }
    // A session of the product over an XML file of one record.
    QString WriteSession(const char *name, const QByteArray &extraKeys = QByteArray())
    {
        const QString xml = Write("orders.xml", "<orders><order id=\"1\"/></orders>");
        return Write(name, "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\n"
                           "DataItem=<orders>|<order>\nSourceFile="
                               + xml.toUtf8() + "\n" + extraKeys);
    }
    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
    TMemoryLogAppender FLog;
    TRecordingSink FSink;
    std::unique_ptr<TConvertSessionObjectFactory> FFactory =
        TConvertSessionObjectFactory::Create<TTolvaneSessionObjectFactory>();
};

TEST_F(CmdLineProcessorTest, ParametersAreFoundByNameFirstOneWins)
{
    TDBConvertCmdLineProcessor processor(
        {QStringLiteral("Session= a.xif "), QStringLiteral("session=b.xif"),
         QStringLiteral("sql=x=1"), QStringLiteral("flag")},
        nullptr, &FSink);
    EXPECT_EQ(processor.ParamValue(QStringLiteral("SESSION")), QStringLiteral("a.xif"));
    EXPECT_EQ(processor.ParamValue(QStringLiteral("sql")), QStringLiteral("x=1"));
    EXPECT_EQ(processor.ParamValue(QStringLiteral("flag")), QString());
    EXPECT_EQ(processor.ParamValue(QStringLiteral("workspace")), QString());
}

// Each failure names its reason on "cmdline" (and so in the log file and on stderr) and fails
// the run.
TEST_F(CmdLineProcessorTest, ActionsThatCannotRunFailTheRun)
{
    const QString upper = Write("upper.XIF", "[Load]\n");
    const QString script = Write("s.sql", "SELECT 1 FROM SYSIBM.SYSDUMMY1;\n");
    const QString logonOnly = Write("logon.xif", "[TargetDB]\nDBType=DB2\nDatabase=sample\n");
    const QString noSettings = Write("bare.xif", "[Load]\n;ConvertType=XmlToTable\n");
    const struct
    {
        const char *name;
        QStringList arguments;
        QString error;
    } cases[] = {
        {"missing session", {QStringLiteral("session=/none/a.xif")},
         QStringLiteral("session file: /none/a.xif not exists.")},
        {"session of another kind", {QStringLiteral("session=") + upper},
         QStringLiteral("invalid session file: ") + upper},
        {"session holding only a logon", {QStringLiteral("session=") + logonOnly},
         QStringLiteral("session file: ") + logonOnly
             + QStringLiteral(" holds no import: save a session into it from the workbench.")},
        {"session file without settings", {QStringLiteral("session=") + noSettings},
         noSettings + QStringLiteral(" is not a session file")},
        {"missing workspace", {QStringLiteral("workspace=/none/w.txt")},
         QStringLiteral("workspace file: /none/w.txt not exists.")},
        {"no source database", {QStringLiteral("source_sql=") + script},
         QStringLiteral("can not execute sql file, check your parameter sql/source_sql/dest_sql.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFailedRun(c.arguments, c.error);
    }
    EXPECT_FALSE(Execute({}));
}

// The usage is asked for, or the parameters are not name=value: nothing else happens (not even
// the logon, whose failure once answered every such call).
TEST_F(CmdLineProcessorTest, HelpAndUnknownParametersEndTheRunBeforeItStarts)
{
    const struct
    {
        QStringList arguments;
        bool ran;
    } cases[] = {
        {{QStringLiteral("--help")}, true},
        {{QStringLiteral("session=/none/a.xif"), QStringLiteral("-h")}, true},
        {{QStringLiteral("--version")}, false},
        {{QStringLiteral("session=/none/a.xif"), QStringLiteral("orders.xif")}, false},
        {{QStringLiteral("=orders.xif")}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        FLog.Clear();
        FSink.Noted.clear();
        EXPECT_EQ(Execute(c.arguments), c.ran);
        EXPECT_EQ(FSink.Noted.empty(), c.ran);
        EXPECT_TRUE(FLog.GetText().isEmpty()) << FLog.GetText().toStdString();
    }
}

// Each file the run reads is checked before the logon; the message names the file.
TEST_F(CmdLineProcessorTest, FilesThatCannotBeReadAreNamedBeforeTheLogon)
{
    const QString folder = FDir.filePath(QStringLiteral("folder.xif"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString shared = WriteSession("shared.xif");
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0666), 0); // anyone may change it
    const QString sharedWorkspace = Write("shared.txt", shared.toUtf8() + "\n");
    ASSERT_EQ(::chmod(QFile::encodeName(sharedWorkspace).constData(), 0620), 0);
    const QString nulWorkspace = Write("nul.txt", QByteArray("/tmp/a.xif\0.txt\n", 16));
    const struct
    {
        const char *name;
        QStringList arguments;
        QString error;
    } cases[] = {
        {"a folder", {QStringLiteral("session=") + folder},
         QStringLiteral("session file: ") + folder
             + QStringLiteral(" can not be read: it is not a regular file.")},
        {"a session others can write", {QStringLiteral("session=") + shared},
         QStringLiteral("session file: ") + shared + QStringLiteral(" is refused: other accounts")},
        {"a workspace others can write", {QStringLiteral("workspace=") + sharedWorkspace},
         QStringLiteral("workspace file: ") + sharedWorkspace
             + QStringLiteral(" is refused: other accounts")},
        {"a session name holding NUL", {QStringLiteral("workspace=") + nulWorkspace},
         QStringLiteral("session file: /tmp/a.xif\\x00.txt can not be read: the name holds a "
                        "NUL character.")},
        {"a missing SQL file", {QStringLiteral("sql=/none/s.sql")},
         QStringLiteral("sql file: /none/s.sql not exists.")},
        {"the logon's session with a workspace",
         {QStringLiteral("workspace=") + sharedWorkspace, QStringLiteral("session=/none/a.xif")},
         QStringLiteral("session file: /none/a.xif not exists.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFailedRun(c.arguments, c.error);
    }
}

// Named once, with the reason; the run does not start.
TEST_F(CmdLineProcessorTest, ALogFileThatCannotBeWrittenIsNamedOnce)
{
    Write("blocker", ""); // a file where the log's folder should be
    const QString log = FDir.filePath(QStringLiteral("blocker/run.log"));
    const QString session = WriteSession("a.xif");
    EXPECT_FALSE(Execute({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log}));
    EXPECT_EQ(FLog.GetText().count(QStringLiteral("[error]")), 1) << FLog.GetText().toStdString();
    EXPECT_TRUE(FLog.GetText().contains(QStringLiteral("Can not write the log file \"") + log
                                        + QStringLiteral("\": Not a directory")))
        << FLog.GetText().toStdString();
    EXPECT_FALSE(FLog.GetText().contains(session)); // nothing ran
    EXPECT_EQ(FSink.Noted, std::vector<TExitCode>{ecFailed});
}

// Lines held back until the run knows its log file reads none of its inputs (the logon may take
// long meanwhile) keep the time they were logged.
TEST_F(CmdLineProcessorTest, HeldLogLinesKeepTheTimeTheyWereLogged)
{
    class TSlowStart : public TCmdLineProcessor
    {
    public:
        using TCmdLineProcessor::TCmdLineProcessor;

    protected:
        bool DoExecute() override
        {
            Info(QStringLiteral("before the logon"));
            QThread::msleep(60);
            ReleaseLog();
            Info(QStringLiteral("after the logon"));
            return true;
        }
    };
    const QString log = FDir.filePath(QStringLiteral("run.log"));
    TSlowStart processor({QStringLiteral("logfile=") + log}, nullptr, &FSink);
    ASSERT_TRUE(processor.Execute());
    const QStringList lines = QString::fromUtf8(Read(log)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << Read(log).toStdString();
    // "[yyyy-mm-dd hh:nn:ss:zzz] ": the time of day as milliseconds
    const auto msecs = [](const QString &line) {
        const QStringList parts = line.mid(12, 12).split(u':');
        return ((parts.value(0).toInt() * 60 + parts.value(1).toInt()) * 60
                + parts.value(2).toInt()) * 1000 + parts.value(3).toInt();
    };
    EXPECT_GE((msecs(lines.at(1)) - msecs(lines.at(0)) + 86400000) % 86400000, 50)
        << Read(log).toStdString();
}

// A log file that is one of the files the run reads would be appended to: refused before a
// single line is written into it, whichever name it is given by.
TEST_F(CmdLineProcessorTest, ALogFileThatTheRunReadsIsRefusedUntouched)
{
    const QString session = WriteSession("a.xif");
    const QString xml = FDir.filePath(QStringLiteral("orders.xml"));
    const QString sql = Write("s.sql", "SELECT 1 FROM SYSIBM.SYSDUMMY1;\n");
    const QString workspace = Write("w.txt", session.toUtf8() + "\n");
    const QString link = FDir.filePath(QStringLiteral("link.xml"));
    ASSERT_TRUE(QFile::link(xml, link));
    // A later session's source, or a file of a later folder session: the sessions before it
    // would have written their lines into it by its turn.
    const QString other = Write("other.xml", "<orders><order id=\"2\"/></orders>");
    const QString later = Write("b.xif", "[Load]\nConvertType=XmlToTable\nSourceType=Xml\n"
                                         "DestType=Table\nDataItem=<orders>|<order>\nSourceFile="
                                             + other.toUtf8() + "\n");
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("in")));
    const QString inFolder = Write("in/c.xml", "<orders><order id=\"3\"/></orders>");
    const QString folder = Write("c.xin", "[Load]\nConvertType=XmlSetToTable\nSourceType=XmlSet\n"
                                          "DestType=Table\nDataItem=<orders>|<order>\nFilter=*.xml\n"
                                          "DataFolder=" + FDir.filePath(QStringLiteral("in")).toUtf8()
                                              + "\n");
    // A single file's session keeps a folder key it does not use: its file is still its source.
    const QString stray = Write("s.xif", "[Load]\nConvertType=XmlToTable\nSourceType=Xml\n"
                                         "DestType=Table\nDataItem=<orders>|<order>\nDataFolder="
                                             + FDir.path().toUtf8() + "\nSourceFile=" + other.toUtf8()
                                             + "\n");
    const QString strayWorkspace = Write("w4.txt", (session + u'\n' + stray + u'\n').toUtf8());
    const QString laterWorkspace = Write("w2.txt", (session + u'\n' + later + u'\n').toUtf8());
    const QString folderWorkspace = Write("w3.txt", (session + u'\n' + folder + u'\n').toUtf8());
    const struct
    {
        const char *name;
        QStringList arguments;
        QString log;
    } cases[] = {
        {"a later session's source", {QStringLiteral("workspace=") + laterWorkspace}, other},
        {"a file of a later folder session", {QStringLiteral("workspace=") + folderWorkspace},
         inFolder},
        {"a later session's source beside a folder key it does not use",
         {QStringLiteral("workspace=") + strayWorkspace}, other},
        {"the source file", {QStringLiteral("session=") + session}, xml},
        {"the source file by a link", {QStringLiteral("session=") + session}, link},
        {"the session file", {QStringLiteral("session=") + session}, session},
        {"a session of the workspace", {QStringLiteral("workspace=") + workspace}, session},
        {"a source of the workspace", {QStringLiteral("workspace=") + workspace}, xml},
        {"the workspace", {QStringLiteral("workspace=") + workspace}, workspace},
        {"the SQL file", {QStringLiteral("sql=") + sql}, sql},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FLog.Clear();
        FSink.Noted.clear();
        const QByteArray before = Read(c.log);
        Execute(c.arguments + QStringList{QStringLiteral("logfile=") + c.log});
        EXPECT_EQ(Read(c.log), before);
        EXPECT_TRUE(FLog.GetText().contains(QStringLiteral("[error]\tThe log file \"") + c.log))
            << FLog.GetText().toStdString();
        EXPECT_EQ(FSink.Noted, std::vector<TExitCode>{ecFailed});
    }
}

// What a session file cannot mean is refused with its key, before anything runs.
TEST_F(CmdLineProcessorTest, SessionValuesThatMeanNothingAreRefusedByKey)
{
    const struct
    {
        const char *name;
        QByteArray keys;
        QString error;
    } cases[] = {
        {"a NUL in a file name", QByteArray("SaveToSqlFile=/tmp/out.sql\0.txt\n", 31),
         QStringLiteral("Invalid SaveToSqlFile in the session file: the value holds a NUL "
                        "character.")},
        {"errors to allow below 0", "ErrorsToAllow=-1\n",
         QStringLiteral("Invalid ErrorsToAllow in the session file: '-1' is not a valid count")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFailedRun({QStringLiteral("session=") + WriteSession("values.xif", c.keys)}, c.error);
    }
}

// An error of several lines (a driver's diagnostics) reads as lines on stderr, its other control
// characters shown escaped; the log keeps each error on a line of its own.
TEST_F(CmdLineProcessorTest, ErrorsKeepTheirLineBreaksOnStderr)
{
    class TFailingProcessor : public TCmdLineProcessor
    {
    public:
        using TCmdLineProcessor::TCmdLineProcessor;

    protected:
        bool DoExecute() override
        {
            throw Exception(QStringLiteral("first\r\nsecond\nthird\rfourth \x1B[2J\ttab\r\n"));
        }
    };
    const QString log = FDir.filePath(QStringLiteral("run.log"));
    TFailingProcessor processor({QStringLiteral("logfile=") + log}, nullptr, &FSink);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(processor.Execute());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "first\nsecond\nthird\nfourth \\x1B[2J\ttab\n");
    EXPECT_TRUE(FLog.GetText().contains(
        QStringLiteral("[error]\tfirst\n\tsecond\n\tthird\\x0Dfourth \\x1B[2J\ttab\n")))
        << FLog.GetText().toStdString();
    EXPECT_TRUE(Read(log).contains("first\n\tsecond\n\tthird")) << Read(log).toStdString();
    EXPECT_EQ(FSink.Noted, std::vector<TExitCode>{ecFailed});
}

TEST(HideArgumentPasswords, OnlyPasswordValuesAreOverwrittenInPlace)
{
    const struct
    {
        const char *argument, *expected;
    } cases[] = {
        {"db2_password=s3cret", "db2_password=xxxxxx"}, {"DB2_Password= a b", "DB2_Password=xxxx"},
        {"ssh_password=", "ssh_password="},            {"session=password.xif", "session=password.xif"},
        {"password", "password"},                      {"db2_username=ann", "db2_username=ann"},
        // The logon finds its parameters with Unicode case folding, which takes U+017F LONG S
        // for an "s": the logon reads this value as the password.
        {"db2_pa\xC5\xBFsword=s3cret", "db2_pa\xC5\xBFsword=xxxxxx"},
        {"PASSWORD=s3cret", "PASSWORD=xxxxxx"},
    };
    std::vector<std::string> memory{"tolvane2"};
    for (const auto &c : cases)
        memory.emplace_back(c.argument);
    std::vector<char *> argv;
    for (std::string &argument : memory)
        argv.push_back(argument.data());
    HideArgumentPasswords(int(argv.size()), argv.data());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_STREQ(argv[i + 1], cases[i].expected);
}

// The copy the application objects read keeps what the process's own arguments lose.
TEST(TArgumentCopy, KeepsThePasswordsTheProcessArgumentsLose)
{
    std::string program = "tolvane2", password = "db2_password=s3cret", blank;
    char *argv[] = {program.data(), password.data(), blank.data(), nullptr};
    TArgumentCopy copy(3, argv);
    HideArgumentPasswords(3, argv);
    EXPECT_STREQ(argv[1], "db2_password=xxxxxx");
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_STREQ(copy.Values()[0], "tolvane2");
    EXPECT_STREQ(copy.Values()[1], "db2_password=s3cret");
    EXPECT_STREQ(copy.Values()[2], "");
    EXPECT_EQ(copy.Values()[3], nullptr);
}

// A workspace goes on after a session that cannot even be read; blank lines name nothing.
TEST_F(CmdLineProcessorTest, AWorkspaceGoesOnAfterAFailedSession)
{
    const QString workspace =
        Write("w.txt", "/none/first.xif\n\n/none/second.xif\n");
    EXPECT_TRUE(Execute({QStringLiteral("workspace=") + workspace}));
    const QString log = FLog.GetText();
    EXPECT_TRUE(log.contains(QStringLiteral("session file: /none/first.xif not exists.")));
    EXPECT_TRUE(log.contains(QStringLiteral("session file: /none/second.xif not exists.")));
    EXPECT_FALSE(log.contains(QStringLiteral("session file:  not exists.")));
    EXPECT_EQ(FSink.Noted, (std::vector<TExitCode>{ecFailed, ecFailed}));
}

} // namespace
