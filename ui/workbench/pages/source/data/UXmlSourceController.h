#pragma once
#include "ui/workbench/pages/source/data/USourceController.h"

namespace tolvane {

class TXmlSourceOptions;
class TXmlSourceView;

// Copies the file, record path, sublevel and record-on name between the XML source part and
// its options.
class TXmlSourceController : public TSourceController
{
public:
    // The model must be XML source options (EInvalidCast otherwise).
    void SetModel(TDataConvertModel *model) override;
    void CreateView() override;
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;
    void SetDataFile(const QString &fileName) override;
    // The file the page has loaded.
    QString DataFile() const override;

    TXmlSourceOptions *SourceOptions() const { return FSourceOptions; }
    TXmlSourceView *XmlView() const { return FXmlView; }

private:
    TXmlSourceOptions *FSourceOptions = nullptr;
    TXmlSourceView *FXmlView = nullptr; // owned as the view
};

} // namespace tolvane
