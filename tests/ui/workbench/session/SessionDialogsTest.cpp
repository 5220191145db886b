/*
 * Drives the session save dialog and the batch file dialog the way a user does, by typing and
 * clicking in the real controls. No modal loop runs: the scripted prompter hands each dialog to
 * the OnShowModal callback, which works the controls and returns the dialog's result, while
 * message texts gather in Messages. What the callback sees goes into lists that are compared once
 * the call that opened the dialog is back. The opener is shared state, so tests that create a
 * batch file install a recording one and put the previous one back. The last test checks the forms
 * without executing them.
 */
#include "ui/workbench/pages/session/ULogonBatchFileCreateDlg.h"
#include "ui/workbench/pages/session/USessionSaveDlg.h"

#include "core/app/UBatchFileCreator.h"
#include "core/app/UBatchOptions.h"
#include "core/db/logon/UDB2DBLogonOption.h"
#include "platform/UFileIO.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/base/UPrompter.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/workbench/pages/wizard/UKeepWizardPageClasses.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Finds a control by object name at any depth of the form. gtest's ASSERT macros need a void
// function, so a missing control is reported by its name with EXPECT and null is still returned to
// the caller.
template <class T> T *Control(QWidget &form, const char *name)
{
    T *control = form.findChild<T *>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Stands in for the desktop, so that no program is started for a created file. The target is
// recorded before the result is given, hence a refused open is listed as well.
class TRecordingOpener : public IOpener
{
public:
    bool Open(const QString &target) override
    {
        Opened << target;
        return Opens;
    }
    QStringList Opened;
    // False for a desktop without a program for the file.
    bool Opens = true;
};

} // namespace

TEST(SessionSaveDlg, AFailedCheckKeepsTheDialogAndTheCompletedNameIsShown)
{
    QTemporaryDir dir;
    test::TScriptedPrompterScope prompter;
    TSessionSaveDlg dialog;
    dialog.Controller().FileName = dir.filePath(QStringLiteral("s"));
    dialog.Controller().DefaultExt = QStringLiteral("xin");
    // The caption has a line break, but the label has one line: "\r\n" is expected back as two
    // blanks.
    dialog.Controller().SetCaption(QStringLiteral("From : folder\r\nTo : T1"));
    QStringList seen;
    prompter->OnShowModal = [&](QDialog &shown) {
        // The callback replaces the modal loop, so the dialog must be shown by hand. Without this,
        // isVisible() would be false from the start and could not tell a refused click from an
        // accepted one.
        shown.show();
        auto *edit = Control<TVxFilenameEdit>(shown, "edtSessionFile");
        seen << edit->FileName() << Control<QLabel>(shown, "lblSessionDesc")->text();
        // An empty name makes the check behind Save fail: one message is given and the dialog
        // stays open.
        edit->SetFileName(QString());
        Control<QPushButton>(shown, "btnSave")->click();
        seen << QString::number(shown.isVisible());
        edit->SetFileName(dir.filePath(QStringLiteral("s")));
        // The batch button saves as well, and also sets MakeBatch. The name "s" passes the check
        // and gets the default extension, which makes it "s.xin".
        Control<QPushButton>(shown, "btnBatch")->click();
        seen << QString::number(shown.isVisible()) << edit->FileName();
        return shown.result();
    };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(dialog.MakeBatch());
    // In order: the name as it was given, still without an extension; the caption; "1" for visible
    // after the refused Save; "0" for closed after the batch button; the completed name.
    EXPECT_EQ(seen, (QStringList{dir.filePath(QStringLiteral("s")), "Save Session (From : folder  To : T1)",
                                 "1", "0", dir.filePath(QStringLiteral("s.xin"))}));
    EXPECT_EQ(prompter->Messages, QStringList{"Please choose/enter Sessoin file."});
    EXPECT_EQ(dialog.Controller().FileName, dir.filePath(QStringLiteral("s.xin")));
}

