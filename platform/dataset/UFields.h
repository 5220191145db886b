#pragma once
#include "platform/UCurrency.h"
#include "platform/UDateTime.h"
#include "platform/UFieldTypes.h"
#include "platform/UObject.h"
#include "platform/UVariant.h"
#include "platform/dataset/UDataSetTypes.h"

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tolvane {

class TDataSet;
class TField;
class TObjectField;

// A field class: the factory of its instances. Two classes are the same when their factories
// are.
using TFieldClass = std::unique_ptr<TField> (*)();
template<class T>
std::unique_ptr<TField> NewField()
{
    return std::make_unique<T>();
}

// One column of a dataset as the program sees it: its value in the dataset's current record
// through typed accessors, and its settings (size, required, read-only, visible, default
// expression, origin, constraint). Values travel between field and dataset as raw buffers in
// the field's own form (DataSize bytes); each class turns that form into typed values.
class TField : public TObject
{
public:
    explicit TField(TFieldType dataType = ftUnknown);
    ~TField() override;
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    // Settings ----------------------------------------------------------------------------------
    QString FieldName;
    QString DisplayLabel;
    QString Origin;
    QString DefaultExpression;
    QString CustomConstraint;
    QString ConstraintErrorMessage;
    TFieldKind FieldKind = fkData;
    TAutoRefreshFlag AutoGenerateValue = arNone;
    TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;
    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    // Lookup fields: the key fields here, the dataset looked in, its key and result fields.
    QString KeyFields;
    TDataSet *LookupDataSet = nullptr;
    QString LookupKeyFields;
    QString LookupResultField;
    // Set when a BLOB field's value changed in the current edit.
    bool Modified = false;

    // Events: OnValidate runs before a new value is stored (reading the field then answers the
    // new value) and may raise to refuse it; OnChange after it was stored.
    std::function<void(TField &)> OnValidate;
    std::function<void(TField &)> OnChange;

    // A child field's dataset is its parent's.
    TDataSet *DataSet() const;
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType value) { FDataType = value; }
    int FieldNo() const { return FFieldNo; }
    void SetFieldNo(int value) { FFieldNo = value; }
    int Size() const { return FSize; }
    virtual void SetSize(int value);
    int Precision = 0;
    // The offset of a calculated field's value in the dataset's calculated area.
    int Offset() const { return FOffset; }
    void SetOffset(int value) { FOffset = value; }
    int Index() const;
    // The object field this one is an attribute or element of, or null.
    TObjectField *ParentField() const { return FParentField; }
    // "Parent.Child" for a child field, or the name its definition was found by.
    QString FullName() const;
    QString DisplayName() const { return DisplayLabel.isEmpty() ? FieldName : DisplayLabel; }
    bool Calculated() const { return FieldKind == fkCalculated; }
    bool Lookup() const { return FieldKind == fkLookup; }
    virtual bool IsBlob() const { return false; }
    // Bytes of the raw value form.
    virtual int DataSize() const { return 0; }
    bool CanModify() const;

    // Raw values -------------------------------------------------------------------------------
    // Reads the value of the dataset's current buffer for its state; false for null. A null
    // buffer only asks whether a value is there.
    bool GetData(void *buffer, bool nativeFormat = true) const;
    // Writes the value (null buffer: null) through the dataset, which checks the state.
    void SetData(const void *buffer, bool nativeFormat = true);
    virtual bool IsNull() const;
    void Clear() { SetData(nullptr); }
    // Runs OnValidate with the value about to be stored.
    void Validate(const void *buffer);
    void Change();

    // Typed values: Null reads as 0, false, "" or day 0; each class converts what it can and
    // raises "Cannot access field '%s' as type %s" for the rest.
    virtual QString GetAsString() const;
    virtual void SetAsString(const QString &value);
    virtual int32_t GetAsInteger() const;
    virtual void SetAsInteger(int32_t value);
    virtual int64_t GetAsLargeInt() const;
    virtual void SetAsLargeInt(int64_t value);
    virtual double GetAsFloat() const;
    virtual void SetAsFloat(double value);
    virtual Currency GetAsCurrency() const;
    virtual void SetAsCurrency(Currency value);
    virtual bool GetAsBoolean() const;
    virtual void SetAsBoolean(bool value);
    virtual TDateTime GetAsDateTime() const;
    virtual void SetAsDateTime(TDateTime value);
    virtual QByteArray GetAsBytes() const;
    virtual void SetAsBytes(const QByteArray &value);
    // Null as Null.
    virtual Variant GetAsVariant() const;
    virtual void SetAsVariant(const Variant &value);

    QString AsString() const { return GetAsString(); }
    int32_t AsInteger() const { return GetAsInteger(); }
    int64_t AsLargeInt() const { return GetAsLargeInt(); }
    double AsFloat() const { return GetAsFloat(); }
    Currency AsCurrency() const { return GetAsCurrency(); }
    bool AsBoolean() const { return GetAsBoolean(); }
    TDateTime AsDateTime() const { return GetAsDateTime(); }
    Variant Value() const { return GetAsVariant(); }
    void SetValue(const Variant &value) { SetAsVariant(value); }
    // The value the record had before the current edit, and the value being written.
    Variant OldValue() const;
    Variant NewValue() const;
    void SetNewValue(const Variant &value);

    // Copies another field's value (null included).
    void Assign(const TField &source);

    // While OnValidate runs, the value being validated.
    const void *ValidatingBuffer() const { return FValidating ? FValueBuffer : nullptr; }

protected:
    [[noreturn]] void AccessError(const char *typeName) const;
    // Reads the raw value into a buffer of DataSize bytes; false for null.
    bool ReadRaw(void *buffer) const;

    TFieldType FDataType;
    int FSize = 0;

private:
    friend class TDataSet;
    friend class TFields;
    TDataSet *FDataSet = nullptr;
    TObjectField *FParentField = nullptr;
    QString FFullName;
    int FFieldNo = 0;
    int FOffset = 0;
    bool FValidating = false;
    const void *FValueBuffer = nullptr;
};

