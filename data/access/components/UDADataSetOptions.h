#pragma once
// The tunable behaviour of an SQL dataset: its options, smart-fetch options, encryption
// settings and named WHERE conditions. Each setter reaches the dataset, its record set or its
// command at once, through the dataset's side of IDataSetOptionsOwner.
#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/UData.h"
#include "platform/UFiler.h"
#include "platform/UVariant.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace tolvane {

class TDAParams;
class TDlEncryptor;

// What the option objects change in the dataset that owns them; the SQL dataset implements it.
class IDataSetOptionsOwner
{
public:
    virtual ~IDataSetOptionsOwner() = default;
    virtual bool Active() const = 0;
    // Raises the dataset framework's error for an open dataset.
    virtual void CheckInactive() const = 0;
    // A property code for the record set or for its command; nothing while there is none.
    virtual void SetRecordSetProp(int prop, const Variant &value) = 0;
    virtual void SetCommandProp(int prop, const Variant &value) = 0;
    // The field definitions must be read again (and are, on an active dataset, when asked).
    virtual void FieldDefsChanged(bool updateWhenActive) = 0;
    virtual void SetRequiredFromDescriptors(bool value) = 0;
    virtual void SetNumberRange(bool value) = 0;
    // The record store's trimming and empty-string settings.
    virtual void SetTrimFixedChar(bool value) = 0;
    virtual void SetTrimVarChar(bool value) = 0;
    virtual void SetEmptyStrToNull(bool value) = 0;
    virtual void UnPrepare() = 0;
    // Close, unprepare, mark the SQL modified and reopen when it was active.
    virtual void QuoteNamesChanged() = 0;
    virtual void SetDetailDelay(int value) = 0;
    // Installs or removes the local master/detail filter; switching on marks the SQL modified.
    virtual void SetLocalMasterDetail(bool value) = 0;
    virtual void SetCacheCalcFields(bool value) = 0;
    // MasterFieldsNullable changed: the master/detail link is made again.
    virtual void RefreshMasterParams() = 0;
    virtual QString IndexFieldNames() const = 0;
    virtual void SetSmartFetchEnabled(bool value) = 0;
    // A new encryptor: close and unprepare (the disconnect handling with abort), then hand it
    // to the record set.
    virtual void EncryptorChanged(TDlEncryptor *encryptor) = 0;
    // The dataset's name for its error messages.
    virtual QString Name() const = 0;

    // What the conditions use: the statement text, its parameters, the WHERE clause, reopening.
    virtual QString SQLText() const = 0;
    virtual void SetSQLText(const QString &sql) = 0;
    virtual void AddWhere(const QString &condition) = 0;
    virtual TDAParams &Params() = 0;
    virtual void Open() = 0;
    // Checks the dataset and the encryption, then edits and posts every record again, so that
    // the encryptor applies to each.
    virtual void EncryptAll(bool commitAfter) = 0;
};

class TDADataSetOptions
{
public:
    explicit TDADataSetOptions(IDataSetOptionsOwner &owner) : FOwner(owner) {}

    // Plain stored values.
    bool StrictUpdate = true;
    bool QueryRecCount = false;
    bool ReturnParams = false;
    bool RemoveOnRefresh = true;
    int UpdateBatchSize = 1;
    bool UpdateAllFields = false;
    bool PrepareUpdateSQL = false;

    bool SetFieldsReadOnly() const { return FSetFieldsReadOnly; }
    void SetSetFieldsReadOnly(bool value);
    bool RequiredFields() const { return FRequiredFields; }
    void SetRequiredFields(bool value);
    bool NumberRange() const { return FNumberRange; }
    void SetNumberRange(bool value);
    bool AutoPrepare() const { return FAutoPrepare; }
    void SetAutoPrepare(bool value);
    bool TrimFixedChar() const { return FTrimFixedChar; }
    void SetTrimFixedChar(bool value);
    bool TrimVarChar() const { return FTrimVarChar; }
    void SetTrimVarChar(bool value);
    bool SetEmptyStrToNull() const { return FSetEmptyStrToNull; }
    void SetSetEmptyStrToNull(bool value);
    bool LongStrings() const { return FLongStrings; }
    void SetLongStrings(bool value);
    bool FlatBuffers() const { return FFlatBuffers; }
    void SetFlatBuffers(bool value);
    bool QuoteNames() const { return FQuoteNames; }
    void SetQuoteNames(bool value);
    int DetailDelay() const { return FDetailDelay; }
    void SetDetailDelay(int value);
    TCompressBlobMode CompressBlobMode() const { return FCompressBlobMode; }
    void SetCompressBlobMode(TCompressBlobMode value);
    bool FullRefresh() const { return FFullRefresh; }
    void SetFullRefresh(bool value);
    bool LocalMasterDetail() const { return FLocalMasterDetail; }
    void SetLocalMasterDetail(bool value);
    bool CacheCalcFields() const { return FCacheCalcFields; }
    void SetCacheCalcFields(bool value);
    TFieldOrigins FieldOrigins() const { return FFieldOrigins; }
    void SetFieldOrigins(TFieldOrigins value);
    bool DefaultValues() const { return FDefaultValues; }
    void SetDefaultValues(bool value);
    bool EnableBCD() const { return FEnableBCD; }
    void SetEnableBCD(bool value);
    bool EnableFMTBCD() const { return FEnableFMTBCD; }
    void SetEnableFMTBCD(bool value);
    bool MasterFieldsNullable() const { return FMasterFieldsNullable; }
    void SetMasterFieldsNullable(bool value);
    bool InsertAllSetFields() const { return FInsertAllSetFields; }
    void SetInsertAllSetFields(bool value);
    bool ExtendedFieldsInfo() const { return FExtendedFieldsInfo; }
    void SetExtendedFieldsInfo(bool value);

