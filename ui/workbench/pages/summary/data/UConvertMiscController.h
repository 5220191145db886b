#pragma once
#include "ui/workbench/pages/data/UDataConvertController.h"

class QObject;

namespace tolvane {

class TConvertMiscOptions;
class TConvertMiscUIPackage;

// Copies the errors to allow and the run's log file between the summary page and the session's
// misc options. A new page proposes a log file named by today's date in the application-data
// folder "Tolvane2"; a log file that cannot be created is refused with a message.
class TConvertMiscController : public TDataConvertController
{
public:
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;
    void CreateView() override;
    void SetModel(TDataConvertModel *model) override;

    // The log-file edit's change: an uncreatable file is named in a message and cleared.
    void LogFileChanged(QObject *sender);
    // The log file a new page proposes: "<app data>/Tolvane2/yyyymmdd.log" for today.
    static QString DefaultLogFileName();

    TConvertMiscOptions *MiscOptions() const { return FMiscOptions; }

private:
    TConvertMiscOptions *FMiscOptions = nullptr;
    TConvertMiscUIPackage *FPackage = nullptr;
};

} // namespace tolvane