// Frees a field the list owns and leaves alone one it only refers to.
struct TFieldRelease
{
    explicit TFieldRelease(bool owns = true) : Owns(owns) {}
    // Lets a std::unique_ptr<TField> pass into a list, which then owns the field.
    TFieldRelease(std::default_delete<TField>) {}
    void operator()(TField *field) const;
    bool Owns = true;
};

// The fields of a dataset or of an object field, in order. A list owns the fields added to it
// and only refers to those added by reference: the children of an object field listed flat in
// the dataset's own list.
class TFields
{
public:
    explicit TFields(TDataSet *dataSet) : FDataSet(dataSet) {}
    // The children of an object field: their dataset is the field's.
    explicit TFields(TObjectField *parentField) : FDataSet(nullptr), FParentField(parentField) {}
    int Count() const { return int(FItems.size()); }
    TField *operator[](int index) const { return FItems[size_t(index)].get(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    // Adding or removing a field tells the dataset (deFieldListChange); clearing, which the
    // dataset does as it lets its fields go, tells nobody.
    TField *Add(std::unique_ptr<TField> field);
    TField *AddReference(TField *field);
    // Hands an owned field back (null for one only referred to, which is just dropped). A
    // child standing in the dataset's list leaves its parent's list too, and the children an
    // object field refers to become fields of their own.
    std::unique_ptr<TField> Remove(TField *field);
    // While the dataset is told of a removal: puts the field back where it stood, for a
    // dataset that refuses to go without it and lays its records out again first. The removal
    // then hands nothing back. False when no field is leaving or it cannot come back (one
    // linked to other lists).
    bool TakeBackLeaving();
    void Clear() { FItems.clear(); }
    // Every field at once, as it stands, for a dataset that opens with default fields for a
    // while; nobody is told, as with Clear. PutBack takes them back in place of the list.
    using TItems = std::vector<std::unique_ptr<TField, TFieldRelease>>;
    TItems TakeAll() { return std::exchange(FItems, {}); }
    void PutBack(TItems items) { FItems = std::move(items); }
    bool Owns(const TField *field) const;
    int IndexOf(const TField *field) const;
    // Case-insensitive by name (a child in the dataset's list by its full name); null when
    // absent.
    TField *FindField(const QString &name) const;
    // Raises "Field '%s' not found" naming the dataset.
    TField *FieldByName(const QString &name) const;
    // The field of a column number, null when absent.
    TField *FieldByNumber(int fieldNo) const;

private:
    // A field on its way out while the dataset is told, with where it stood.
    struct TLeaving
    {
        std::unique_ptr<TField> Field;
        size_t Index;
        TDataSet *DataSet;
        TObjectField *Parent;
        bool CanComeBack;
    };
    bool TakeBack(TLeaving &leaving);
    void Changed();
    TDataSet *DataSet() const;
    // Drops the fields only referred to, which then have no parent.
    void DetachReferences();

    TDataSet *FDataSet;
    TObjectField *FParentField = nullptr;
    TItems FItems;
    TLeaving *FLeaving = nullptr;
};

// Text fields. The raw form is UTF-8 text, zero-terminated, Size bytes at most.
class TStringField : public TField
{
public:
    TStringField();
    int DataSize() const override { return FSize + 1; }
    bool FixedChar() const { return FDataType == ftFixedChar; }
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;
    int32_t GetAsInteger() const override;
    void SetAsInteger(int32_t value) override { SetAsString(QString::number(value)); }
    int64_t GetAsLargeInt() const override;
    void SetAsLargeInt(int64_t value) override { SetAsString(QString::number(value)); }
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    bool GetAsBoolean() const override;
    void SetAsBoolean(bool value) override;
    TDateTime GetAsDateTime() const override;
    void SetAsDateTime(TDateTime value) override;
    QByteArray GetAsBytes() const override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant &value) override;
};

// UTF-16 text, zero-terminated.
class TWideStringField : public TStringField
{
public:
    TWideStringField();
    int DataSize() const override { return (FSize + 1) * 2; }
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;
};

// A GUID kept as its 38-character text.
class TGuidField : public TStringField
{
public:
    TGuidField();
};

// Integer fields; each keeps its own width in the raw form.
class TIntegerField : public TField
{
public:
    TIntegerField();
    int DataSize() const override { return 4; }
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;
    int32_t GetAsInteger() const override;
    void SetAsInteger(int32_t value) override;
    int64_t GetAsLargeInt() const override;
    void SetAsLargeInt(int64_t value) override;
    double GetAsFloat() const override { return GetAsLargeInt(); }
    void SetAsFloat(double value) override;
    bool GetAsBoolean() const override { return GetAsLargeInt() != 0; }
    void SetAsBoolean(bool value) override { SetAsLargeInt(value ? 1 : 0); }
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant &value) override;

