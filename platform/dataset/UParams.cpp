/*
 * Holds statement parameters and the list that owns them. A value reaches a parameter with a type
 * guessed from its variant kind, with a type the caller states, or with the type and size of a
 * dataset field; these routes also mark it bound. The list reports additions and removals through
 * the virtual Update, and its name lookup serves both single access and copying values between
 * lists.
 */
#include "platform/dataset/UParams.h"

#include "platform/dataset/UDatabaseError.h"
#include "platform/dataset/UFields.h"

namespace tolvane {

namespace {

// The field type a value of a Variant kind suggests.
TFieldType FieldTypeOfVariant(const Variant &value)
{
    switch (value.VarType()) {
    case varSmallint: case varShortInt: case varByte: return ftSmallint;
    case varWord: return ftWord;
    case varInteger: return ftInteger;
    case varLongWord: return ftLongWord;
    case varInt64: case varUInt64: return ftLargeint;
    case varSingle: case varDouble: return ftFloat;
    case varCurrency: return ftCurrency;
    case varDate: return ftDateTime;
    case varBoolean: return ftBoolean;
    case varOleStr: case varUString: return ftWideString;
    case varString: return ftString;
    case varFMTBcd: return ftFMTBcd;
    case varSQLTimeStamp: return ftTimeStamp;
    case varSQLTimeStampOffset: return ftTimeStampOffset;
    case varArray | varByte: return ftBlob;
    // Null, empty and unlisted kinds give no type, so a later SetValue can still settle it.
    default: return ftUnknown;
    }
}

} // namespace

TParam::TParam(TParams *collection, QString name, TParamType paramType)
    : Name(std::move(name)), ParamType(paramType), FCollection(collection)
{
}

TParam::~TParam() = default;

void TParam::SetValue(const Variant &value)
{
    FValue = value;
    // The first recognised value fixes the type: after an integer, a string set here is stored but
    // the type stays ftInteger.
    if (DataType == ftUnknown)
        DataType = FieldTypeOfVariant(value);
    Bound = true;
}

void TParam::Clear()
{
    // Type, sizes and Bound stay, so a bound parameter remains bound, now to null.
    FValue = Variant::Null();
}

void TParam::SetTyped(TFieldType type, const Variant &value)
{
    DataType = type;
    FValue = value;
    Bound = true;
}

void TParam::AssignField(const TField &field)
{
    if (Name.isEmpty())
        Name = field.FieldName;
    AssignFieldValue(field, field.GetAsVariant());
}

void TParam::AssignFieldValue(const TField &field, const Variant &value)
{
    // An auto-increment column is an ordinary integer when passed as a parameter.
    DataType = field.DataType() == ftAutoInc ? ftInteger : field.DataType();
    Size = field.Size();
    Precision = field.Precision;
    FValue = value;
    Bound = true;
}

void TParam::Assign(const TParam &source)
{
    // FCollection is not copied: the parameter stays with its own list.
    Name = source.Name;
    DataType = source.DataType;
    ParamType = source.ParamType;
    Size = source.Size;
    Precision = source.Precision;
    NumericScale = source.NumericScale;
    FValue = source.FValue;
    Bound = source.Bound;
}

TParams::TParams() = default;
TParams::~TParams() = default;

TParam *TParams::Add(std::unique_ptr<TParam> param)
{
    FItems.push_back(std::move(param));
    // Update runs once the item is in the list, but before CreateParam sets its type or Assign
    // fills it in.
    Update(FItems.back().get());
    return FItems.back().get();
}

std::unique_ptr<TParam> TParams::NewParam(const QString &name, TParamType paramType)
{
    return std::make_unique<TParam>(this, name, paramType);
}

TParam *TParams::CreateParam(TFieldType dataType, const QString &name, TParamType paramType)
{
    TParam *param = Add(NewParam(name, paramType));
    param->DataType = dataType;
    return param;
}

void TParams::Remove(TParam *param)
{
    // Erasing destroys the parameter, so the caller's pointer dangles afterwards; Update is called
    // even when nothing matched.
    std::erase_if(FItems, [&](const auto &item) { return item.get() == param; });
    Update(nullptr);
}

void TParams::Clear()
{
    FItems.clear();
    Update(nullptr);
}

TParam *TParams::FindParam(const QString &name) const
{
    for (const auto &param : FItems)
        if (param->Name.compare(name, Qt::CaseInsensitive) == 0)
            return param.get();
    return nullptr;
}

TParam *TParams::ParamByName(const QString &name) const
{
    TParam *param = FindParam(name);
    if (!param)
        DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return param;
}

void TParams::AssignValues(const TParams &source)
{
    for (const auto &from : source.FItems)
        if (TParam *to = FindParam(from->Name))
            to->Assign(*from);
}

void TParams::Assign(const TParams &source)
{
    Clear();
    for (const auto &from : source.FItems) {
        TParam *to = Add(NewParam(QString(), ptUnknown));
        to->Assign(*from);
    }
}

bool TParams::IsEqual(const TParams &other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i) {
        const TParam &a = *FItems[size_t(i)];
        const TParam &b = *other[i];
        // Names are compared case-sensitively here, unlike in FindParam; sizes, precision, scale
        // and Bound do not count.
        if (a.Name != b.Name || a.DataType != b.DataType || a.ParamType != b.ParamType
            || !(a.Value() == b.Value()) || a.IsNull() != b.IsNull())
            return false;
    }
    return true;
}

} // namespace tolvane
