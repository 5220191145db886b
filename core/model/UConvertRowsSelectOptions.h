#pragma once
#include "core/model/UDataConvertModel.h"

#include <QString>

namespace tolvane {

// Which rows of the source an item takes: all, or with LoadRowsType "Part" (any case) LoadRows
// rows after the first SkipRows.
class TConvertRowsSelectOptions : public TDataConvertModel
{
public:
    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;

    // True when only a window of the rows is taken.
    bool TakesPart() const;

    QString LoadRowsType;
    int LoadRows = 0;
    int SkipRows = 0;
};

} // namespace tolvane
