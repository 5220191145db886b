#pragma once
#include "core/model/UConvertTypeOptions.h"
#include "core/model/UTaskSession.h"

#include <memory>
#include <vector>

namespace tolvane {

class ISessionModelFactory;

// A session of one convert type: six option models, always in this order: the convert-type
// options, the source set, the destination set, the item map, the rows to take and the run
// settings. All six save into and load from the session's one section of the session file,
// which a save reads once and replaces once, and a load reads once.
class TConvertSession : public TTaskSession
{
public:
    enum TModelIndex { miConvertType, miSourceSet, miDestSet, miItemMap, miRowsSelect, miMisc };

    // The set models and the item map come from the factory by the session's kind; each model
    // gets the context.
    TConvertSession(std::unique_ptr<TConvertTypeOptions> options, ISessionModelFactory &factory,
                    const TSessionContext &context = TSessionContext());
    ~TConvertSession() override;

    void SaveToFile(const QString &fileName) override;
    // Every model loads its keys and refreshes; a file without a convert type takes the one
    // registered for its extension.
    void LoadFromFile(const QString &fileName) override;
    // The same number of models, each the same as its counterpart.
    bool SameAs(const TTaskSession &other) const override;
    void WriteToFile(const QString &fileName) override;
    // Made by the factory, with this session's context.
    std::unique_ptr<TTaskSession> NewSameTypeSession() const override;
    QString GetDescription() const override;

    TConvertTypeOptions &ConvertTypeOptions() const { return *FConvertTypeOptions; }
    TDataConvertModel &Model(TModelIndex index) const { return *FModels[index]; }
    int ModelCount() const { return static_cast<int>(FModels.size()); }
    // Hands the context to every model.
    void SetSessionContext(const TSessionContext &context);
    const TSessionContext &SessionContext() const { return FSessionContext; }

private:
    ISessionModelFactory &FFactory;
    TSessionContext FSessionContext;
    TConvertTypeOptions *FConvertTypeOptions;
    std::vector<std::unique_ptr<TDataConvertModel>> FModels;
};

} // namespace tolvane
