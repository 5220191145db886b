#pragma once
#include "ui/workbench/pages/data/UDataConvertController.h"

namespace tolvane {

class TSourceOptions;

// The base of the controllers of an export format that a file destination registers: told the
// destination file and the source it exports.
class TFileExportController : public TDataConvertController
{
public:
    virtual void SetFileName(const QString &) {}
    virtual void SetSourceOptions(TSourceOptions *) {}
};

} // namespace tolvane
