#pragma once
// The connector of a validating edit: it shows its field's value through the edit's Value and
// writes the Value back, with a value that stands for a null field.
#include "ui/widgets/data/UVxDataConnector.h"

namespace tolvane {

class TVxCustomValidateEdit;

class TVxValidateEditDataConnector : public TVxFieldDataConnector
{
public:
    explicit TVxValidateEditDataConnector(TVxCustomValidateEdit &edit);

    // Shown for a null field and written for an empty edit; null is none.
    const Variant &NullValue() const { return FNullValue; }
    void SetNullValue(const Variant &value);
    bool NullValueStored() const { return !FNullValue.IsEmpty(); }

    void Assign(const TVxDataConnector &source) override;

protected:
    void RecordChanged() override;
    void UpdateData() override;

private:
    TVxCustomValidateEdit &FEdit;
    Variant FNullValue;
};

} // namespace tolvane