    // The values the field accepts; a range never reaches past what the raw form holds.
    int64_t MinValue() const { return FMinValue; }
    int64_t MaxValue() const { return FMaxValue; }
    void SetRange(int64_t minValue, int64_t maxValue);

protected:
    explicit TIntegerField(TFieldType type, int64_t minValue, int64_t maxValue);
    // The value of the raw form, and the raw form of a checked value.
    virtual int64_t FromRaw(const void *buffer) const;
    virtual void ToRaw(int64_t value, void *buffer) const;
    void CheckRange(int64_t value) const;
    // The range of the raw form, which is also the field's range until SetRange narrows it.
    void SetTypeRange(int64_t minValue, int64_t maxValue);
    int64_t FMinValue, FMaxValue;

private:
    int64_t FTypeMin, FTypeMax;
};

class TSmallintField : public TIntegerField
{
public:
    TSmallintField();
    int DataSize() const override { return 2; }

protected:
    int64_t FromRaw(const void *buffer) const override;
    void ToRaw(int64_t value, void *buffer) const override;
};

// Signed byte; its raw form is two bytes of which the first holds the value.
class TShortintField : public TSmallintField
{
public:
    TShortintField();

protected:
    int64_t FromRaw(const void *buffer) const override;
};

class TWordField : public TSmallintField
{
public:
    TWordField();

protected:
    int64_t FromRaw(const void *buffer) const override;
};

// Unsigned byte, raw form as TShortintField.
class TByteField : public TSmallintField
{
public:
    TByteField();

protected:
    int64_t FromRaw(const void *buffer) const override;
};

