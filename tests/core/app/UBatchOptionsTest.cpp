// Batch files: the options' validation, the logon sections they save into the session file,
// the shell script they write, and the creator that opens the dialog.
#include "core/app/UBatchOptions.h"

#include "core/app/UBatchFileCreator.h"
#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/logon/UDB2DBLogonOption.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"
#include "platform/UPrompter.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringPrinter.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tolvane;

namespace {

// The permission bits alone, without the file type, so the result compares directly with values
// such as 0600. A file that cannot be examined gives 0, which matches none of the expected modes.
unsigned ModeOf(const QString &fileName)
{
    struct stat info{};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// A complete logon that passes validation. The double quote in the password is deliberate: it
// tests that masking does not stop at the quote and that the password survives being saved and
// loaded.
TDB2DBLogonOption TargetLogon()
{
    TDB2DBLogonOption option;
    option.Username = QStringLiteral("db2inst1");
    option.Password = QStringLiteral("top\"secret");
    option.Database = QStringLiteral("SAMPLE");
    option.Protocol = QStringLiteral("TCPIP");
    option.Hostname = QStringLiteral("db.example.com");
    option.Port = QStringLiteral("50000");
    option.UseUnicode = QStringLiteral("True");
    return option;
}

// The arguments the shell makes of a script's command line.
QStringList ShellWords(const QString &commandLine)
{
    QProcess shell;
    // A real shell undoes the quoting, so the test checks what a program would receive rather than
    // how the line is spelled. Each argument is printed on its own line, therefore an empty
    // argument is lost and one with a line break would count as two.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("words() { for a in \"$@\"; do printf '%s\\n' \"$a\"; done; }; "
                                "words ") + commandLine});
    // The output is complete only once the shell has ended.
    shell.waitForFinished();
    return QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Stands in for the dialog and records what the creator gives it. The creator frees the dialog
// before the test can look, so the records are static, and Last is null whenever no dialog is
// alive.
class TFakeBatchFileDialog : public QObject, public IBatchFileDialog
{
public:
    explicit TFakeBatchFileDialog(QObject *owner) : QObject(owner) { Last = this; }
    ~TFakeBatchFileDialog() override { Last = nullptr; }
    TLogonBatchOptions &BatchOptions() override { return Options; }
    void SetBatchKind(const QString &kind) override { Kind = kind; }
    void SetSessionFile(const QString &fileName) override { SessionFile = fileName; }
    int Execute() override
    {
        // Copied at the moment of showing, so the test sees the options as the user would have
        // seen them.
        Shown = Options;
        return mrOk;
    }

    static inline TFakeBatchFileDialog *Last = nullptr;
    static inline TLogonBatchOptions Shown;
    static inline QString Kind, SessionFile;
    TLogonBatchOptions Options;
};

} // namespace

