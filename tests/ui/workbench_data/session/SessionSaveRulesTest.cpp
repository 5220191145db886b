/*
 * Checks the controllers behind two dialogs, one that settles the file a session is saved to and
 * one that writes a batch file for it. The tests fill the public fields as a form would, call the
 * button handlers, and read back the result flags, the completed names and the messages caught by
 * a scripted prompter. Answers to the replace question are scripted as well. The file checks run
 * in temporary folders, with HOME moved there where the documents folder matters. A refused check
 * leaves the result flag false and shows one message.
 */
#include "ui/workbench/pages/session/data/UBatchFileCreateController.h"
#include "ui/workbench/pages/session/data/USessionSaveController.h"

#include "platform/UFileIO.h"
#include "tests/support/ScriptedPrompter.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A home of the test's own, without a configured documents folder, so the documents folder
// is the home.
class TPrivateHome
{
public:
    // The old values are read in the initializer list, before the body overwrites the variables.
    // Dir is declared first, so the folder already exists when its path is used.
    TPrivateHome()
        : FHome(qgetenv("HOME")), FConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", QFile::encodeName(Dir.path()));
        // HOME alone is not enough: a set XDG_CONFIG_HOME takes precedence over the .config folder
        // below HOME and would bring in the user's own settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("config"))));
    }
    // The body runs before Dir removes its folder, so the environment does not point to a deleted
    // home.
    ~TPrivateHome()
    {
        qputenv("HOME", FHome);
        qputenv("XDG_CONFIG_HOME", FConfig);
    }
    QString Path(const QString &name) const { return Dir.filePath(name); }

    QTemporaryDir Dir;

private:
    QByteArray FHome, FConfig;
};

// Leaves an empty file, and empties one that was there. ASSERT_TRUE returns only from this helper;
// the calling test is marked as failed but goes on.
void Touch(const QString &fileName)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(SessionSaveController, TheFileNameIsCompletedAndCheckedBeforeTheSave)
{
    TPrivateHome home;
    // The test does not make this folder. The check creates it when a bare name is completed, as
    // the end of the test confirms.
    const QString docs = home.Path(QStringLiteral("Tolvane2/"));
    ASSERT_TRUE(QDir().mkpath(home.Path(QStringLiteral("with blank"))));
    Touch(home.Path(QStringLiteral("old.xif")));
    ASSERT_TRUE(QDir().mkpath(home.Path(QStringLiteral("a dir.xif"))));
    const QString inFolder = QStringLiteral("Can not create Session file \"") + home.Path(QStringLiteral("a dir.xif"))
                             + QStringLiteral("\": it is a folder, please select another file.");
    // A bare name is the documents folder's, whatever the working folder holds.
    const QString bare = QStringLiteral("tolvane-bare-folder");
    ASSERT_TRUE(QDir::current().mkpath(bare));
    // Works also when an ASSERT leaves the test early, so the folder does not stay behind in the
    // working folder.
    const auto removeBare = qScopeGuard([&] { QDir::current().rmdir(bare); });
    const struct
    {
        QString typed, completed, message;
        bool passes;
    } cases[] = {
        {QString(), QString(), QStringLiteral("Please choose/enter Sessoin file."), false},
        {QStringLiteral("   "), QStringLiteral("   "), QStringLiteral("Please choose/enter Sessoin file."), false},
        // a bare name goes to the documents folder, its blanks as "_"
        {QStringLiteral("my session"), docs + QStringLiteral("my_session.xif"), QString(), true},
        {QStringLiteral("plain.other"), docs + QStringLiteral("plain.other"), QString(), true},
        {bare, docs + bare + QStringLiteral(".xif"), QString(), true},
        // a path keeps its blanks
        {home.Path(QStringLiteral("with blank/a b")), home.Path(QStringLiteral("with blank/a b.xif")), QString(), true},
        {home.Path(QStringLiteral("no/such/folder/s")), home.Path(QStringLiteral("no/such/folder/s.xif")),
         QStringLiteral("Can not create Session file \"") + home.Path(QStringLiteral("no/such/folder/s.xif"))
             + QStringLiteral("\": "),
         false},
        // a folder's name, as the edit gives it (with a separator at its end) or as typed, is
        // no file to save into: completed, it would name a hidden file inside the folder
        {home.Path(QStringLiteral("a dir.xif/")), home.Path(QStringLiteral("a dir.xif/")), inFolder, false},
        {home.Path(QStringLiteral("a dir.xif")), home.Path(QStringLiteral("a dir.xif")), inFolder, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        test::TScriptedPrompterScope prompter;
        TSessionSaveController controller;
        int focused = 0;
        controller.FocusFileEdit = [&] { ++focused; };
        // Given without the dot. It is added to a name that has no extension: "my session" becomes
        // "my_session.xif", while "plain.other" keeps its own.
        controller.DefaultExt = QStringLiteral("xif");
        controller.FileName = c.typed;
        EXPECT_EQ(controller.btnSaveClick(), c.passes);
        EXPECT_EQ(controller.Saved, c.passes);
        EXPECT_FALSE(controller.MakeBatch);
        // The completed name is written back to the field even when the save is then refused:
        // "no/such/folder/s" ends as "no/such/folder/s.xif" with Saved false. A name of blanks
        // only is left as typed.
        EXPECT_EQ(controller.FileName, c.completed);
        // A refusal puts the focus back into the file edit once; a success does not move it.
        EXPECT_EQ(focused, c.passes ? 0 : 1);
        if (c.passes) {
            EXPECT_TRUE(prompter->Messages.isEmpty());
            continue;
        }
        ASSERT_EQ(prompter->Messages.size(), 1);
        // Only the beginning is compared, because for a missing folder the reason stands in the
        // middle of the message and is not fixed by the test.
        EXPECT_TRUE(prompter->Messages.first().startsWith(c.message)) << prompter->Messages.first().toStdString();
        // The names with a slash are the ones refused for their path, and their message ends this
        // way; an empty name gets a sentence of its own.
        if (c.typed.contains(u'/')) {
            EXPECT_TRUE(prompter->Messages.first().endsWith(QStringLiteral(", please select another file.")));
        }
    }
    EXPECT_TRUE(QFileInfo(docs).isDir());
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("my_session.xif"))); // only checked
}

