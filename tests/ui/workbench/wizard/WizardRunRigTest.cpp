// Whole imports through the wizard's pages against the database rig, about what the run does
// beyond the rows: a record the table refuses goes to the bad file while the others are
// imported, the summary page's error limit stops the run, the folder page's move-to folder
// receives the imported files, and a session saved with its batch file runs from the shell.
// Skips without the rig's environment.
#include "WizardChainRig.h"

#include "core/db/logon/UDBLogon.h"
#include "core/db/logon/UDB2DBLogonOption.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"
#include "platform/UStringList.h"
#include "ui/base/UPrompter.h"

#include <QCheckBox>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// The desktop's program for a file, as the test makes it: it opens the file, or cannot.
class TTestOpener : public IOpener
{
public:
    explicit TTestOpener(bool opens) : FOpens(opens) {}
    bool Open(const QString &target) override
    {
        Opened << target;
        return FOpens;
    }
    QStringList Opened;

private:
    bool FOpens;
};

class WizardRunRig : public WizardChainRig
{
protected:
    void TearDown() override
    {
        SetOpener(nullptr);
        WizardChainRig::TearDown();
    }
    // The opener the batch-file dialog opens the new file with, for the rest of the test.
    TTestOpener &InstallOpener(bool opens)
    {
        auto opener = std::make_unique<TTestOpener>(opens);
        TTestOpener &installed = *opener;
        SetOpener(std::move(opener));
        return installed;
    }
    // The example with some of its attribute values replaced, as a file of the test's folder.
    QString WriteExample(const QString &name, const QList<std::pair<QString, QString>> &changes)
    {
        QString xml = QString::fromUtf8(ReadFileBytes(ExampleXml));
        for (const auto &[from, to] : changes) {
            EXPECT_TRUE(xml.contains(from)) << from.toStdString();
            xml.replace(from, to);
        }
        const QString file = FDir.filePath(name);
        WriteFileBytes(file, xml.toUtf8(), TFileWrite::Replace);
        return file;
    }
    // The file through the source and destination pages of a new 1-to-1 wizard (Append), to
    // its summary.
    void UpToTheSummary(const QString &file)
    {
        NewWizard<T1To1Wizard>("XmlToTable");
        Page(0).show();
        FillSourcePage(0, file);
        Next(0);
        ASSERT_EQ(FPrompter->Messages, QStringList());
        FillDestPage(1, 0);
        Next(1);
        ASSERT_EQ(FPrompter->Messages, QStringList());
        ExpectShown(2);
    }
    QString RunLog() const { return Control<QPlainTextEdit>(3, "memOutput").toPlainText(); }
    // The application's logon as the main window's logon leaves it: the one a batch file saves.
    void LogOnAsTheWindowDoes()
    {
        auto *logon = dynamic_cast<TDB2DBLogonOption *>(&FApp->TargetDBFactory()->GetLogon().GetLogonOption());
        ASSERT_TRUE(logon);
        logon->Username = qEnvironmentVariable("TOLVANE_RIG_USER");
        logon->Password = qEnvironmentVariable("TOLVANE_RIG_PASSWORD");
        logon->Database = qEnvironmentVariable("TOLVANE_RIG_DATABASE");
        logon->Protocol = QStringLiteral("TCPIP");
        logon->Hostname = qEnvironmentVariable("TOLVANE_RIG_SERVER");
        logon->Port = qEnvironmentVariable("TOLVANE_RIG_PORT");
    }
    // Runs the batch file from the shell with the program in the place of the running test,
    // which the batch file names; empty when it succeeded, else its output.
    static QString RunBatchFile(const QString &batch, const QString &program)
    {
        QString script = QString::fromUtf8(ReadFileBytes(batch));
        const QString running = u'\'' + ExecutablePath() + u'\'';
        EXPECT_TRUE(script.startsWith(QStringLiteral("#!"))) << script.toStdString();
        const QString interpreter = script.mid(2, script.indexOf(u'\n') - 2).trimmed();
        EXPECT_TRUE(script.contains(QStringLiteral("\n") + running + u' ')) << script.toStdString();
        script.replace(running, u'\'' + program + u'\'');
        WriteFileBytes(batch, script.toUtf8(), TFileWrite::Replace);
        QProcess run;
        run.start(interpreter, {batch});
        EXPECT_TRUE(run.waitForFinished(120000));
        if (run.exitCode() == 0)
            return QString();
        return QString::fromUtf8(run.readAllStandardError() + run.readAllStandardOutput());
    }
    static void Type(QLineEdit &edit, const QString &text)
    {
        edit.setFocus();
        edit.selectAll();
        QTest::keyClicks(&edit, text);
        EXPECT_EQ(edit.text(), text);
    }
};

