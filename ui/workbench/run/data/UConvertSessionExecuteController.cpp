/*
 * Connects the session executor to the run page. CreateView lets the page's package make the
 * outputer and hands it to the executor, SetSession passes the session on, and Run checks logons
 * and log file before executing. The controller owns the executor and the outputers, while the
 * executor is given plain pointers to them. Both SetSession and CreateView must come before Run.
 */
#include "ui/workbench/run/data/UConvertSessionExecuteController.h"

#include "core/app/UDBConvertApp.h"
#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/logon/UDBLogon.h"
#include "core/model/UConvertMiscOptions.h"
#include "core/model/UConvertSession.h"
#include "core/model/UConvertTypeOptions.h"
#include "core/run/UOutputer.h"
#include "core/run/USessionExecutor.h"
#include "platform/UFileIO.h"
#include "ui/workbench/run/data/UConvertExecuteUIPackage.h"

#include <algorithm>

namespace tolvane {

bool EnsureRunLogons()
{
    // Without an application, or with one of another kind, there are no logons to check and the
    // run may go on.
    auto *app = TApp::HasInstance() ? dynamic_cast<TDBConvertApp *>(&TApp::Instance()) : nullptr;
    if (!app)
        return true;
    // The target is not asked when the source failed.
    if (TDBObjectFactory *source = app->SourceDBFactory())
        if (!source->GetLogon().EnsureConnected())
            return false;
    if (TDBObjectFactory *target = app->TargetDBFactory())
        return target->GetLogon().EnsureConnected();
    return true;
}

TConvertSessionExecuteController::TConvertSessionExecuteController()
    : CheckLogons(EnsureRunLogons)
    , FExecutor(std::make_unique<TConvertSessionExecutor>())
{
}

TConvertSessionExecuteController::~TConvertSessionExecuteController() = default;

TConvertExecuteUIPackage &TConvertSessionExecuteController::ExecutePackage() const
{
    // The result is dereferenced at once, so a package must be set before this is called.
    return *TRttiUtil::Cast<TConvertExecuteUIPackage>(static_cast<TPartUIPackage *>(UIPackage()));
}

void TConvertSessionExecuteController::CreateView()
{
    FOutputer = ExecutePackage().NewOutputer();
    FExecutor->SetOutputer(FOutputer.get());
}

void TConvertSessionExecuteController::SetSession(TConvertSession *session)
{
    FSession = session;
    FExecutor->SetSession(session);
}

bool TConvertSessionExecuteController::Run()
{
    // An empty CheckLogons skips the check. A failed one returns before Reset, so earlier output
    // stays on the page.
    if (CheckLogons && !CheckLogons())
        return false;
    Q_ASSERT(FSession && FOutputer);
    // The log is appended to from the run's first line on: a log file that is one of the
    // sources is refused before a line reaches it (appended to, the XML would be spoiled).
    const QString logFile = FSession->MiscOptions().LogFile;
    // Without a log file there is nothing to compare, and the empty list makes logIsASource false.
    const QStringList sources = logFile.isEmpty() ? QStringList() : FSession->SourceFileNames();
    const bool logIsASource = std::ranges::any_of(
        sources, [&](const QString &source) { return IsSameFile(logFile, source); });
    // The name is set ahead of Reset and the first line. When the log is a source, the blank name
    // keeps even the refusal message out of that file.
    FOutputer->SetLogFileName(logIsASource ? QString() : logFile);
    FOutputer->Reset();
    if (logIsASource) {
        FOutputer->Output(QStringLiteral("Log File can not set to Source Data File."));
        return false;
    }
    FOutputer->Output(QStringLiteral("Converting..."));
    return FExecutor->Execute();
}

void TConvertSessionExecuteController::Stop()
{
    // The executor is stopped first and needs no page; only the title depends on a package being
    // there.
    FExecutor->Stop();
    if (UIPackage())
        ExecutePackage().SetApplicationTitle(QStringLiteral("Tolvane2Convert Stop"));
}

TNItemConvertSessionExecuteController::TNItemConvertSessionExecuteController() = default;

TNItemConvertSessionExecuteController::~TNItemConvertSessionExecuteController() = default;

// The session should be set before this, since the items' noun is read from it here and not
// updated later.
void TNItemConvertSessionExecuteController::CreateView()
{
    auto *package = TRttiUtil::Cast<TNItemConvertExecuteUIPackage>(
        static_cast<TPartUIPackage *>(UIPackage()));
    // The items' noun comes from the session's source type: "files" for the sets of files.
    const QString sourceType =
        Session() ? Session()->ConvertTypeOptions().SourceType() : QString();
    FBatchOutputer = package->NewBatchOutputer(GetSetItemNoun(sourceType));
    Executor().SetBatchOutputer(FBatchOutputer.get());
    TConvertSessionExecuteController::CreateView();
}

} // namespace tolvane
