#pragma once
#include "ui/workbench/pages/data/UDataConvertController.h"

#include <QString>

namespace tolvane {

// The controller of a source page part: it serves a 1-to-1 session or the first file of a set,
// and takes the data file it is told (a download, the folder's first file).
class TSourceController : public TDataConvertController
{
public:
    const QString &SetType() const { return FSetType; }
    virtual void SetSetType(const QString &setType) { FSetType = setType; }
    virtual void SetDataFile(const QString &fileName) = 0;
    // The file the page shows; empty when it shows none.
    virtual QString DataFile() const { return QString(); }

private:
    QString FSetType = QStringLiteral("SetType1To1");
};

} // namespace tolvane
