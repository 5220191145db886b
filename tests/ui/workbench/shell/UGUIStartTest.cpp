// The window's side of the program's start: what it installs into the engine's hooks.
#include "core/app/UApp.h"
#include "core/app/UTolvane.h"
#include "core/base/ULog.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/workbench/UMainForm.h"

#include <QDialog>
#include <QLabel>

namespace tolvane {
namespace {

TEST(GUIStart, ErrorsOfTheRunAreReportedInTheExceptionReportDialog)
{
    test::TPrivateStore store;
    auto *prompter = new test::TScriptedPrompter;
    std::unique_ptr<IPrompter> previous = SetPrompter(std::unique_ptr<IPrompter>(prompter));
    QStringList shown;
    prompter->OnShowModal = [&](QDialog &dialog) {
        shown << QString::fromLatin1(dialog.metaObject()->className());
        return mrCancel;
    };
    InstallGUIHooks();
    TExceptionStat::InitErrorLog();
    TLog::GetGlobalLogger().Error(u"Table not found"_qs);
    TExceptionStat::ReportIfErrors(u"The run ended with errors."_qs);
    TExceptionStat::FreeErrorLog();
    // The options dialog's creator is installed too: it asks the application object for the
    // database kind.
    QString optionsError;
    try {
        TTolvane::CreateOptionsDialog(nullptr);
    } catch (const std::exception &error) {
        optionsError = ErrorMessage(error);
    }
    EXPECT_EQ(optionsError, u"TDBConvertApp not create."_qs);

    TApp::SetReportHandler(nullptr);
    TExceptionStat::SetReportHandler(nullptr);
    TApp::SetUpdateCheckStarter(nullptr);
    TTolvane::SetOptionsDialogCreator(nullptr);
    SetPrompter(std::move(previous));
    EXPECT_EQ(shown, QStringList{u"tolvane::TExceptionReportDlg"_qs});
}

} // namespace
} // namespace tolvane