// A session named by typing may hold blanks in its folder and its name: it is saved under the
// whole name, never under the text before the first blank.
TEST(SessionSaveDlg, ATypedNameWithBlanksIsTakenWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("my sessions")));
    const QString typed = dir.filePath(QStringLiteral("my sessions/a b.xif"));
    test::TScriptedPrompterScope prompter;
    TSessionSaveDlg dialog;
    dialog.Controller().FileName = dir.filePath(QStringLiteral("s.xif"));
    dialog.Controller().DefaultExt = QStringLiteral("xif");
    prompter->OnShowModal = [&](QDialog &shown) {
        shown.show();
        auto *edit = Control<TVxFilenameEdit>(shown, "edtSessionFile");
        edit->setFocus();
        // With the proposed "s.xif" selected, the first key replaces it; otherwise the typed path
        // would be mixed into the old one.
        edit->selectAll();
        // Sends a key event for each character, so the box handles the blanks as typed input,
        // which a call of SetFileName would not test.
        QTest::keyClicks(edit, typed);
        QTest::mouseClick(Control<QPushButton>(shown, "btnSave"), Qt::LeftButton);
        return shown.result();
    };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Controller().FileName, typed);
    EXPECT_TRUE(prompter->Messages.isEmpty()) << prompter->Messages.join(u'\n').toStdString();
}

TEST(LogonBatchFileCreateDlg, OpenedForASessionItProposesTheNamesAndChecksThemOnOk)
{
    KeepWizardPageClasses();
    QTemporaryDir dir;
    const QString session = dir.filePath(QStringLiteral("a.xif"));
    test::TScriptedPrompterScope prompter;
    auto opener = std::make_unique<TRecordingOpener>();
    // Taken before the move below, which leaves the pointer empty. The reference is good only
    // while this opener is installed, so its list has to be read before the previous opener is put
    // back.
    TRecordingOpener &opened = *opener;
    auto previousOpener = SetOpener(std::move(opener));
    QStringList seen;
    prompter->OnShowModal = [&](QDialog &shown) {
        shown.show();
        auto *batch = Control<TVxFilenameEdit>(shown, "edtBatchFile");
        seen << Control<QLabel>(shown, "lblSessionFile")->text()
             << Control<TVxFilenameEdit>(shown, "edtLogFile")->FileName() << batch->FileName()
             << batch->DefaultExt() << batch->Filter();
        // Empties the box by keys alone, so the first OK meets a missing batch file name and must
        // leave the dialog open.
        batch->setFocus();
        QTest::keyClick(batch, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(batch, Qt::Key_Delete);
        Control<QPushButton>(shown, "btnOK")->click();
        seen << QString::number(shown.isVisible());
        // The script is proposed as ".sh", and any other name is taken as it is.
        QTest::keyClicks(batch, dir.filePath(QStringLiteral("run.bat")));
        Control<QPushButton>(shown, "btnOK")->click();
        seen << QString::number(shown.isVisible());
        return shown.result();
    };
    // As after "Save && Make Batch File": the creator makes the dialog by its name.
    TLogonBatchFileCreator creator(nullptr, nullptr);
    creator.ExecuteForSession(session);
    // For a.xif the dialog proposes a.log and a.sh beside it. The closing "1" and "0" are the
    // dialog's visibility after OK with an empty name and after OK with run.bat.
    EXPECT_EQ(seen, (QStringList{"Session File", dir.filePath(QStringLiteral("a.log")),
                                 dir.filePath(QStringLiteral("a.sh")), "sh",
                                 "Shell scripts (*.sh)|*.sh|All files (*)|*", "1", "0"}));
    // The first message comes from the refused OK, the second after the dialog has closed and the
    // file is written.
    EXPECT_EQ(prompter->Messages,
              (QStringList{"Please enter batch file name.",
                           QStringLiteral("File ") + dir.filePath(QStringLiteral("run.bat")) + " Created."}));
    EXPECT_EQ(opened.Opened, QStringList{dir.filePath(QStringLiteral("run.bat"))});
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("run.bat"))));
    // Comes last, after the final use of the recording opener's list.
    SetOpener(std::move(previousOpener));
}

