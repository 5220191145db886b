#pragma once
// Base of the controller of one destination type: it knows the session's source and can show
// the destination's data after a run.
#include "ui/workbench/pages/data/UDataConvertController.h"

namespace tolvane {

class TSourceOptions;

class TDestController : public TDataConvertController
{
public:
    virtual void SetSourceOptions(TSourceOptions *options) { FSourceOptions = options; }
    // The session's source changed; nothing in the base.
    virtual void SourceChanged() {}
    // Shows the data the run wrote.
    virtual void ShowResult() = 0;
    TSourceOptions *SourceOptions() const { return FSourceOptions; }

private:
    TSourceOptions *FSourceOptions = nullptr;
};

} // namespace tolvane
