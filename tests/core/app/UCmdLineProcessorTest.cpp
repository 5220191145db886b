#include "core/app/UCmdLineProcessor.h"

#include "QStringPrinter.h"
#include "core/app/UConvertSessionObjectFactory.h"
#include "core/app/UTolvaneSessionObjectFactory.h"
#include "platform/UFileIO.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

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
    QString Write(const char *name, const QByteArray &content)
    {
        const QString path = FDir.filePath(QString::fromUtf8(name));
        WriteFileAtomic(path, content);
        return path;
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
        {"missing workspace",
         {QStringLiteral("workspace=/none/w.txt"), QStringLiteral("session=/none/a.xif")},
         QStringLiteral("workspace file: /none/w.txt not exists.")},
        {"no source database", {QStringLiteral("source_sql=/none/s.sql")},
         QStringLiteral("can not execute sql file, check your parameter sql/source_sql/dest_sql.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FLog.Clear();
        FSink.Noted.clear();
        EXPECT_TRUE(Execute(c.arguments));
        EXPECT_TRUE(FLog.GetText().contains(QStringLiteral("[error]\t") + c.error))
            << FLog.GetText().toStdString();
        EXPECT_EQ(FSink.Noted, std::vector<TExitCode>{ecFailed});
    }
    EXPECT_FALSE(Execute({}));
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
