#pragma once
// The main window on the database rig with the program's own DB2 side: the application object,
// a schema of the test's own and a window whose dialogs a scripted prompter answers, the logon
// form with the values tests/rig/postgres.sh prints for the user to type.
#include "RigLogon.h"
#include "tests/ui/workbench/logon/LogonTestSupport.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"

#include "core/app/UTolvane2.h"
#include "core/db/dialect/UDBDictionary.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/logon/UDB2DBLogonOption.h"
#include "core/db/logon/UDBLogon.h"
#include "core/db/logon/USSHConnection.h"
#include "core/db/sql/USqlExecutor.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UGuard.h"
#include "ui/workbench/UMainForm.h"
#include "ui/workbench/logon/UDB2LogonForm.h"
#include "ui/workbench/shell/UAppSettings.h"
#include "ui/workbench/shell/UDBConvertFormManager.h"
#include "ui/workbench/shell/UDBInfoDlg.h"
#include "ui/workbench/shell/UDBObjectTreeModel.h"
#include "ui/workbench/shell/UMDIFormManager.h"
#include "ui/workbench/shell/UMDIPager.h"
#include "ui/workbench/shell/UWorkbenchClasses.h"
#include "ui/workbench/sql/USqlForm.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeView>

namespace tolvane::test {

// The program's application object with its DB2 side, a schema of the test's own on the rig
// (two tables and a view, made through a connection of the test's own) and a window whose
// dialogs the scripted prompter answers: the logon form gets the rig's logon with Password.
class MainFormRig : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!ConnectToRig(Setup.GetConnection()))
            GTEST_SKIP() << RigAbsent;
        // A schema of the test's own: CTest runs the tests in parallel processes.
        Schema = QStringLiteral("_%1_").arg(QCoreApplication::applicationPid());
        Run(QStringLiteral("drop schema if exists \"%1\" cascade").arg(Schema));
        Run(QStringLiteral("create schema \"%1\"").arg(Schema));
        Run(QStringLiteral("create table \"%1\".\"ORDERS\" (ID integer)").arg(Schema));
        Run(QStringLiteral("create table \"%1\".\"CUSTOMERS\" (ID integer)").arg(Schema));
        Run(QStringLiteral("create view \"%1\".\"OPEN_ORDERS\" as select ID from \"%1\".\"ORDERS\"")
                .arg(Schema));

        TAppSettings::SetShowLaunch(false);
        Previous = SetPrompter(std::move(OwnPrompter));
        Prompter->OnShowModal = [this](QDialog &dialog) { return Answer(dialog); };
        TTolvane2::Instance();
        // After the application's own handler: what would be shown to the user lands here.
        PreviousHandler = SetExceptionHandler(
            [this](const std::exception &error) { Errors << ErrorMessage(error); });
        Form = std::make_unique<TMainForm>();
        Form->show();
    }
    void TearDown() override
    {
        if (!Form)
            return;
        Form.reset();
        TWorkbenchClasses::Forget(TWorkbenchClasses::SqlForm);
        // The application's handler goes back first; freeing the application restores the one
        // it found.
        SetExceptionHandler(PreviousHandler);
        TApp::FreeInstance();
        SetPrompter(std::move(Previous));
        Run(QStringLiteral("drop schema if exists \"%1\" cascade").arg(Schema));
    }

    void Run(const QString &sql) { Setup.GetSqlExecutor().ExecuteSql(sql); }

    int Answer(QDialog &dialog)
    {
        Shown << QString::fromLatin1(dialog.metaObject()->className());
        dialog.show();
        if (qobject_cast<TDB2LogonForm *>(&dialog)) {
            if (!LogonTyped)
                TypeLogon(dialog);
            QTest::mouseClick(Find<QPushButton>(dialog, "btnConnect"), Qt::LeftButton);
        } else if (qobject_cast<TDBInfoDlg *>(&dialog)) {
            QApplication::clipboard()->clear();
            QTest::mouseClick(Find<QPushButton>(dialog, "btnCopy"), Qt::LeftButton);
            Copied = QApplication::clipboard()->text();
        }
        return dialog.result();
    }
    // Types the values tests/rig/postgres.sh prints for the user (tools/example.sh --keep shows
    // them) into the boxes of the labels they stand after, with Password for the password.
    void TypeLogon(QWidget &form)
    {
        QProcess logon;
        logon.start(QStringLiteral("bash"),
                    {QStringLiteral(TOLVANE_SOURCE_DIR "/tests/rig/postgres.sh"),
                     QStringLiteral("logon"), QStringLiteral(TOLVANE_ARTIFACT_DIR "/..")});
        ASSERT_TRUE(logon.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(logon.readAllStandardOutput())
                                      .split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
        for (const QString &line : lines) {
            static const QRegularExpression labelAndValue(QStringLiteral("^\\s*(\\S+)\\s\\s+(.*)$"));
            const QRegularExpressionMatch match = labelAndValue.match(line);
            ASSERT_TRUE(match.hasMatch()) << line.toStdString();
            const QString label = match.captured(1);
            TypeInto(form, label, label == u"Password"_qs ? Password : match.captured(2));
        }
    }
    // Types the text into the box of the label, as the user does: a line edit (or an editable
    // combo box's) emptied first, a radio button of a group clicked.
    static void TypeInto(QWidget &form, const QString &label, const QString &text)
    {
        QWidget *box = nullptr;
        for (QLabel *each : form.findChildren<QLabel *>())
            if (each->text() == label && each->isVisibleTo(&form))
                box = each->buddy();
        ASSERT_NE(box, nullptr) << "no box labelled " << label.toStdString();
        if (auto *combo = qobject_cast<QComboBox *>(box))
            box = combo->lineEdit();
        if (auto *line = qobject_cast<QLineEdit *>(box)) {
            line->setFocus();
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
            QTest::keyClicks(line, text);
            EXPECT_EQ(line->text(), text) << label.toStdString();
            return;
        }
        for (QRadioButton *button : box->findChildren<QRadioButton *>())
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                EXPECT_TRUE(button->isChecked()) << label.toStdString();
                return;
            }
        ADD_FAILURE() << "no " << text.toStdString() << " for " << label.toStdString();
    }
    template <class T> static T *Find(const QObject &parent, const char *name)
    {
        T *found = parent.findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The query windows are the program's own, until the test ends.
    static void KnowQueryWindows()
    {
        TWorkbenchClasses::KeepForm(TWorkbenchClasses::SqlForm,
                                    [](QWidget *parent) -> QWidget * { return new TSqlForm(parent); });
    }

    // Logs off answering Yes when asked to stop a running statement: the milliseconds it took.
    qint64 LogOffStoppingTheStatement()
    {
        QElapsedTimer clock;
        clock.start();
        Prompter->Answers = {mrYes};
        Form->Action(u"actLogoff"_qs)->trigger();
        return clock.elapsed();
    }

    bool Enabled(const char *name) const { return Form->Action(QLatin1String(name))->isEnabled(); }
    QTreeView &Tree() const { return *Find<QTreeView>(*Form, "tvDB"); }
    QComboBox &Chooser() const { return *Find<QComboBox>(*Form, "cbbSchema"); }
    const TDBObjectTreeModel &Model() const
    {
        return *static_cast<const TDBObjectTreeModel *>(Tree().model());
    }
    QStringList ChooserItems() const
    {
        QStringList items;
        for (int i = 0; i < Chooser().count(); ++i)
            items << Chooser().itemText(i);
        return items;
    }
    // The names the tree shows below a group once it has laid out its open nodes.
    QStringList Listed(TDBObjectTreeModel::TNodeKind group) const
    {
        Tree().doItemsLayout();
        const QModelIndex parent = Model().GroupIndex(group);
        QStringList names;
        for (int row = 0; row < Model().rowCount(parent); ++row)
            names << Model().index(row, 0, parent).data().toString();
        names.sort();
        return names;
    }
    // Picks the schema in the chooser as the user does.
    void Pick(const QString &schema)
    {
        const int index = Chooser().findText(schema);
        ASSERT_GE(index, 0) << schema.toStdString();
        Chooser().setCurrentIndex(index);
    }
    void LogOnAndPickTheSchema()
    {
        Form->Action(u"actLogon"_qs)->trigger();
        ASSERT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
        ASSERT_TRUE(Enabled("actLogoff"));
        Pick(Schema);
    }
    QAction &TreeCommand(const char *caption) const
    {
        for (QAction *action : Find<QMenu>(*Form, "pmTree")->actions()) {
            if (action->text() == QLatin1String(caption))
                return *action;
        }
        ADD_FAILURE() << caption;
        return *Form->Action(u"actExit"_qs);
    }
    void SelectTable(const QString &name)
    {
        const QModelIndex tables = Model().GroupIndex(TDBObjectTreeModel::nkTables);
        Listed(TDBObjectTreeModel::nkTables);
        for (int row = 0; row < Model().rowCount(tables); ++row) {
            if (Model().index(row, 0, tables).data() == name)
                Tree().setCurrentIndex(Model().index(row, 0, tables));
        }
        ASSERT_EQ(Tree().currentIndex().data().toString(), name);
    }
    QStringList RigTables() { return Setup.GetDictionary().GetTables(Schema); }

    test::TPrivateStore Store;
    TRigValues Rig;
    TDBObjectFactory Setup{QStringLiteral("DB2")};
    QString Schema;
    QString Password = Rig.Password;
    bool LogonTyped = false;
    // Handed to the program in SetUp; freed with the fixture when the test is skipped.
    std::unique_ptr<test::TScriptedPrompter> OwnPrompter = std::make_unique<test::TScriptedPrompter>();
    test::TScriptedPrompter *Prompter = OwnPrompter.get();
    std::unique_ptr<IPrompter> Previous;
    TExceptionHandler PreviousHandler;
    QStringList Errors;
    QStringList Shown;
    QString Copied;
    std::unique_ptr<TMainForm> Form;
};

} // namespace tolvane::test