class TAutoIncField : public TIntegerField
{
public:
    TAutoIncField();
};

class TLongWordField : public TIntegerField
{
public:
    TLongWordField();

protected:
    int64_t FromRaw(const void *buffer) const override;
};

class TLargeintField : public TIntegerField
{
public:
    TLargeintField();
    int DataSize() const override { return 8; }
    int32_t GetAsInteger() const override;

protected:
    int64_t FromRaw(const void *buffer) const override;
    void ToRaw(int64_t value, void *buffer) const override;
};

// Floating-point fields: double, single, extended, and currency held as a double.
class TFloatField : public TField
{
public:
    TFloatField();
    int DataSize() const override { return 8; }
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;
    int32_t GetAsInteger() const override;
    void SetAsInteger(int32_t value) override { SetAsFloat(value); }
    int64_t GetAsLargeInt() const override;
    void SetAsLargeInt(int64_t value) override { SetAsFloat(double(value)); }
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    Currency GetAsCurrency() const override;
    void SetAsCurrency(Currency value) override { SetAsFloat(CurrToDouble(value)); }
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant &value) override;

    // The values the field accepts; both 0 means any.
    double MinValue = 0;
    double MaxValue = 0;

protected:
    explicit TFloatField(TFieldType type);
    virtual double FromRaw(const void *buffer) const;
    virtual void ToRaw(double value, void *buffer) const;
};

class TCurrencyField : public TFloatField
{
public:
    TCurrencyField();
};

class TSingleField : public TFloatField
{
public:
    TSingleField();
    int DataSize() const override { return 4; }

protected:
    double FromRaw(const void *buffer) const override;
    void ToRaw(double value, void *buffer) const override;
};

// The 10-byte extended float.
class TExtendedField : public TFloatField
{
public:
    TExtendedField();
    int DataSize() const override { return 10; }

protected:
    double FromRaw(const void *buffer) const override;
    void ToRaw(double value, void *buffer) const override;
};

// A decimal of up to four places; the raw form is a Currency. Size is the number of places.
class TBCDField : public TField
{
public:
    TBCDField();
    int DataSize() const override { return 8; }
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;
    int32_t GetAsInteger() const override;
    void SetAsInteger(int32_t value) override { SetAsCurrency(Int64ToCurr(value)); }
    int64_t GetAsLargeInt() const override;
    void SetAsLargeInt(int64_t value) override { SetAsCurrency(Int64ToCurr(value)); }
    double GetAsFloat() const override { return CurrToDouble(GetAsCurrency()); }
    void SetAsFloat(double value) override { SetAsCurrency(DoubleToCurr(value)); }
    Currency GetAsCurrency() const override;
    void SetAsCurrency(Currency value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant &value) override;
};

// A decimal of any precision; the raw form is the 34-byte TBcd.
class TFMTBCDField : public TField
{
public:
    TFMTBCDField();
    int DataSize() const override;
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    Currency GetAsCurrency() const override;
    void SetAsCurrency(Currency value) override;
    int32_t GetAsInteger() const override;
    void SetAsInteger(int32_t value) override { SetAsLargeInt(value); }
    int64_t GetAsLargeInt() const override;
    void SetAsLargeInt(int64_t value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant &value) override;
};

class TBooleanField : public TField
{
public:
    TBooleanField();
    int DataSize() const override { return 2; }
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;
    bool GetAsBoolean() const override;
    void SetAsBoolean(bool value) override;
    int32_t GetAsInteger() const override { return GetAsBoolean() ? 1 : 0; }
    void SetAsInteger(int32_t value) override { SetAsBoolean(value != 0); }
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant &value) override;
};

// Date and time fields. Native raw forms: milliseconds since day one as a double (date and
// time), days since day one as a 32-bit integer (date), milliseconds since midnight (time).
class TDateTimeField : public TField
{
public:
    TDateTimeField();
    int DataSize() const override { return 8; }
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;
    TDateTime GetAsDateTime() const override;
    void SetAsDateTime(TDateTime value) override;
    double GetAsFloat() const override { return GetAsDateTime(); }
    void SetAsFloat(double value) override { SetAsDateTime(value); }
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant &value) override;

    // The native raw form of a field type and back.
    static void DateTimeToNative(TFieldType type, TDateTime value, void *buffer);
    static TDateTime NativeToDateTime(TFieldType type, const void *buffer);

