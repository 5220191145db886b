/*
 * Carries values between a data field and a validating edit, in both directions. RecordChanged
 * fills the edit from the field and UpdateData writes the edit back; both fall back on the same
 * null value, so a null field and an empty edit stand for each other.
 */
#include "ui/widgets/UVxValidateEditDataConnector.h"

#include "ui/widgets/VxValidateEdit.h"

namespace tolvane {

namespace {

// A variant that holds no value: null, or never assigned.
bool IsNone(const Variant &value)
{
    return value.IsNull() || value.IsEmpty();
}

} // namespace

TVxValidateEditDataConnector::TVxValidateEditDataConnector(TVxCustomValidateEdit &edit)
    : FEdit(edit)
{
}

void TVxValidateEditDataConnector::SetNullValue(const Variant &value)
{
    // The types are compared too, so an equal value of another type still replaces the old one.
    if (value.VarType() == FNullValue.VarType() && value == FNullValue)
        return;
    FNullValue = value;
    Reset();
}

void TVxValidateEditDataConnector::Assign(const TVxDataConnector &source)
{
    TVxFieldDataConnector::Assign(source);
    if (const auto *other = dynamic_cast<const TVxValidateEditDataConnector *>(&source))
        SetNullValue(other->FNullValue);
}

void TVxValidateEditDataConnector::RecordChanged()
{
    if (!Field().IsValid()) {
        FEdit.SetEditText(QString());
        FEdit.setReadOnly(false);
        return;
    }
    FEdit.setReadOnly(!Field().CanModify());
    if (!Field().IsNull())
        FEdit.SetValue(Field().Value());
    else if (!IsNone(FNullValue))
        FEdit.SetValue(FNullValue);
    else
        FEdit.SetEditText(QString());
}

void TVxValidateEditDataConnector::UpdateData()
{
    if (!Field().IsValid() || !Field().CanModify())
        return;
    const Variant value = FEdit.Value();
    // With neither a value nor a null value the field stays unwritten, and the edit is refilled
    // from it.
    if (!IsNone(value))
        Field().SetValue(value);
    else if (!IsNone(FNullValue))
        Field().SetValue(FNullValue);
    else
        RecordChanged();
}

} // namespace tolvane
