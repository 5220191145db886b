#include "ui/workbench/pages/session/ULogonBatchFileCreateDlg.h"

#include "core/base/URttiUtil.h"
#include "platform/UPrompter.h"
#include "ui/base/UPrompter.h"
#include "ui/scheduler/TaskList.h"
#include "ui/workbench/shell/UWorkbenchClasses.h"
#include "ui_ULogonBatchFileCreateDlg.h"

namespace tolvane {

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(QWidget *parent)
    : TBatchFileCreateDlg(parent), FUi(std::make_unique<Ui::TLogonBatchFileCreateDlg>())
{
    FUi->setupUi(this);
    FormCreate();
    connect(FUi->btnOK, &QPushButton::clicked, this,
            [this] { Finish(&TBatchFileCreateController::btnOKClick); });
    connect(FUi->btnScheduleTask, &QPushButton::clicked, this,
            [this] { Finish(&TBatchFileCreateController::btnScheduleTaskClick); });
    connect(FUi->btnCancel, &QPushButton::clicked, this, [this] {
        Controller().btnCancelClick();
        reject();
    });
}

TLogonBatchFileCreateDlg::~TLogonBatchFileCreateDlg() = default;

void TLogonBatchFileCreateDlg::FormCreate()
{
    Bind(FUi->lblSessionFile, FUi->edtSessionFile, FUi->edtLogFile, FUi->edtBatchFile);
    // A shell script, though any name will do.
    FUi->edtBatchFile->SetDefaultExt(QStringLiteral("sh"));
    FUi->edtBatchFile->SetFilter(QStringLiteral("Shell scripts (*.sh)|*.sh|All files (*)|*"));
    // The desktop's program for the file stands in for the editor the batch file opens in.
    Controller().OpenBatchFile = [](const QString &batchFile) { return Opener().Open(batchFile); };
    // What the batch file will do follows the names as they are edited.
    FollowNames();
    // The task list, unowned, starts a new task for the batch file and is then shown modally.
    Controller().ScheduleTask = [](const QString &batchFile) {
        const std::unique_ptr<QWidget> form(
            TWorkbenchClasses::CreateForm(TWorkbenchClasses::TaskListForm));
        auto *taskList = TRttiUtil::CastTo<TTaskListForm>(form.get());
        taskList->NewTaskForApplication(batchFile);
        Prompter().ShowModal(*taskList);
    };
}

int TLogonBatchFileCreateDlg::Execute()
{
    TBatchFileCreateController &controller = Controller();
    if (!controller.SourceDBType().isEmpty())
        FUi->lblSourceDBType->setText(controller.SourceDBType());
    // A side without a logon has nothing to say: its room goes to the other side's logon text.
    FUi->pnlSourceDB->setVisible(!controller.SourceDBType().isEmpty());
    if (!controller.DestDBType().isEmpty())
        FUi->lblDestDBType->setText(controller.DestDBType());
    NamesChanged();
    Prompter().ShowModal(*this);
    return Confirmed() ? mrOk : mrCancel;
}

void TLogonBatchFileCreateDlg::NamesChanged()
{
    TBatchFileCreateController &controller = Controller();
    FUi->lblSourceDBOptionString->setText(controller.SourceDBOptionString());
    FUi->lblDestDBOptionString->setText(controller.DestDBOptionString());
    FUi->lblCommand->setText(controller.CommandLine());
}

bool TLogonBatchFileCreateDlg::SaveBatch()
{
    ReadNames();
    return Controller().SaveBatch();
}

void TLogonBatchFileCreateDlg::Finish(bool (TBatchFileCreateController::*click)())
{
    ReadNames();
    if ((Controller().*click)())
        accept();
}

} // namespace tolvane