// Each row fills in one more name, and the message moves on to the next missing one: session, then
// log, then batch file. The last row passes with an empty message, although no file "s.xif" is
// made here.
TEST(TBatchOptions, ValidateNamesTheFirstMissingName)
{
    const struct { const char *session, *log, *batch, *message; } cases[] = {
        {"", "", "", "Please enter sessoin file name."},
        {"s.xif", "", "", "Please enter log file name."},
        {"s.xif", "s.log", "", "Please enter batch file name."},
        {"s.xif", "s.log", "s.sh", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TLogonBatchOptions options;
        options.SessionFileName = QString::fromLatin1(c.session);
        options.LogFileName = QString::fromLatin1(c.log);
        options.BatchFileName = QString::fromLatin1(c.batch);
        // An empty expected message stands for a valid set of options.
        EXPECT_EQ(options.Validate(), *c.message == 0);
        EXPECT_EQ(options.Message, QString::fromLatin1(c.message));
    }
}

// The file names are empty here as well, yet the message is about the password, which proves that
// the logon is checked before them.
TEST(TBatchOptions, LogonIsValidatedFirst)
{
    TDB2DBLogonOption target = TargetLogon();
    target.Password.clear();
    TLogonBatchOptions options;
    options.TargetLogonOption = &target;
    EXPECT_FALSE(options.Validate());
    EXPECT_EQ(options.Message, QStringLiteral("Please enter Password."));
}

TEST(TBatchOptions, TheLogonTextsNameTheLogonAndNoPassword)
{
    TDB2DBLogonOption target = TargetLogon();
    TLogonBatchOptions options;
    // Without a logon the texts are empty rather than an error, so they can be asked for before
    // one is set.
    EXPECT_EQ(options.GetTargetLogonText(), QString());
    EXPECT_EQ(options.GetTargetDBKind(), QString());
    options.TargetLogonOption = &target;
    EXPECT_EQ(options.GetTargetDBKind(), QStringLiteral("DB2"));
    EXPECT_EQ(options.GetSourceDBKind(), QString());
    EXPECT_EQ(options.GetSourceLogonText(), QString());
    EXPECT_EQ(options.GetSourceParamsText(), QString());
    // The password holds a double quote: all of it is hidden, not only what precedes the quote.
    const QString params = QStringLiteral(
        " db2_username=\"db2inst1\" db2_password=\"******\" db2_server=\"SAMPLE\" "
        "db2_protocol=\"TCPIP\" db2_hostname=\"db.example.com\" db2_port=\"50000\" "
        "db2_unicode=\"True\"");
    EXPECT_EQ(options.GetTargetParamsText(), params);
    EXPECT_EQ(options.GetTargetLogonText(),
              QStringLiteral("The logon db2inst1@db.example.com:50000:SAMPLE is written into the "
                             "session file with its password, and the file is made readable by "
                             "you only:\n")
                  + params.trimmed());
    // An empty password is masked with the same six stars, so the text does not tell whether there
    // is one.
    target.Password.clear();
    EXPECT_TRUE(options.GetTargetParamsText().contains(QStringLiteral(" db2_password=\"******\" ")));
}

// The window's logon is written over the logon a session file holds, one through an SSH tunnel
// too (a new password, another database, a direct route): the dialog names it beforehand, and the
// batch file runs with it.
TEST(TBatchOptions, TheWindowsLogonIsWrittenOverTheSessionsOwn)
{
    TDBObjectFactory::KeepDB2Classes();
    // Two sessions with another owner's logon, the first through an SSH tunnel with a stored
    // password, the second without one. Both must end up with the window's logon.
    const QByteArray owns[] = {
        "[Load]\nConvertType=XmlToTable\n[TargetDB]\nUsername=owner\nDatabase=THEIRS\n"
        "Protocol=Standard\nUseSSH=1\nSSHHost=gate\nSSHPort=2222\nSSHUserName=tunnel\n"
        "SSHPasswordEncrypted=1\nSSHPassword=0AA6FFD20BF3C79B\n",
        "[Load]\nConvertType=XmlToTable\n[TargetDB]\nUsername=owner\nDatabase=THEIRS\n"
        "Protocol=Standard\n",
    };
    for (const QByteArray &own : owns) {
        SCOPED_TRACE(own.constData());
        QTemporaryDir dir;
        TDB2DBLogonOption window = TargetLogon();
        TLogonBatchOptions options;
        options.TargetLogonOption = &window;
        options.SessionFileName = dir.filePath(QStringLiteral("own.xif"));
        options.LogFileName = dir.filePath(QStringLiteral("own.log"));
        options.BatchFileName = dir.filePath(QStringLiteral("own.sh"));
        WriteFileAtomic(options.SessionFileName, own, 0600);
        // Asked before anything is saved, because this is the warning the user reads while the
        // session still holds its own logon.
        EXPECT_TRUE(options.GetTargetLogonText().startsWith(
            QStringLiteral("The logon ") + window.GetLogonName()
            + QStringLiteral(" is written into the session file with its password")));
        ASSERT_TRUE(options.Validate()) << options.Message.toStdString();
        options.SaveBatchFile();
        // A fresh option filled from the file alone, so the comparisons below cannot pass on
        // values left over from the window's logon.
        TDB2DBLogonOption written;
        written.LoadFromIni(options.SessionFileName, QStringLiteral("TargetDB"));
        EXPECT_EQ(written.GetLogonName(), window.GetLogonName());
        EXPECT_EQ(written.Password, window.Password);
        EXPECT_FALSE(written.UseSSH);
        // Nothing of the tunnel stays behind, its password least of all.
        const QByteArray file = ReadFileBytes(options.SessionFileName);
        // The search is for text anywhere in the file, so "SSHPassword" also catches
        // "SSHPasswordEncrypted". A remaining "UseSSH" would not match any of the four; the loaded
        // option covers that one.
        for (const char *key : {"SSHHost", "SSHPort", "SSHUserName", "SSHPassword"})
            EXPECT_FALSE(file.contains(key)) << key;
        EXPECT_TRUE(QFileInfo::exists(options.BatchFileName));
    }
}

// A file that is no session (the session's XML, one that names a session's section in its text,
// a program) is refused before anything is written into it.
TEST(TBatchOptions, AFileThatIsNoSessionIsRefusedUnchanged)
{
    // The second and third files contain a line "[Load]", so finding a section is not enough to
    // accept a file. In the third the literal is split after "\x7f", or the E would be read as
    // another hex digit, and the zero bytes are added separately because a plain literal would end
    // at the first one.
    const QByteArray files[] = {
        "<?xml version=\"1.0\"?>\n<orders><order id=\"1\"/></orders>\n",
        "<?xml version=\"1.0\"?>\n<notes>\n[Load]\n<note>See [Export] and [Convert]</note>\n</notes>\n",
        QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(3, '\0')
            + "\n[Load]\nConvertType=XmlToTable\n",
    };
    for (const QByteArray &file : files) {
        SCOPED_TRACE(file.left(40).toStdString());
        QTemporaryDir dir;
        TDB2DBLogonOption target = TargetLogon();
        TLogonBatchOptions options;
        options.TargetLogonOption = &target;
        options.SessionFileName = dir.filePath(QStringLiteral("orders.xml"));
        options.LogFileName = dir.filePath(QStringLiteral("orders.log"));
        options.BatchFileName = dir.filePath(QStringLiteral("orders.sh"));
        // Readable by others on purpose: if the file were still prepared for the password, its
        // mode would be narrowed, and the permission check below would notice.
        WriteFileAtomic(options.SessionFileName, file, 0644);
        EXPECT_FALSE(options.Validate());
        EXPECT_EQ(options.Message, options.SessionFileName + QStringLiteral(" is not a session file"));
        // Compared byte for byte, since the refusal must come before any write.
        EXPECT_EQ(ReadFileBytes(options.SessionFileName), file);
        EXPECT_EQ(QFileInfo(options.SessionFileName).permissions() & QFileDevice::ReadOther,
                  QFileDevice::ReadOther);
        EXPECT_FALSE(QFileInfo::exists(options.BatchFileName));
    }
}

TEST(TBatchOptions, SavesTheTargetLogonAndAShellScriptWithoutPassword)
{
    QTemporaryDir dir;
    // A folder name with a single quote, spaces and a command substitution, each of which would
    // break or change an unquoted shell line.
    const QString folder = dir.filePath(QStringLiteral("it's a $(folder)"));
    ForceFolders(folder);
    TDB2DBLogonOption target = TargetLogon();
    TLogonBatchOptions options;
    options.TargetLogonOption = &target;
    options.SessionFileName = folder + QStringLiteral("/orders.xif");
    options.LogFileName = folder + QStringLiteral("/orders.log");
    options.BatchFileName = folder + QStringLiteral("/orders.sh");
    // Starts without a logon section and readable by everyone, so both the section and the mode
    // 0600 must come from the save.
    WriteFileAtomic(options.SessionFileName, "[Convert]\nConvertType=XmlToTable\n", 0644);
    // An older batch file with wider rights is in the way; the save has to replace its text and
    // also make it executable for the owner only.
    WriteFileAtomic(options.BatchFileName, "old", 0644);
    options.SaveBatchFile();

    const TIniFile session(options.SessionFileName);
    EXPECT_TRUE(session.SectionExists(QStringLiteral("TargetDB")));
    // No source logon was given, so no section may be written for one.
    EXPECT_FALSE(session.SectionExists(QStringLiteral("SourceDB")));
    EXPECT_EQ(ModeOf(options.SessionFileName), 0600u);
    TDB2DBLogonOption loaded;
    loaded.LoadFromIni(options.SessionFileName, QStringLiteral("TargetDB"));
    EXPECT_EQ(loaded.Password, target.Password);
    EXPECT_FALSE(loaded.SavePassword); // as the user chose: the password is there all the same

    const QString script = QString::fromUtf8(ReadFileBytes(options.BatchFileName));
    EXPECT_EQ(ModeOf(options.BatchFileName), 0700u);
    const QStringList lines = script.split(u'\n');
    // Two lines that each end in a line break split into three pieces, the last one empty. The
    // test stops here on another count, as the pieces are indexed below.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("#!/bin/sh"));
    EXPECT_EQ(lines[2], QString());
    // Looks only for the part after the quote, so the password would be found however the quote
    // was escaped.
    EXPECT_FALSE(script.contains(QStringLiteral("secret")));
    EXPECT_EQ(lines[1], options.GetCommandLine()); // what the dialog shows
    // The shell must see exactly three words, with the quote, the spaces and the "$(" of the
    // folder name unchanged.
    EXPECT_EQ(ShellWords(lines[1]),
              (QStringList{TBatchOptions::GetExeName(),
                           QStringLiteral("session=") + options.SessionFileName,
                           QStringLiteral("logfile=") + options.LogFileName}));
}

TEST(TLogonBatchFileCreator, OpensTheDialogWithBothLogons)
{
    // Registers the fake under the class name the creator looks up, so no real window is opened.
    TRttiUtil::KeepComponentClass(TLogonBatchFileCreator::DialogClassName,
                                  [](QObject *owner) { return new TFakeBatchFileDialog(owner); });
    TDB2DBLogonOption target = TargetLogon();
    TLogonBatchFileCreator creator(nullptr, &target);
    creator.Execute();
    EXPECT_EQ(TFakeBatchFileDialog::Last, nullptr); // freed after it was shown
    // The same address, not an equal copy: the dialog works on the caller's own logon object.
    EXPECT_EQ(TFakeBatchFileDialog::Shown.TargetLogonOption, &target);
    EXPECT_EQ(TFakeBatchFileDialog::Shown.SourceLogonOption, nullptr);
    // Execute() names neither a kind nor a session, so both records are still empty; they are
    // checked before the second call fills them.
    EXPECT_EQ(TFakeBatchFileDialog::Kind, QString());
    EXPECT_EQ(TFakeBatchFileDialog::SessionFile, QString());

    // The same creator is used again, which shows that a second dialog can be made after the first
    // was freed.
    creator.Kind = QStringLiteral("TASK");
    creator.ExecuteForSession(QStringLiteral("/data/orders.xif"));
    EXPECT_EQ(TFakeBatchFileDialog::Kind, QStringLiteral("TASK"));
    EXPECT_EQ(TFakeBatchFileDialog::SessionFile, QStringLiteral("/data/orders.xif"));
}
