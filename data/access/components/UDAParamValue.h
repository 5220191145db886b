#pragma once
// Typed access to one element of a parameter's DML array (see TDAParam).
#include "platform/UFieldTypes.h"
#include "platform/UVariant.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>

namespace tolvane {

class TBlob;
class TDAParam;
class TSharedObject;

// Typed access to one element of a parameter's DML array; on a single-valued parameter it
// reaches the parameter itself.
class TDAParamValue
{
public:
    explicit TDAParamValue(TDAParam &param) : FParam(param) {}
    virtual ~TDAParamValue() = default;

    int Index() const { return FIndex; }
    TFieldType GetDataType() const;
    void SetDataType(TFieldType value);

    virtual void SetAsSmallInt(int32_t value);
    virtual int32_t GetAsInteger();
    virtual void SetAsInteger(int32_t value);
    virtual void SetAsWord(int32_t value);
    virtual int64_t GetAsLargeInt();
    virtual void SetAsLargeInt(int64_t value);
    virtual uint32_t GetAsLongWord();
    virtual void SetAsLongWord(uint32_t value);
    virtual void SetAsShortInt(int32_t value);
    virtual void SetAsByte(int32_t value);
    virtual QString GetAsString();
    virtual void SetAsString(const QString &value);
    virtual QByteArray GetAsAnsiString();
    virtual void SetAsAnsiString(const QByteArray &value);
    virtual QString GetAsWideString();
    virtual void SetAsWideString(const QString &value);
    virtual Currency GetAsBCD();
    virtual void SetAsBCD(Currency value);
    virtual TBcd GetAsFMTBCD();
    virtual void SetAsFMTBCD(const TBcd &value);
    virtual TSQLTimeStamp GetAsSQLTimeStamp();
    virtual void SetAsSQLTimeStamp(const TSQLTimeStamp &value);
    virtual bool GetAsBoolean();
    virtual void SetAsBoolean(bool value);
    virtual Currency GetAsCurrency();
    virtual void SetAsCurrency(Currency value);
    virtual void SetAsDate(TDateTime value);
    virtual void SetAsTime(TDateTime value);
    virtual TDateTime GetAsDateTime();
    virtual void SetAsDateTime(TDateTime value);
    virtual TSQLTimeStampOffset GetAsSQLTimeStampOffset();
    virtual void SetAsSQLTimeStampOffset(const TSQLTimeStampOffset &value);
    virtual double GetAsSingle();
    virtual void SetAsSingle(double value);
    virtual double GetAsFloat();
    virtual void SetAsFloat(double value);
    virtual void SetAsMemo(const QString &value);
    virtual QByteArray GetAsBytes();
    virtual void SetAsBytes(const QByteArray &value);
    virtual void SetAsBlob(const QByteArray &value);
    virtual TBlob *GetAsBlobRef();
    virtual void SetAsBlobRef(TBlob *blob);
    virtual Variant GetValue();
    virtual void SetValue(const Variant &value);
    virtual bool GetIsNull();
    virtual void SetIsNull(bool value);
    virtual void CreateObject();
    virtual void FreeObject();
    virtual TSharedObject *GetParamObject();
    virtual void SetParamObject(TSharedObject *object);
    virtual void Clear() { SetValue(Variant()); }

protected:
    friend class TDAParam;
    // Fixes the parameter's type on first use, else refuses a type that does not fit.
    void CheckDataType(TFieldType wanted, std::initializer_list<TFieldType> compatible);
    // CheckDataType for a parameter that is not of a BLOB type; answers whether it is one.
    bool CheckDataTypeUnlessBlob(TFieldType wanted, std::initializer_list<TFieldType> compatible);
    // Like CheckDataType, but any BLOB type of the parameter passes, and any type of a single
    // value, which its own setter makes a BLOB type.
    void CheckBlobType(TFieldType wanted);
    bool IsArray() const;
    Variant Element() const;
    void PutElement(const Variant &value);
    // The typed setter's road: the type check, then the element or the parameter's own setter.
    template<typename Single>
    void Store(TFieldType wanted, std::initializer_list<TFieldType> compatible,
               const Variant &element, Single single);
    // The element's BLOB, made when missing.
    TBlob *ElementBlob();

    TDAParam &FParam;
    int FIndex = 0;
};

} // namespace tolvane