QStringList Without(QStringList rows, const QList<int> &lineIds)
{
    for (int id : lineIds)
        rows.removeIf([&](const QString &row) { return row.startsWith(QString::number(id) + u' '); });
    return rows;
}

// A line whose SKU is too long for its column is refused by the table: the run goes on with
// the other lines, writes the refused record to the bad file beside the source, and its log
// names the error.
TEST_F(WizardRunRig, ARefusedRowGoesToTheBadFileAndTheOthersAreImported)
{
    const QString file = WriteExample(QStringLiteral("orders.xml"),
        {{QStringLiteral("sku=\"D-400\""), QStringLiteral("sku=\"D-400-MUCH-TOO-LONG\"")}});
    UpToTheSummary(file);
    Next(2);
    ExpectShown(3);
    Shoot(3, "ConvertRefusedRow");
    EXPECT_EQ(Rows(), Without(ExampleRows, {5}));
    const QString badFile = FDir.filePath(QStringLiteral("orders_bad.txt"));
    ASSERT_TRUE(QFileInfo::exists(badFile));
    const QString bad = QString::fromUtf8(ReadFileBytes(badFile));
    EXPECT_TRUE(bad.contains(QStringLiteral("D-400-MUCH-TOO-LONG"))) << bad.toStdString();
    EXPECT_FALSE(bad.contains(QStringLiteral("A-100"))) << bad.toStdString();
    const QString log = RunLog();
    for (const QString &said : {QStringLiteral("value too long"),
                                QStringLiteral("Please see the Bad File: ") + badFile,
                                QStringLiteral("1 rows can not convert.")})
        EXPECT_TRUE(log.contains(said)) << said.toStdString() << " in " << log.toStdString();
    EXPECT_EQ(Control<QLabel>(3, "lblNotify").text(), QStringLiteral("Error, please see log.    "));
}

// The summary page's errors to allow: above 0, the run stops once the refused rows exceed it,
// keeps the rows written before and says why; 0 allows any number.
TEST_F(WizardRunRig, TheErrorLimitStopsTheRun)
{
    const QString stop = QStringLiteral("Maxinum error count (1) exceeded. ");
    const struct
    {
        const char *limit;
        QStringList rows;
        bool stops;
    } cases[] = {
        {"1", Without(ExampleRows, {2, 3, 4, 5, 6}), true},
        {"0", Without(ExampleRows, {2, 3, 5}), false},
    };
    // Lines 2, 3 and 5 have a quantity that is not a number.
    const QString file = WriteExample(QStringLiteral("orders.xml"),
        {{QStringLiteral("qty=\"1\" cents=\"12000\""), QStringLiteral("qty=\"one\" cents=\"12000\"")},
         {QStringLiteral("qty=\"10\""), QStringLiteral("qty=\"ten\"")},
         {QStringLiteral("qty=\"3\""), QStringLiteral("qty=\"three\"")}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.limit);
        Sql(QStringLiteral("DELETE FROM %1").arg(FTable));
        UpToTheSummary(file);
        Type(Control<QLineEdit>(2, "edtErrorsToAllow"), QLatin1String(c.limit));
        Next(2);
        ExpectShown(3);
        EXPECT_EQ(Rows(), c.rows);
        // The reason shows on the notice line above the bar.
        const QString notice = Control<QLabel>(3, "lblNotify").text();
        EXPECT_TRUE(notice.startsWith(QStringLiteral("Error, please see log."))) << notice.toStdString();
        EXPECT_EQ(notice.contains(stop), c.stops) << notice.toStdString();
        FWizard.reset();
    }
}

