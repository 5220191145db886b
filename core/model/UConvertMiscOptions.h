#pragma once
#include "core/model/UDataConvertModel.h"

#include <QString>

namespace tolvane {

// How many rejected rows a run tolerates (0: any number) and the file that receives the run's
// output lines.
class TConvertMiscOptions : public TDataConvertModel
{
public:
    // What a session file without the key allows.
    static constexpr int DefaultErrorsToAllow = 50;

    void SaveToFile(TIniFile &ini, const QString &section) override;
    // A missing or empty "ErrorsToAllow" allows DefaultErrorsToAllow; a value that is not a
    // count of 0 or more raises, naming the key.
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;

    int ErrorsToAllow = 0;
    QString LogFile;

private:
    static int ReadErrorsToAllow(const TMyIniFile &ini, const QString &section);
};

} // namespace tolvane