// An existing file is replaced only when it is the session's own, or a session file the user
// agrees to replace; a file that is not a session (the source XML) never.
TEST(SessionSaveController, AnExistingFileIsReplacedOnlyWhenItMayBe)
{
    TPrivateHome home;
    const QString own = home.Path(QStringLiteral("own.xif"));
    const QString other = home.Path(QStringLiteral("other.xif"));
    const QString xml = home.Path(QStringLiteral("orders.xml"));
    const QString empty = home.Path(QStringLiteral("empty.xif"));
    const auto write = [](const QString &file, const char *text) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    };
    // Both files are valid sessions, so their content does not tell them apart; what lets the
    // first be replaced without a question is that its name equals OwnFileName.
    write(own, "[Load]\nConvertType=XmlToTable\n");
    write(other, "[Load]\nConvertType=XmlToTable\n[TargetDB]\nDatabase=THEIRS\n");
    write(xml, "<orders/>\n");
    Touch(empty);
    const QString replace = QStringLiteral(" already exists.\r\nDo you want to replace it?");
    // The answers are chosen to work against the expected result where no question may decide. The
    // own file passes with mrNo because nothing is asked, and the XML file is refused although
    // mrYes is waiting. An empty file counts as replaceable, but only after the question.
    const struct
    {
        QString file;
        int answer;
        bool passes;
        QString message;
    } cases[] = {
        {own, mrNo, true, QString()},
        {other, mrYes, true, other + replace},
        {other, mrNo, false, other + replace},
        {empty, mrYes, true, empty + replace},
        {xml, mrYes, false, xml + QStringLiteral(" is not a session file")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " " + std::to_string(c.answer));
        test::TScriptedPrompterScope prompter;
        prompter->Answers = {c.answer};
        TSessionSaveController controller;
        int focused = 0;
        controller.FocusFileEdit = [&] { ++focused; };
        controller.DefaultExt = QStringLiteral("xif");
        controller.OwnFileName = own;
        controller.FileName = c.file;
        EXPECT_EQ(controller.btnSaveClick(), c.passes);
        EXPECT_EQ(focused, c.passes ? 0 : 1);
        // Compares the whole list, so a second message, or a question about the own file, would
        // fail the case.
        EXPECT_EQ(prompter->Messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

TEST(SessionSaveController, TheButtonsAndTheDescription)
{
    TPrivateHome home;
    test::TScriptedPrompterScope prompter;
    TSessionSaveController controller;
    controller.SetCaption(QStringLiteral("From : a.xml\r\nTo : T1"));
    // Each of the two line-break characters turns into one blank, hence the two blanks before
    // "To".
    EXPECT_EQ(controller.Description, QStringLiteral("Save Session (From : a.xml  To : T1)"));

    controller.FileName = home.Path(QStringLiteral("s.xin"));
    // Runs the same check as the save button and on success sets MakeBatch in addition to Saved.
    EXPECT_TRUE(controller.btnBatchClick());
    EXPECT_TRUE(controller.Saved);
    EXPECT_TRUE(controller.MakeBatch);
    controller.btnCancelClick();
    EXPECT_FALSE(controller.Saved);

    // Reset by hand, because it is still true from the click above and would hide whether the
    // failed check sets it.
    controller.MakeBatch = false;
    controller.FileName.clear();
    EXPECT_FALSE(controller.btnBatchClick()); // a failed check makes no batch file either
    EXPECT_FALSE(controller.MakeBatch);
}

TEST(BatchFileCreateController, TheKindAndTheProposedNames)
{
    // The kind is matched without regard to case, and an empty one counts as a session. The
    // options carry the lower-case word whatever was passed in: "TASK" gives "task".
    const struct
    {
        const char *kind, *label, *word;
    } kinds[] = {{"task", "Task File", "task"},
                 {"TASK", "Task File", "task"},
                 {"session", "Session File", "session"},
                 {"", "Session File", "session"}};
    for (const auto &k : kinds) {
        TBatchFileCreateController controller;
        controller.SetBatchKind(QLatin1String(k.kind));
        EXPECT_EQ(controller.SessionFileLabel, QLatin1String(k.label)) << k.kind;
        EXPECT_EQ(controller.BatchOptions().Kind, QLatin1String(k.word)) << k.kind;
    }
    // Only the last extension is exchanged, so "s.1.xin" gives "s.1.log" and "s.1.sh". A name
    // without one gets the new extension added, and the folder stays the same.
    const struct
    {
        const char *session, *log, *batch;
    } names[] = {{"/some/folder/a.xif", "/some/folder/a.log", "/some/folder/a.sh"},
                 {"/a b/s.1.xin", "/a b/s.1.log", "/a b/s.1.sh"},
                 {"/some/noext", "/some/noext.log", "/some/noext.sh"}};
    for (const auto &n : names) {
        TBatchFileCreateController controller;
        controller.SetSessionFile(QLatin1String(n.session));
        EXPECT_EQ(controller.SessionFile, QLatin1String(n.session));
        EXPECT_EQ(controller.LogFile, QLatin1String(n.log));
        EXPECT_EQ(controller.BatchFile, QLatin1String(n.batch));
    }
    TBatchFileCreateController none;
    EXPECT_EQ(none.SourceDBType(), QString()); // no logon, no kind
    EXPECT_EQ(none.DestDBType(), QString());
}

TEST(BatchFileCreateController, SavingChecksTheNamesAndTellsTheResult)
{
    QTemporaryDir dir;
    const QString session = dir.filePath(QStringLiteral("a.xif"));
    const QString batch = dir.filePath(QStringLiteral("a.sh"));
    // The names are checked in the order session, log, batch, and the first empty one ends the
    // check: the second row lacks two names but reports only the log file.
    const struct
    {
        QString session, log, batch, message;
    } refused[] = {
        {QString(), QStringLiteral("l"), QStringLiteral("b"), QStringLiteral("Please enter sessoin file name.")},
        {session, QString(), QString(), QStringLiteral("Please enter log file name.")},
        {session, QStringLiteral("l"), QString(), QStringLiteral("Please enter batch file name.")},
    };
    for (const auto &r : refused) {
        // Both buttons must refuse alike, so each row is tried with the one and with the other.
        for (const bool schedule : {false, true}) {
            test::TScriptedPrompterScope prompter;
            TBatchFileCreateController controller;
            controller.SessionFile = r.session;
            controller.LogFile = r.log;
            controller.BatchFile = r.batch;
            EXPECT_FALSE(schedule ? controller.btnScheduleTaskClick() : controller.btnOKClick());
            EXPECT_FALSE(controller.Confirmed);
            EXPECT_EQ(prompter->Messages, QStringList{r.message});
        }
    }

    test::TScriptedPrompterScope prompter;
    TBatchFileCreateController controller;
    QStringList opened;
    controller.OpenBatchFile = [&](const QString &file) {
        opened << file;
        return true;
    };
    // Fills in the log and batch names too, which is why the result is a.sh beside the session.
    // The session file itself does not exist yet, and the dialog does not ask for it.
    controller.SetSessionFile(session);
    ASSERT_TRUE(controller.btnOKClick());
    EXPECT_TRUE(controller.Confirmed);
    EXPECT_EQ(prompter->Messages, QStringList{QStringLiteral("File ") + batch + QStringLiteral(" Created.")});
    EXPECT_EQ(opened, QStringList{batch});
    QFile written(batch);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The script is read as raw bytes, so the expected name is put into the file system's encoding
    // before the search.
    EXPECT_TRUE(written.readAll().contains(QFile::encodeName(QStringLiteral("session=") + session)));

    // A batch file never takes the place of the session or the log it runs with, and an
    // existing file is replaced only when the user says so.
    const QByteArray sessionBytes("[Load]\nConvertType=XmlToTable\n");
    // Returns the result instead of asserting, so that the caller's ASSERT_TRUE ends the test
    // itself. Comparing the count also catches a short write.
    const auto put = [](const QString &name, const QByteArray &bytes) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(put(session, sessionBytes));
    const QString log = dir.filePath(QStringLiteral("a.log"));
    for (const QString &own : {session, log}) {
        test::TScriptedPrompterScope refusing;
        TBatchFileCreateController clash;
        clash.SetSessionFile(session);
        // Set after SetSessionFile, which would otherwise overwrite it with the proposed a.sh.
        clash.BatchFile = own;
        // No log file has been created at this point, so the clash is found by comparing names and
        // not by looking for an existing file.
        EXPECT_FALSE(clash.btnOKClick());
        EXPECT_EQ(refusing->Messages,
                  QStringList{QStringLiteral("The batch file can not be the session file or the log file.")});
    }
    // The refusal comes before anything is written, so the session keeps its bytes.
    EXPECT_EQ(ReadFileBytes(session), sessionBytes);
    for (const int answer : {mrNo, mrYes}) {
        test::TScriptedPrompterScope asking;
        asking->Answers = {answer};
        TBatchFileCreateController again;
        again.SetSessionFile(session);
        // Written again on each turn, so that there is a file to ask about and its old content can
        // be recognized.
        ASSERT_TRUE(put(batch, "mine"));
        EXPECT_EQ(again.btnOKClick(), answer == mrYes);
        // Looks only at the first message, since after mrYes the notice about the created file can
        // follow the question. With no message at all, value(0) gives an empty string and the
        // comparison fails without a crash.
        EXPECT_EQ(asking->Messages.value(0),
                  batch + QStringLiteral(" already exists.\r\nDo you want to replace it?"));
        // The old content must remain after mrNo and must be gone after mrYes; one comparison
        // covers both turns.
        EXPECT_EQ(ReadFileBytes(batch) == "mine", answer == mrNo);
    }

    // The scheduler is not there yet: the file is written and the dialog closes.
    TBatchFileCreateController scheduled;
    QStringList handed;
    scheduled.ScheduleTask = [&](const QString &file) { handed << file; };
    scheduled.SetSessionFile(dir.filePath(QStringLiteral("b.xif")));
    EXPECT_TRUE(scheduled.btnScheduleTaskClick());
    EXPECT_TRUE(scheduled.Confirmed);
    // The task gets the batch file, whose name was derived from the session: b.xif gives b.sh.
    EXPECT_EQ(handed, QStringList{dir.filePath(QStringLiteral("b.sh"))});
    scheduled.btnCancelClick();
    EXPECT_FALSE(scheduled.Confirmed);

    // Names typed relative to the current folder go whole into the batch file and its task,
    // which run from any folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    TBatchFileCreateController relative;
    relative.ScheduleTask = [&](const QString &file) { handed << file; };
    relative.SessionFile = QStringLiteral("c.xif");
    // A path with a detour through a folder that is not there: it has to arrive in the script as
    // c.log directly in the temporary folder, made absolute and with the ".." resolved.
    relative.LogFile = QStringLiteral("logs/../c.log");
    relative.BatchFile = QStringLiteral("c.sh");
    // The result is kept and checked only after the working folder is set back. An ASSERT here
    // would leave the whole process in a folder that is about to be removed.
    const bool saved = relative.btnScheduleTaskClick();
    QDir::setCurrent(before);
    ASSERT_TRUE(saved);
    // The list still holds b.sh from the dialog before, so the last entry is the one to look at.
    EXPECT_EQ(handed.constLast(), dir.filePath(QStringLiteral("c.sh")));
    const QByteArray script = ReadFileBytes(dir.filePath(QStringLiteral("c.sh")));
    EXPECT_TRUE(script.contains(QFile::encodeName(QStringLiteral("session=") + dir.filePath(QStringLiteral("c.xif")))));
    EXPECT_TRUE(script.contains(QFile::encodeName(QStringLiteral("logfile=") + dir.filePath(QStringLiteral("c.log")))));
}