// The folder page's move option: after the run, the imported files are in the move-to folder
// and no longer in the data folder.
TEST_F(WizardRunRig, TheImportedFilesOfAFolderMoveToTheMoveToFolder)
{
    const QString xml = QString::fromUtf8(ReadFileBytes(ExampleXml));
    const qsizetype first = xml.indexOf(QStringLiteral("  <order id=\"1001\""));
    const qsizetype third = xml.indexOf(QStringLiteral("  <order id=\"1003\""));
    ASSERT_TRUE(first > 0 && third > first);
    const QString folder = FDir.filePath(QStringLiteral("in"));
    const QString moveTo = FDir.filePath(QStringLiteral("done"));
    QDir().mkpath(folder);
    QDir().mkpath(moveTo);
    WriteFileBytes(folder + QStringLiteral("/a.xml"), (xml.left(third) + QStringLiteral("</orders>\n")).toUtf8(),
                   TFileWrite::Replace);
    WriteFileBytes(folder + QStringLiteral("/b.xml"), (xml.left(first) + xml.mid(third)).toUtf8(),
                   TFileWrite::Replace);

    NewWizard<TNTo1Wizard>("XmlSetToTable");
    Page(0).show();
    Paste(Control<QLineEdit>(0, "edtDataFolder"), folder);
    Choose(Control<QComboBox>(0, "cbbFilter"), QStringLiteral("*.xml"));
    QTest::mouseClick(&Control<QCheckBox>(0, "chkMoveFiles"), Qt::LeftButton);
    ASSERT_TRUE(Control<QLineEdit>(0, "edtMoveToFolder").isEnabled());
    Paste(Control<QLineEdit>(0, "edtMoveToFolder"), moveTo);
    Next(0);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    FillSourcePage(1, QString());
    Next(1);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    FillDestPage(2, 0);
    Next(2);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    Next(3);
    ExpectShown(4);
    EXPECT_EQ(Rows(), ExampleRows);
    EXPECT_EQ(QDir(moveTo).entryList(QDir::Files), QStringList({QStringLiteral("a.xml"), QStringLiteral("b.xml")}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
}

// The program beside the test's build tree, where the build puts it; empty when not built.
QString ProgramPath()
{
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (QFileInfo(dir.filePath(QStringLiteral("app/tolvane2"))).isExecutable())
            return dir.filePath(QStringLiteral("app/tolvane2"));
    } while (dir.cdUp());
    return QString();
}

// Save Session on the run page with "Save && Make Batch File": the batch file proposed beside
// the session file runs the session from the shell with the saved logon, and imports the rows
// again.
TEST_F(WizardRunRig, ASessionSavedWithItsBatchFileRunsFromTheShell)
{
    const QString program = ProgramPath();
    if (program.isEmpty())
        GTEST_SKIP() << "the program is not built beside the tests";
    LogOnAsTheWindowDoes();
    const TTestOpener &opener = InstallOpener(true);
    ImportTheExample(0, false);
    const QString session = FDir.filePath(QStringLiteral("orders.xif"));
    QStringList shown;
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        shown << dialog.objectName();
        if (auto *sessionEdit = dialog.findChild<QLineEdit *>(QStringLiteral("edtSessionFile")); sessionEdit
            && dialog.findChild<QPushButton *>(QStringLiteral("btnBatch"))) {
            Paste(*sessionEdit, session);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnBatch")), Qt::LeftButton);
        } else if (auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))) {
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        return dialog.result();
    };
    QTest::mouseClick(&Control<QPushButton>(3, "btnSaveConfig"), Qt::LeftButton);
    const QString batch = FDir.filePath(QStringLiteral("orders.sh"));
    EXPECT_EQ(FPrompter->Messages, QStringList({QStringLiteral("File %1 Created.").arg(batch)}));
    ASSERT_EQ(shown, QStringList({QStringLiteral("TSessionSaveDlg"), QStringLiteral("TLogonBatchFileCreateDlg")}));
    EXPECT_EQ(opener.Opened, QStringList(batch));
    ASSERT_TRUE(QFileInfo::exists(session));
    ASSERT_TRUE(QFileInfo::exists(batch));
    FWizard.reset();
    Sql(QStringLiteral("DELETE FROM %1").arg(FTable));

    // The batch file names the running program, here the test: the program takes its place.
    EXPECT_EQ(RunBatchFile(batch, program), QString());
    EXPECT_EQ(Rows(), ExampleRows);
}