    // The older stored form of the field origins: True reads as foTableAndField.
    void ReadFieldsOrigin(bool value);
    // The stored data beyond the published values: the older "FieldsOrigin" (read, never
    // written).
    virtual void DefineProperties(TFiler &filer);
    void Assign(const TDADataSetOptions &source);

private:
    // Stores a value that the record set or command takes by property code.
    void SetPushed(bool &field, bool value, int prop, bool command, bool needsInactive);

    IDataSetOptionsOwner &FOwner;
    bool FSetFieldsReadOnly = true;
    bool FRequiredFields = true;
    bool FNumberRange = false;
    bool FAutoPrepare = false;
    bool FTrimFixedChar = true;
    bool FTrimVarChar = false;
    bool FSetEmptyStrToNull = false;
    bool FLongStrings = true;
    bool FFlatBuffers = false;
    bool FQuoteNames = false;
    int FDetailDelay = 0;
    TCompressBlobMode FCompressBlobMode = cbNone;
    bool FFullRefresh = false;
    bool FLocalMasterDetail = false;
    bool FCacheCalcFields = false;
    TFieldOrigins FFieldOrigins = foNone;
    bool FDefaultValues = false;
    bool FEnableBCD = false;
    bool FEnableFMTBCD = false;
    bool FMasterFieldsNullable = false;
    bool FInsertAllSetFields = false;
    bool FExtendedFieldsInfo = false;
};

class TSmartFetchOptions
{
public:
    explicit TSmartFetchOptions(IDataSetOptionsOwner &owner) : FOwner(owner) {}

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    bool LiveBlock() const { return FLiveBlock; }
    void SetLiveBlock(bool value);
    const QString &PrefetchedFields() const { return FPrefetchedFields; }
    void SetPrefetchedFields(const QString &value);
    // The statement the record set runs for the key values, and the one for the data values.
    QStringList SQLGetKeyValues;
    QStringList SQLGetDataValues;

    void Assign(const TSmartFetchOptions &source);

private:
    void CheckIndexFieldNames() const;

    IDataSetOptionsOwner &FOwner;
    bool FEnabled = false;
    bool FLiveBlock = true;
    QString FPrefetchedFields;
};

// Which fields are stored encrypted, and the encryptor (not owned) that does it.
class TDAEncryption
{
public:
    explicit TDAEncryption(IDataSetOptionsOwner &owner) : FOwner(owner) {}
    virtual ~TDAEncryption();
    TDAEncryption(const TDAEncryption &) = delete;
    TDAEncryption &operator=(const TDAEncryption &) = delete;

    // ';'-separated field names.
    const QString &Fields() const { return FFields; }
    void SetFields(const QString &value);
    TDlEncryptor *Encryptor() const { return FEncryptor; }
    // A different encryptor closes and unprepares the dataset and goes to the record set; one
    // that is destroyed is let go of in the same way.
    void SetEncryptor(TDlEncryptor *encryptor);
    void Assign(const TDAEncryption &source);
    // Stores every record of the open dataset again, through the encryptor, and commits when
    // it started the transaction or commitAfter says so.
    void EncryptAll(bool commitAfter);

private:
    // Holds the encryptor, told when it is destroyed, and hands it to the dataset.
    void TakeEncryptor(TDlEncryptor *encryptor);

    IDataSetOptionsOwner &FOwner;
    QString FFields;
    TDlEncryptor *FEncryptor = nullptr;
};

class TDAConditions;

class TDACondition
{
public:
    explicit TDACondition(TDAConditions &collection) : FCollection(collection) {}
    QString Name;
    const QString &Value() const { return FValue; }
    // While the conditions are applied, a change applies them again.
    void SetValue(const QString &value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    void Assign(const TDACondition &source);

private:
    friend class TDAConditions;
    TDAConditions &FCollection;
    QString FValue;
    bool FEnabled = true;
};

// Named conditions added to the WHERE clause of the dataset's statement.
class TDAConditions
{
public:
    explicit TDAConditions(IDataSetOptionsOwner &owner) : FOwner(owner) {}

    int Count() const { return int(FItems.size()); }
    TDACondition *Items(int index) const { return FItems.at(size_t(index)).get(); }
    TDACondition *Add(const QString &name, const QString &value);
    TDACondition *Find(const QString &name) const;
    void Delete(int index);
    bool Applied() const { return FApplied; }
    const QString &BaseSQL() const { return FBaseSQL; }

    // The enabled, non-empty conditions, each in brackets, joined by CR "AND" CR.
    QString Text() const;
    // Sets the statement back to its base and adds the conditions; an open dataset reopens.
    void ApplyConditions();
    void Assign(const TDAConditions &source);
    // The stored form: a Variant array of each condition's name, value and flag.
    Variant WriteData() const;
    // Replaces the conditions by those of a stored form; they are not applied.
    void ReadData(const Variant &data);

private:
    friend class TDACondition;
    void ConditionChanged();

    IDataSetOptionsOwner &FOwner;
    std::vector<std::unique_ptr<TDACondition>> FItems;
    QString FBaseSQL;
    QString FAppliedText;
    bool FApplied = false;
};

} // namespace tolvane
