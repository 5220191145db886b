#pragma once
// Base of the field-map controllers: copies the map between the grid and the two option models
// it is written to (the source's selected columns and the destination's items), and proposes
// date formats. It has no model of its own.
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <QString>

namespace tolvane {

class TDestOptions;
class TFieldMapView;
class TSourceOptions;

class TFieldMapController : public TDataConvertController, public IFieldMapControllerRole
{
public:
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;
    // The format the matcher detects for the field in the source column's sample; empty when
    // none.
    virtual QString MatchDataFormat(const QString &fieldName, int column) const;
    virtual void FillSourceColumns() = 0;
    virtual void FillDestFields() = 0;
    void SetDestOptions(TDestOptions *options) override;

    void SetSourceOptions(TSourceOptions *options) override { FSourceOptions = options; }
    TSourceOptions *SourceOptions() const { return FSourceOptions; }
    TDestOptions *DestOptions() const { return FDestOptions; }
    TFieldMapView *FieldMapView() const { return FFieldMapView; }

    // "." ":" and "\" made "_".
    static QString NormalizeName(const QString &name);

protected:
    void FillDateFormats();
    // Whether the session object factory offers NULLIF texts (true without an application).
    static bool SupportsNullIf();
    void SetFieldMapView(TFieldMapView *view) { FFieldMapView = view; }
    void StoreDestOptions(TDestOptions *options) { FDestOptions = options; }

private:
    // The row from the session's selection and items: the item of the row's own source column.
    void LoadRow(int row);

    TSourceOptions *FSourceOptions = nullptr;
    TDestOptions *FDestOptions = nullptr;
    TFieldMapView *FFieldMapView = nullptr;
};

} // namespace tolvane