// Saved over another session's file, with a logon, an update key and a section of its own, a
// session asks first and then holds itself alone: the batch file made with it logs on with the
// window's logon, which its dialog names, and the shell's run imports into the rig. The
// session's own source XML, chosen by mistake, is refused and stays as it was.
TEST_F(WizardRunRig, ASessionSavedOverAnotherRunsAsItselfFromTheShell)
{
    const QString program = ProgramPath();
    if (program.isEmpty())
        GTEST_SKIP() << "the program is not built beside the tests";
    LogOnAsTheWindowDoes();
    InstallOpener(false); // a desktop without a program for shell scripts
    const QString xml = WriteExample(QStringLiteral("orders.xml"), {});
    const QByteArray xmlContent = ReadFileBytes(xml);
    ImportTheExample(0, false, xml);
    const QString other = FDir.filePath(QStringLiteral("other.xif"));
    WriteFileBytes(other,
                   "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\n"
                   "UpdateKey=THEIR_KEY\n[Theirs]\nKey=1\n[TargetDB]\nDBType=DB2\n"
                   "Protocol=TCPIP\nHostname=elsewhere.invalid\nPort=1\nDatabase=ELSEWHERE\n"
                   "Username=someone\n",
                   TFileWrite::Replace);
    QStringList logon, command;
    FPrompter->Answers = {mrOk, mrYes}; // the refusal, then: replace the other session
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        if (auto *sessionEdit = dialog.findChild<QLineEdit *>(QStringLiteral("edtSessionFile"));
            sessionEdit && dialog.findChild<QPushButton *>(QStringLiteral("btnBatch"))) {
            dialog.show();
            Paste(*sessionEdit, xml);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnBatch")), Qt::LeftButton);
            EXPECT_TRUE(dialog.isVisible()); // the XML is not a session: the dialog stays
            Paste(*sessionEdit, other);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnBatch")), Qt::LeftButton);
        } else if (auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))) {
            logon << dialog.findChild<QLabel *>(QStringLiteral("lblDestDBOptionString"))->text();
            command << dialog.findChild<QLabel *>(QStringLiteral("lblCommand"))->text();
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        return dialog.result();
    };
    QTest::mouseClick(&Control<QPushButton>(3, "btnSaveConfig"), Qt::LeftButton);
    const QString batch = FDir.filePath(QStringLiteral("other.sh"));
    EXPECT_EQ(FPrompter->Messages,
              QStringList({xml + QStringLiteral(" is not a session file"),
                           other + QStringLiteral(" already exists.\r\nDo you want to replace it?"),
                           QStringLiteral("File %1 Created.").arg(batch),
                           QStringLiteral("Can not open %1: no program of the desktop opens it.")
                               .arg(batch)}));
    EXPECT_EQ(ReadFileBytes(xml), xmlContent);
    const QString rig = qEnvironmentVariable("TOLVANE_RIG_USER") + u'@'
                        + qEnvironmentVariable("TOLVANE_RIG_SERVER") + u':'
                        + qEnvironmentVariable("TOLVANE_RIG_PORT") + u':'
                        + qEnvironmentVariable("TOLVANE_RIG_DATABASE");
    ASSERT_EQ(logon.size(), 1);
    const QStringList logonLines = logon[0].split(u'\n');
    ASSERT_EQ(logonLines.size(), 2);
    EXPECT_EQ(logonLines[0], QStringLiteral("The logon ") + rig
                                 + QStringLiteral(" is written into the session file with its "
                                                  "password, and the file is made readable by "
                                                  "you only:"));
    EXPECT_TRUE(logonLines[1].contains(QStringLiteral(" db2_password=\"******\" ")))
        << qPrintable(logonLines[1]);
    ASSERT_TRUE(QFileInfo::exists(batch));
    EXPECT_EQ(command, QStringList(QString::fromUtf8(ReadFileBytes(batch)).split(u'\n').value(1)));
    const TIniFile saved(other);
    TStringList sections;
    saved.ReadSections(sections);
    EXPECT_EQ(sections.ToQStringList(), QStringList({"Load", "TargetDB"}));
    EXPECT_NE(saved.ReadString(QStringLiteral("Load"), QStringLiteral("UpdateKey"), {}),
              QStringLiteral("THEIR_KEY"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("TargetDB"), QStringLiteral("Database"), {}),
              qEnvironmentVariable("TOLVANE_RIG_DATABASE"));
    EXPECT_FALSE(
        saved.ReadString(QStringLiteral("TargetDB"), QStringLiteral("Password"), {}).isEmpty());
    FWizard.reset();
    Sql(QStringLiteral("DELETE FROM %1").arg(FTable));

    EXPECT_EQ(RunBatchFile(batch, program), QString());
    EXPECT_EQ(Rows(), ExampleRows);
}

} // namespace

