#pragma once
#include "ui/workbench/pages/data/UNotifyEventMap.h"
#include "ui/workbench/pages/data/UPartUIPackage.h"

#include <QString>

namespace tolvane {

// The errors-to-allow spin edit (edtErrorsToAllow) and the log-file edit (edtLogFile) of the
// summary page. The misc controller works on these controls directly, without a view.
class TConvertMiscUIPackage : public TPartUIPackage
{
public:
    virtual double ErrorsValue() const = 0;
    virtual void SetErrorsValue(double value) = 0;
    virtual QString LogFileName() const = 0;
    // Runs OnLogFileChange when the name changes.
    virtual void SetLogFileName(const QString &name) = 0;
    // Off: the file is chosen only through the edit's dialog button.
    virtual void SetLogFileDirectInput(bool value) = 0;

    // The log-file edit's change, whether typed, chosen or set.
    TNotifyEvent OnLogFileChange;
};

} // namespace tolvane
