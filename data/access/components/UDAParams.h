#pragma once
// The parameters of the SQL command and the SQL dataset. A parameter holds one value, or a DML
// array: one value per execution of a batched statement, reached element by element through
// TDAParamValue. Large values (BLOBs, memos) are held as shared BLOB objects, not in the
// Variant.
#include "data/access/components/UDAParamValue.h"
#include "platform/UFieldTypes.h"
#include "platform/UFiler.h"
#include "platform/USqlTimeStamp.h"
#include "platform/UStringList.h"
#include "platform/dataset/UParams.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>

class QIODevice;

namespace tolvane {

class IStreamPersist;
class TBlob;
class TDAParams;
class TField;
class TSharedObject;

// Makes the element accessor of a parameter.
using TDAParamValueClass = std::unique_ptr<TDAParamValue> (*)(TDAParam &param);

// The field type a Variant kind stands for when it sets a parameter's type.
TFieldType FieldTypeOfVarType(TVarType type);

class TDAParam : public TParam
{
public:
    explicit TDAParam(TParams *collection = nullptr, QString name = {},
                      TParamType paramType = ptUnknown);
    ~TDAParam() override;

    // Types whose values live in a parameter object; descendants widen both sets.
    virtual bool IsObjectDataType(TFieldType type) const;
    virtual bool IsBlobDataType(TFieldType type) const;
    bool IsObjectDataType() const { return IsObjectDataType(DataType); }
    bool IsBlobDataType() const { return IsBlobDataType(DataType); }
    bool IsBlobUnicode() const { return DataType == ftWideMemo; }

    // The data type; a change releases or makes the parameter object (and the objects of a
    // DML array) and resets SubDataType.
    TFieldType GetDataType() const { return DataType; }
    virtual void SetDataType(TFieldType value);
    // The declared size, apart from the platform's Size.
    int GetSize() const { return FDeclaredSize; }
    void SetSize(int value) { FDeclaredSize = value; }
    std::uint16_t SubDataType = 0;
    bool National = false;
    // The encryption of the field the parameter was made for; handed to the descriptor.
    std::function<Variant(const Variant &, std::uint16_t)> FieldEncryptor;

    // The large-object value of a single-valued parameter; made on first use for object types.
    TSharedObject *GetParamObject();
    void SetParamObject(TSharedObject *object);
    virtual TSharedObject *CreateObject();
    void FreeObject();
    // The object as the provider takes it.
    TSharedObject *GetNativeParamObject();
    virtual TSharedObject *ConvertParamObject(TSharedObject *object) { return object; }

    // Single-value access. A setter turns a DML array back into one value; a getter on a DML
    // array raises "Can not access a DML array as a single value".
    QString GetAsString();
    void SetAsString(const QString &value);
    QByteArray GetAsAnsiString();
    void SetAsAnsiString(const QByteArray &value);
    QString GetAsWideString();
    void SetAsWideString(const QString &value);
    QByteArray GetAsBytes();
    void SetAsBytes(const QByteArray &value);
    int32_t GetAsInteger();
    void SetAsInteger(int32_t value);
    void SetAsSmallInt(int32_t value);
    void SetAsWord(int32_t value);
    void SetAsShortInt(int32_t value);
    void SetAsByte(int32_t value);
    double GetAsFloat();
    void SetAsFloat(double value);
    int64_t GetAsLargeInt();
    void SetAsLargeInt(int64_t value);
    TSQLTimeStamp GetAsSQLTimeStamp();
    void SetAsSQLTimeStamp(const TSQLTimeStamp &value);
    void SetAsBlob(const QByteArray &value);
    void SetAsMemo(const QString &value);
    TBlob *GetAsBlobRef();
    void SetAsBlobRef(TBlob *blob);
    TBlob *GetAsMemoRef();
    void SetAsMemoRef(TBlob *blob);
    void SetText(const QString &value);
    bool GetIsNull();
    void SetIsNull(bool value);
    // Single-valued: the value (a BLOB's text for BLOB types); a DML array: the whole array.
    Variant GetValue();
    // A Variant array (not of bytes) becomes a DML array of its elements.
    void SetValue(const Variant &value);