// Close on the run page right after Save Session asks nothing: of a folder session whose run
// moved the imported file away and left a damaged one behind, saved over another session's
// file; and of a session opened from a file that names no kind and keeps an update key beside
// Replace, saved under a new name.
TEST_F(WizardRunRig, ASessionJustSavedClosesWithoutAQuestion)
{
    const auto saveAndClose = [this](int runPage, const QString &file) {
        FPrompter->Messages.clear();
        FPrompter->Answers = {mrYes}; // to a question to replace the file
        FPrompter->OnShowModal = [file](QDialog &dialog) {
            Paste(*dialog.findChild<QLineEdit *>(QStringLiteral("edtSessionFile")), file);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnSave")),
                              Qt::LeftButton);
            return dialog.result();
        };
        QTest::mouseClick(&Control<QPushButton>(runPage, "btnSaveConfig"), Qt::LeftButton);
        ASSERT_TRUE(QFileInfo::exists(file));
        FPrompter->Messages.clear();
        FPrompter->Answers = {mrNo};
        QTest::mouseClick(&Control<QPushButton>(runPage, "btnClose"), Qt::LeftButton);
        EXPECT_EQ(FPrompter->Messages, QStringList());
        EXPECT_FALSE(Page(runPage).isVisible());
    };

    const QString folder = FDir.filePath(QStringLiteral("in"));
    const QString moveTo = FDir.filePath(QStringLiteral("done"));
    QDir().mkpath(folder);
    QDir().mkpath(moveTo);
    WriteFileBytes(folder + QStringLiteral("/a.xml"), ReadFileBytes(ExampleXml), TFileWrite::Replace);
    WriteFileBytes(folder + QStringLiteral("/b.xml"), "<orders><order", TFileWrite::Replace);
    NewWizard<TNTo1Wizard>("XmlSetToTable");
    Page(0).show();
    Paste(Control<QLineEdit>(0, "edtDataFolder"), folder);
    Choose(Control<QComboBox>(0, "cbbFilter"), QStringLiteral("*.xml"));
    QTest::mouseClick(&Control<QCheckBox>(0, "chkMoveFiles"), Qt::LeftButton);
    Paste(Control<QLineEdit>(0, "edtMoveToFolder"), moveTo);
    Next(0);
    FillSourcePage(1, QString());
    Next(1);
    FillDestPage(2, 0);
    Next(2);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    Next(3);
    ExpectShown(4);
    ASSERT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("b.xml")});
    const QString other = FDir.filePath(QStringLiteral("my sess.xif"));
    WriteFileBytes(other, "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\n",
                   TFileWrite::Replace);
    saveAndClose(4, other);
    FWizard.reset();

    const QString xml = WriteExample(QStringLiteral("orders.xml"), {});
    const QString noKind = FDir.filePath(QStringLiteral("nokind.xif"));
    WriteFileBytes(noKind,
                   "[Load]\nSourceFile=" + xml.toUtf8()
                       + "\nDataItem=<orders>|<order>\nSublevel=2\nRecordOn=lines.line\n"
                         "MapColumns=1\nDestSchema="
                       + FSchema.toUtf8()
                       + "\nDestTable=ORDER_LINES\nLoadType=1\nUpdateKey=LINE_ID\nDestFields="
                         "ORDER_ID*int4**|STATUS*varchar(10)**|CUSTOMER*varchar(40)**|"
                         "CITY*varchar(40)**|ORDERED*date*YYYY-MM-DD*|LINE_ID*int4**|"
                         "SKU*varchar(10)**|QTY*int4**|PRICE_CENTS*int4**\n",
                   TFileWrite::Replace);
    OpenAtTheSummary(noKind, [&] {
        Next(2);
        ExpectShown(3);
        EXPECT_EQ(Rows(), ExampleRows);
        saveAndClose(3, FDir.filePath(QStringLiteral("saved1.xif")));
    });
}
