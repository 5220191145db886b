#pragma once
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <functional>
#include <memory>

namespace tolvane {

class TBatchOutputer;
class TConvertExecuteUIPackage;
class TConvertOutputer;
class TConvertSession;
class TConvertSessionExecutor;

// Runs the session of the wizard with the command line's executor, shown on the run page. It
// has no view of its own: its package's outputer is the executor's outputer.
class TConvertSessionExecuteController : public TDataConvertController,
                                         public IExecuteControllerRole
{
public:
    TConvertSessionExecuteController();
    ~TConvertSessionExecuteController() override;

    // Casts the package to TConvertExecuteUIPackage and binds the outputer to its controls.
    void CreateView() override;
    // Not owned.
    void SetSession(TConvertSession *session) override;
    // False without touching the page when a logon check fails; else the executor's answer.
    bool Run() override;
    // The executor's stop (the flag its row loop reads), then the title "Tolvane2Convert Stop".
    void Stop() override;

    // Whether the database sides of the run are connected (each side's EnsureConnected,
    // source first; a side without database counts as connected). Tests replace it.
    std::function<bool()> CheckLogons;

    TConvertSessionExecutor &Executor() const { return *FExecutor; }
    TConvertOutputer *Outputer() const { return FOutputer.get(); }

protected:
    TConvertExecuteUIPackage &ExecutePackage() const;
    TConvertSession *Session() const { return FSession; }

private:
    TConvertSession *FSession = nullptr;
    std::unique_ptr<TConvertSessionExecutor> FExecutor;
    std::unique_ptr<TConvertOutputer> FOutputer;
};

// The run of a set of files: a second outputer shows the items.
class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController
{
public:
    TNItemConvertSessionExecuteController();
    ~TNItemConvertSessionExecuteController() override;

    // Casts the package to TNItemConvertExecuteUIPackage, makes the batch outputer and hands
    // it to the executor, then binds as its base does.
    void CreateView() override;

    TBatchOutputer *BatchOutputer() const { return FBatchOutputer.get(); }

private:
    std::unique_ptr<TBatchOutputer> FBatchOutputer;
};

// The application's logons as the run checks them.
bool EnsureRunLogons();

} // namespace tolvane
