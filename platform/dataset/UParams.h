#pragma once
#include "platform/UFieldTypes.h"
#include "platform/UObject.h"
#include "platform/UVariant.h"
#include "platform/dataset/UDataSetTypes.h"

#include <QString>
#include <memory>
#include <vector>

namespace tolvane {

class TField;
class TParams;

// A named value passed to a statement: its field type, direction, size and precision. A
// parameter is bound once a value was given.
class TParam : public TObject
{
public:
    explicit TParam(TParams *collection = nullptr, QString name = {},
                    TParamType paramType = ptUnknown);
    ~TParam() override;

    QString Name;
    TFieldType DataType = ftUnknown;
    TParamType ParamType;
    int Size = 0;
    int Precision = 0;
    int NumericScale = 0;
    bool Bound = false;

    TParams *Collection() const { return FCollection; }
    const Variant &Value() const { return FValue; }
    // Stores the value; a field type still unknown is taken from the value's kind.
    void SetValue(const Variant &value);
    bool IsNull() const { return FValue.IsNull() || FValue.IsEmpty(); }
    void Clear();

    QString AsString() const { return IsNull() ? QString() : FValue.AsString(); }
    void SetAsString(const QString &value) { SetTyped(ftString, Variant(value)); }
    void SetAsWideString(const QString &value) { SetTyped(ftWideString, Variant(value)); }
    int32_t AsInteger() const { return IsNull() ? 0 : FValue.AsInteger(); }
    void SetAsInteger(int32_t value) { SetTyped(ftInteger, Variant(value)); }
    int64_t AsLargeInt() const { return IsNull() ? 0 : FValue.AsInt64(); }
    void SetAsLargeInt(int64_t value) { SetTyped(ftLargeint, Variant(static_cast<long long>(value))); }
    double AsFloat() const { return IsNull() ? 0 : FValue.AsDouble(); }
    void SetAsFloat(double value) { SetTyped(ftFloat, Variant(value)); }
    Currency AsCurrency() const { return IsNull() ? Currency{} : FValue.AsCurrency(); }
    void SetAsCurrency(Currency value) { SetTyped(ftCurrency, Variant(value)); }
    bool AsBoolean() const { return !IsNull() && FValue.AsBoolean(); }
    void SetAsBoolean(bool value) { SetTyped(ftBoolean, Variant(value)); }
    TDateTime AsDateTime() const { return IsNull() ? 0 : FValue.AsDateTime(); }
    void SetAsDateTime(TDateTime value) { SetTyped(ftDateTime, Variant::FromDateTime(value)); }
    void SetAsDate(TDateTime value) { SetTyped(ftDate, Variant::FromDateTime(value)); }
    void SetAsTime(TDateTime value) { SetTyped(ftTime, Variant::FromDateTime(value)); }
    void SetAsBytes(const QByteArray &value) { SetTyped(ftBlob, Variant::FromBytes(value)); }

    // Takes the type, size and value of a field (and the field's name when this has none).
    void AssignField(const TField &field);
    // Takes type, direction, size, precision and value of another parameter.
    virtual void Assign(const TParam &source);
    void AssignFieldValue(const TField &field, const Variant &value);

private:
    void SetTyped(TFieldType type, const Variant &value);

    TParams *FCollection;
    Variant FValue;
};

// The parameters of a statement, in order. Owns them.
class TParams : public TObject
{
public:
    TParams();
    ~TParams() override;
    int Count() const { return int(FItems.size()); }
    TParam *operator[](int index) const { return FItems[size_t(index)].get(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    TParam *Add(std::unique_ptr<TParam> param);
    TParam *CreateParam(TFieldType dataType, const QString &name, TParamType paramType);
    void Remove(TParam *param);
    void Clear();
    // Case-insensitive; null when absent.
    TParam *FindParam(const QString &name) const;
    // Raises "Parameter '%s' not found".
    TParam *ParamByName(const QString &name) const;
    // Copies each value into the parameter of the same name, where one exists.
    void AssignValues(const TParams &source);
    void Assign(const TParams &source);
    // The same names, types and values in the same order.
    bool IsEqual(const TParams &other) const;

protected:
    // Makes an item of the list's own class; CreateParam and Assign add items through it.
    virtual std::unique_ptr<TParam> NewParam(const QString &name, TParamType paramType);
    // The list changed: an item was added (item), or items went (null).
    virtual void Update(TParam * /*item*/) {}

private:
    std::vector<std::unique_ptr<TParam>> FItems;
};

} // namespace tolvane
