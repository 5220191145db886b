#pragma once
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

namespace tolvane {

class TDestOptions;
class TSourceOptions;

// The preview of the summary page: the first source rows under the destination's field names.
// The view configuration hands it the session's source and destination options and tells it
// when the source set or the field map changed.
class TPreviewController : public TDataConvertController, public IPreviewControllerRole
{
public:
    virtual void SelectPreviewColumn(int column) = 0;

    TDestOptions *DestOptions() const { return FDestOptions; }
    void SetDestOptions(TDestOptions *options) override { FDestOptions = options; }
    TSourceOptions *SourceOptions() const { return FSourceOptions; }
    void SetSourceOptions(TSourceOptions *options) override { FSourceOptions = options; }

private:
    TDestOptions *FDestOptions = nullptr;
    TSourceOptions *FSourceOptions = nullptr;
};

// The preview of a destination type that shows none.
class TNullPreviewController : public TPreviewController
{
public:
    void SelectPreviewColumn(int) override {}
    void SourceSetChanged() override {}
    void FieldMapChanged() override {}
};

} // namespace tolvane