TEST(LogonBatchFileCreateDlg, TaskKindAndCancel)
{
    test::TScriptedPrompterScope prompter;
    TLogonBatchFileCreateDlg dialog;
    // The kind is given with a capital and kept as "task", while the label changes at once, before
    // the dialog is shown.
    dialog.SetBatchKind(QStringLiteral("Task"));
    EXPECT_EQ(Control<QLabel>(dialog, "lblSessionFile")->text(), QStringLiteral("Task File"));
    EXPECT_EQ(dialog.BatchOptions().Kind, QStringLiteral("task"));
    prompter->OnShowModal = [&](QDialog &shown) {
        shown.show();
        Control<QPushButton>(shown, "btnCancel")->click();
        return shown.result();
    };
    // Cancel has to show in both places, the result of Execute and the Confirmed flag.
    EXPECT_EQ(dialog.Execute(), mrCancel);
    EXPECT_FALSE(dialog.Confirmed());
}

// A typed path completes in its own box: no list opens over the next box, the first click on that
// box reaches it, and Return presses OK with the completed name, in both dialogs.
TEST(SessionDialogs, PathsCompleteInTheBoxAndReturnPressesOk)
{
    KeepWizardPageClasses();
    QTemporaryDir dir;
    // Completion needs names that exist on disk, so both files are made first, empty. That run.bat
    // is there also brings up the question about replacing it later on.
    for (const char *name : {"saved.xif", "run.bat"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    test::TScriptedPrompterScope prompter;
    auto opener = std::make_unique<TRecordingOpener>();
    auto previousOpener = SetOpener(std::move(opener));
    // Types the start of a name into the box: it shows the whole name, with no list.
    const auto typeStart = [&](QDialog &shown, const char *box, const char *start,
                               const char *completed) {
        auto *edit = Control<TVxFilenameEdit>(shown, box);
        // A real click instead of setFocus(): a list left open by the box before would take this
        // click, and the focus check after it would fail.
        QTest::mouseClick(edit, Qt::LeftButton);
        EXPECT_TRUE(edit->hasFocus()) << box;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // For example, "sav" typed after the folder must leave "saved.xif" in the box.
        QTest::keyClicks(edit, dir.filePath(QLatin1String(start)));
        EXPECT_EQ(edit->text(), dir.filePath(QLatin1String(completed))) << box;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << box;
    };
    prompter->OnShowModal = [&](QDialog &shown) {
        shown.show();
        shown.activateWindow();
        // Keyboard focus exists only in an active window; without the wait, hasFocus() could be
        // false and focusWidget() null.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
        // One callback serves both dialogs. Both have edtSessionFile, so the batch file box is
        // what tells them apart.
        if (shown.findChild<QWidget *>(QStringLiteral("edtBatchFile"))) {
            typeStart(shown, "edtSessionFile", "sav", "saved.xif");
            typeStart(shown, "edtLogFile", "sav", "saved.xif"); // reached by the first click
            // The log box has just completed to the session file's name, so it gets a name of its
            // own before Return is pressed. This only sets text: run.bat stays the one file that
            // "ru" can match.
            Control<TVxFilenameEdit>(shown, "edtLogFile")->SetFileName(dir.filePath(QStringLiteral("run.log")));
            typeStart(shown, "edtBatchFile", "ru", "run.bat");
            // The key goes to the box that has the focus, not to the button, so the dialog closes
            // only if Return is passed on to OK.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            typeStart(shown, "edtSessionFile", "sav", "saved.xif");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        return shown.result();
    };
    TSessionSaveDlg save;
    save.Controller().DefaultExt = QStringLiteral("xif");
    save.Controller().OwnFileName = dir.filePath(QStringLiteral("saved.xif")); // saved unasked
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.Controller().FileName, dir.filePath(QStringLiteral("saved.xif")));

    // run.bat is there (the box completes its name): replacing it is asked first.
    TLogonBatchFileCreator creator(nullptr, nullptr);
    // The answer must be queued before the call, because the question is asked while
    // ExecuteForSession runs.
    prompter->Answers = {mrYes};
    creator.ExecuteForSession(dir.filePath(QStringLiteral("a.xif")));
    const QString batch = dir.filePath(QStringLiteral("run.bat"));
    // The prompter has served both dialogs, so this list also shows that saving over the existing
    // saved.xif asked nothing.
    EXPECT_EQ(prompter->Messages,
              QStringList({batch + QStringLiteral(" already exists.\r\nDo you want to replace it?"),
                           QStringLiteral("File ") + batch + " Created."}));
    SetOpener(std::move(previousOpener));
}

// The dialog shows the command the batch file holds and the logon it runs with: the window's,
// written over the session file's own (a tunnel's too). A batch file the desktop cannot open is
// said in a message.
TEST(LogonBatchFileCreateDlg, ShowsTheCommandAndTheLogonTheBatchFileRunsWith)
{
    KeepWizardPageClasses();
    TDB2DBLogonOption::KeepClass();
    QTemporaryDir dir;
    const QString session = dir.filePath(QStringLiteral("a.xif"));
    // The file's own logon differs from the window's in user and database and goes through a
    // tunnel, so anything left of it after the run would be noticed.
    const QByteArray own = "[Load]\nConvertType=XmlToTable\n[TargetDB]\nUsername=owner\n"
                           "Database=THEIRS\nProtocol=Standard\nUseSSH=1\nSSHHost=gate\n"
                           "SSHPort=2222\nSSHUserName=tunnel\n";
    WriteFileAtomic(session, own, 0600);
    TDB2DBLogonOption window;
    window.Username = QStringLiteral("me");
    window.Password = QStringLiteral("pw");
    window.Database = QStringLiteral("MINE");
    window.Protocol = QStringLiteral("Standard");
    test::TScriptedPrompterScope prompter;
    auto opener = std::make_unique<TRecordingOpener>();
    // Set before the move, after which the pointer is empty.
    opener->Opens = false;
    auto previousOpener = SetOpener(std::move(opener));
    QStringList logons, commands;
    prompter->OnShowModal = [&](QDialog &shown) {
        shown.show();
        logons << Control<QLabel>(shown, "lblDestDBOptionString")->text();
        commands << Control<QLabel>(shown, "lblCommand")->text();
        // Another session file, without a logon of its own: the window's is written into it too.
        Control<TVxFilenameEdit>(shown, "edtSessionFile")->SetFileName(dir.filePath(QStringLiteral("b.xif")));
        logons << Control<QLabel>(shown, "lblDestDBOptionString")->text();
        // The logon written, with its parameters, fits: the empty source side gives its room.
        EXPECT_FALSE(Control<QFrame>(shown, "pnlSourceDB")->isVisible());
        // No event loop runs between the change of text and the measuring, so the pending layout
        // is carried out here; otherwise the height could be that of the earlier text.
        shown.layout()->activate();
        const auto *written = Control<QLabel>(shown, "lblDestDBOptionString");
        // heightForWidth() is the height the wrapped text needs at the label's present width; a
        // smaller label would cut lines off.
        EXPECT_GE(written->height(), written->heightForWidth(written->width()));
        // Back to the first session, so the batch file is made for it and its command can be
        // compared with the one shown at the start.
        Control<TVxFilenameEdit>(shown, "edtSessionFile")->SetFileName(session);
        commands << Control<QLabel>(shown, "lblCommand")->text();
        Control<QPushButton>(shown, "btnOK")->click();
        return shown.result();
    };
    // There is no source logon, only a target. The creator gets the address of the window's logon,
    // which is declared earlier and so outlives it.
    TLogonBatchFileCreator creator(nullptr, &window);
    creator.ExecuteForSession(session);
    // Done ahead of the checks, since the ASSERT below can leave the test early and would
    // otherwise leave this test's opener installed.
    SetOpener(std::move(previousOpener));

    // The expected text is built from the window's own parameters with the password masked. The
    // quotes are part of the search, so a "pw" inside another value would stay as it is.
    const QString written = "The logon me@MINE is written into the session file with its "
                            "password, and the file is made readable by you only:\n"
                            + window.GetParamsText().trimmed().replace(
                                "\"" + window.Password + "\"", "\"******\"");
    // Both texts are the same, although the first session file has a logon of its own and the
    // second has none.
    EXPECT_EQ(logons, (QStringList{written, written}));
    const QString batch = dir.filePath(QStringLiteral("a.sh"));
    const QStringList lines = QString::fromUtf8(ReadFileBytes(batch)).split(u'\n');
    // Stops the test on any other size, because lines[1], the command, is read next. The split
    // keeps empty parts, so a line end at the end of the file counts as one more entry.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(commands, (QStringList{lines[1], lines[1]}));
    // Read back into a fresh object, so what is compared comes from the file. UseSSH=1 stood in
    // the same section before, and must no longer be in force.
    TDB2DBLogonOption saved;
    saved.LoadFromIni(session, QStringLiteral("TargetDB"));
    EXPECT_EQ(saved.GetLogonName(), window.GetLogonName()); // the window's, as the dialog said
    EXPECT_FALSE(saved.UseSSH);
    // A failed open does not undo the creation: the file is announced first, and the second
    // message tells only of the opening.
    EXPECT_EQ(prompter->Messages,
              (QStringList{QStringLiteral("File ") + batch + " Created.",
                           QStringLiteral("Can not open ") + batch
                               + ": no program of the desktop opens it."}));
}

TEST(SessionDialogs, SmokeAtScaleOneAndTwo)
{
    {
        TSessionSaveDlg dialog;
        // Taken before any text is set, so this is the size the form has when newly made.
        EXPECT_EQ(dialog.size(), QSize(463, 159));
        Control<QLabel>(dialog, "lblSessionDesc")
            ->setText(QStringLiteral("Save Session (From : /home/user/data/orders.xml  To : DB2ADMIN.ORDERS)"));
        test::SmokeForm(dialog,
                        {QStringLiteral("edtSessionFile"), QStringLiteral("btnBatch"),
                         QStringLiteral("btnSave"),
                         QStringLiteral("btnCancel"), QStringLiteral("edtSessionFile")},
                        QStringLiteral("SessionSaveDlg"));
    }
    {
        TLogonBatchFileCreateDlg dialog;
        EXPECT_EQ(dialog.size(), QSize(460, 367));
        dialog.SetSessionFile(QStringLiteral("/home/user/Tolvane2/orders.xif"));
        // The dialog is not executed here, so the labels are filled by hand with long sample
        // texts.
        Control<QLabel>(dialog, "lblDestDBType")->setText(QStringLiteral("DB2 (Target DB)"));
        Control<QFrame>(dialog, "pnlSourceDB")->hide(); // as Execute leaves it without a source
        Control<QLabel>(dialog, "lblDestDBOptionString")
            ->setText(QStringLiteral("The logon db2admin@db.example.com:50000:SAMPLE via SSH "
                                     "tunnel@gate.example.com:22 is written into the session file "
                                     "with its password, and the file is made readable by you "
                                     "only:\ndb2_username=\"db2admin\" db2_password=\"******\" "
                                     "db2_server=\"SAMPLE\" db2_protocol=\"TCPIP\" "
                                     "db2_hostname=\"db.example.com\" db2_port=\"50000\" "
                                     "db2_unicode=\"False\""));
        test::SmokeForm(dialog,
                        {QStringLiteral("edtSessionFile"), QStringLiteral("edtLogFile"),
                         QStringLiteral("edtBatchFile"), QStringLiteral("btnScheduleTask"), QStringLiteral("btnOK"),
                         QStringLiteral("btnCancel"), QStringLiteral("edtSessionFile")},
                        QStringLiteral("LogonBatchFileCreateDlg"));
    }
}