protected:
    explicit TDateTimeField(TFieldType type);
};

class TDateField : public TDateTimeField
{
public:
    TDateField();
    int DataSize() const override { return 4; }
};

class TTimeField : public TDateTimeField
{
public:
    TTimeField();
    int DataSize() const override { return 4; }
};

// SQL timestamps, raw form TSQLTimeStamp; the offset kind TSQLTimeStampOffset.
class TSQLTimeStampField : public TField
{
public:
    TSQLTimeStampField();
    int DataSize() const override { return 16; }
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;
    TDateTime GetAsDateTime() const override;
    void SetAsDateTime(TDateTime value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant &value) override;
};

class TSQLTimeStampOffsetField : public TField
{
public:
    TSQLTimeStampOffsetField();
    int DataSize() const override { return 20; }
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;
    TDateTime GetAsDateTime() const override;
    void SetAsDateTime(TDateTime value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant &value) override;
};

// Fixed-length bytes (Size bytes) and counted bytes (a 16-bit length, then Size bytes at most).
class TBytesField : public TField
{
public:
    TBytesField();
    int DataSize() const override { return FSize; }
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;
    QByteArray GetAsBytes() const override;
    void SetAsBytes(const QByteArray &value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant &value) override;

protected:
    explicit TBytesField(TFieldType type);
};

class TVarBytesField : public TBytesField
{
public:
    TVarBytesField();
    int DataSize() const override { return FSize + 2; }
    QByteArray GetAsBytes() const override;
    void SetAsBytes(const QByteArray &value) override;
};

// A value of any kind; the raw form is a constructed Variant.
class TVariantField : public TField
{
public:
    TVariantField();
    int DataSize() const override { return int(sizeof(Variant)); }
    QString GetAsString() const override { return VarToStr(GetAsVariant()); }
    void SetAsString(const QString &value) override { SetAsVariant(Variant(value)); }
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant &value) override;
};

// Large values: the dataset reads and writes their whole content.
class TBlobField : public TField
{
public:
    TBlobField();
    bool IsBlob() const override { return true; }
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;
    QByteArray GetAsBytes() const override;
    void SetAsBytes(const QByteArray &value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant &value) override;

protected:
    explicit TBlobField(TFieldType type);
};

// ANSI text (UTF-8 here) and UTF-16 text as large values.
class TMemoField : public TBlobField
{
public:
    TMemoField();
};

class TWideMemoField : public TBlobField
{
public:
    TWideMemoField();
    QString GetAsString() const override;
    void SetAsString(const QString &value) override;
    Variant GetAsVariant() const override;
};

// A field made of other fields: the attributes of an object column (TADTField) or the elements
// of an array column (TArrayField). It has no value of its own: it is null when every child is,
// and its value is the list of its children's values. With the dataset's ObjectView on it owns
// its children; otherwise they stand flat in the dataset's list after it and it refers to them.
class TObjectField : public TField
{
public:
    explicit TObjectField(TFieldType dataType);
    ~TObjectField() override;

    // The name of the column's type in the database, when the provider describes it.
    QString ObjectType;

    TFields &Fields() { return FFields; }
    const TFields &Fields() const { return FFields; }
    int FieldCount() const { return FFields.Count(); }
    bool IsNull() const override;
    // "(value, value, ...)", a null child as nothing.
    QString GetAsString() const override;
    // Null, or an array of the children's values.
    Variant GetAsVariant() const override;
    // Null clears every child; an array gives each child its item in order.
    void SetAsVariant(const Variant &value) override;

private:
    TFields FFields;
};

class TADTField : public TObjectField
{
public:
    TADTField() : TObjectField(ftADT) {}
};

class TArrayField : public TObjectField
{
public:
    TArrayField() : TObjectField(ftArray) {}
};

} // namespace tolvane