    // The DML array: its size (never below 1) and the accessor of one element. The same
    // accessor is answered for every index; it points at the last index asked for.
    int GetValueCount() const { return FValueCount; }
    void SetValueCount(int count);
    TDAParamValue *GetParamValue(int index);

    void Clear();
    void AssignFieldValue(const TField &field, const Variant &value);
    void AssignTo(TField &field);
    // Reads a stream from its start into the BLOB; only for the BLOB and memo types.
    void LoadFromStream(QIODevice &stream, TFieldType dataType);
    void Assign(const TParam &source) override;
    void AssignField(const TField &field);
    // The text of the lines as a memo.
    void Assign(const TStringList &lines) { SetAsMemo(lines.Text()); }
    // The content an object writes of itself, as a BLOB (a picture stays a picture).
    void Assign(const IStreamPersist &source);
    // A data type above the framework's own (ftSingle) is stored as "ExtDataType".
    void DefineProperties(TFiler &filer);

protected:
    friend class TDAParamValue;
    friend class TDAParams;
    // The class of the element accessor.
    virtual TDAParamValueClass GetParamValueClass() const;
    // Whether the connection in use lets a DML array hold the type.
    void CheckArrayType(TFieldType type);
    // Releases the object of every element of a DML array of an object type.
    void FreeValues();
    Variant &Values() { return FValues; }

private:
    // The stored values: name, data type, parameter type and size where set, and the value
    // when bound to one.
    TStoredValues StoredValues();
    void ReadStoredValue(const QString &name, const Variant &value);
    static bool IsDateType(TFieldType type);
    // A date, time or date-time value as text in the process format settings.
    static QString DateText(TFieldType type, const Variant &value);
    static TBlob *AsBlob(TSharedObject *object);
    void CheckSingleValue() const;
    void ResetToSingleValue();
    void StoreTyped(TFieldType type, const Variant &value);
    TBlob *Blob();

    int FDeclaredSize = 0;
    TSharedObject *FParamObject = nullptr;
    Variant FValues;
    int FValueCount = 1;
    std::unique_ptr<TDAParamValue> FParamValue;
};

// Whether the next transfer of the parameters to the command's descriptors pairs them by name:
// off; armed, so that the next change of the list asks for it; changed, asked for.
enum TParamsChangeMarker { pmOff = 0, pmChanged = 1, pmArmed = 2 };

// The parameters of one command or dataset. The owner answers which types a DML array may
// hold under its connection; without an owner hook every type is allowed.
class TDAParams : public TParams
{
public:
    TDAParams() = default;

    TParamsChangeMarker ChangeMarker = pmOff;
    // Whether the owner hears of changes of the list (OnUpdate).
    bool PropagateUpdates = true;
    // The owner's view of a change: an item added (item), or items gone (null).
    std::function<void(TParam *item)> OnUpdate;

    TDAParam *Items(int index) const { return static_cast<TDAParam *>((*this)[index]); }
    TDAParam *FindParam(const QString &name) const;
    TDAParam *ParamByName(const QString &name) const;
    // Adds a parameter of the type, its object made by the type change.
    TDAParam *CreateParam(TFieldType dataType, const QString &name, TParamType paramType);
    // The DML array size of every parameter; the first one's, 1 for an empty list.
    void SetValueCount(int count);
    int GetValueCount() const;
    // Tells the large objects of every parameter to drop their server-side state.
    void DisconnectObjects();
    // The stored form of the list: a Variant array of each parameter's stored values.
    Variant WriteData() const;
    // Replaces the parameters by those of a stored form.
    void ReadData(const Variant &data);

    // Set by the owning command or dataset: whether its connection's provider accepts a field
    // type in DML arrays. Without a connection the hook answers true.
    std::function<bool(TFieldType)> ArrayTypeAllowed;

protected:
    std::unique_ptr<TParam> NewParam(const QString &name, TParamType paramType) override;
    // An armed change marker becomes changed; the owner hears of it while updates propagate.
    void Update(TParam *item) override;
};

} // namespace tolvane
