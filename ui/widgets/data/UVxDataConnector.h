#pragma once
// Data connectors bind a control to one field of a record source. The source tells its
// connectors that it became active, that the current record or the field layout changed, or that
// edited values must be written back; a connector turns these notifications into overridable
// operations, which the control's own connector fills. Without a source a connector is inactive
// and every call into it does nothing.
#include "platform/UDateTime.h"
#include "platform/UFieldTypes.h"
#include "platform/UObject.h"
#include "platform/UVariant.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tolvane {

class TVxDataConnector;

// A record source. A field object is the source's own object for a field; the per-field
// operations take it back.
class IVxDataSource
{
public:
    virtual ~IVxDataSource() = default;
    // Edit the current record.
    virtual void Edit() = 0;
    virtual bool DataSetConnected() const = 0;
    // The field object of a name, or null.
    virtual TObject *FindField(const QString &name) const = 0;
    virtual int FieldCount() const = 0;

    virtual TFieldType DataType(TObject *field) const = 0;
    virtual int Size(TObject *field) const = 0;
    virtual QString DisplayLabel(TObject *field) const = 0;
    virtual int DisplayWidth(TObject *field) const = 0;
    virtual void SetDisplayWidth(TObject *field, int value) = 0;
    virtual QString EditMask(TObject *field) const = 0;
    virtual bool ReadOnly(TObject *field) const = 0;
    virtual bool Visible(TObject *field) const = 0;
    virtual bool Required(TObject *field) const = 0;
    virtual bool IsNull(TObject *field) const = 0;
    virtual bool IsBlob(TObject *field) const = 0;
    virtual bool CanModify(TObject *field) const = 0;
    virtual Variant OldValue(TObject *field) const = 0;
    virtual Variant Value(TObject *field) const = 0;
    virtual void SetValue(TObject *field, const Variant &value) = 0;
    virtual QString AsString(TObject *field) const = 0;
    virtual void SetAsString(TObject *field, const QString &value) = 0;
    virtual QString AsWideString(TObject *field) const = 0;
    virtual void SetAsWideString(TObject *field, const QString &value) = 0;
    virtual int32_t AsInteger(TObject *field) const = 0;
    virtual void SetAsInteger(TObject *field, int32_t value) = 0;
    virtual double AsFloat(TObject *field) const = 0;
    virtual void SetAsFloat(TObject *field, double value) = 0;
    virtual TDateTime AsDateTime(TObject *field) const = 0;
    virtual void SetAsDateTime(TObject *field, TDateTime value) = 0;
    virtual bool AsBoolean(TObject *field) const = 0;
    virtual void SetAsBoolean(TObject *field, bool value) = 0;
};

// The registration side of a source: a source without it keeps no connectors.
class IConnectorRegistry
{
public:
    virtual ~IConnectorRegistry() = default;
    virtual void AddConnector(TVxDataConnector *connector) = 0;
    virtual void RemoveConnector(TVxDataConnector *connector) = 0;
};

// The notifications a source sends to its connectors through Notify.
enum TVxConnectorMessage : int {
    cmActiveChanged = 100,
    cmRecordChanged = 101,
    cmUpdateData = 102,
    cmLayoutChanged = 103
};

// One field of a source as a connector sees it: every property is asked of the source for the
// field object of FieldName (defaults while there is none).
class TVxDataConnectorField : public TObject
{
public:
    IVxDataSource *DataSource() const { return FDataSource; }
    // Looks the field up again in the new source.
    void SetDataSource(IVxDataSource *source);
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &name);

    bool IsValid();
    TObject *Field() const { return FField; }
    TFieldType DataType();
    int Size();
    QString DisplayLabel();
    int DisplayWidth();
    void SetDisplayWidth(int value);
    QString EditMask();
    bool ReadOnly();
    bool Visible();
    bool Required();
    bool IsNull();
    bool IsBlob();
    bool CanModify();
    Variant OldValue();
    Variant Value();
    void SetValue(const Variant &value);
    QString AsString();
    void SetAsString(const QString &value);
    QString AsWideString();
    void SetAsWideString(const QString &value);
    int32_t AsInteger();
    void SetAsInteger(int32_t value);
    double AsFloat();
    void SetAsFloat(double value);
    TDateTime AsDateTime();
    void SetAsDateTime(TDateTime value);
    bool AsBoolean();
    void SetAsBoolean(bool value);
    // Read as the string value converted (0 when it is none), written as decimal text.
    int64_t AsInt64();
    void SetAsInt64(int64_t value);

private:
    void LookupField();
    // Calls ask(source, field) with a valid field; the fallback without one.
    template<class R, class F>
    R Ask(F ask, R fallback);
    template<class F>
    void Tell(F tell);

    IVxDataSource *FDataSource = nullptr;
    TObject *FField = nullptr;
    QString FFieldName;
};

// The fields a connector of several fields works with, owned. A connector empties it when its
// source goes or the source's field layout changes, as the source's field objects may be gone.
class TVxDataConnectorFields
{
public:
    TVxDataConnectorField &Add(std::unique_ptr<TVxDataConnectorField> field);
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    TVxDataConnectorField &Items(int index) const { return *FItems.at(index); }

private:
    std::vector<std::unique_ptr<TVxDataConnectorField>> FItems;
};

class TVxDataConnector : public TObject
{
public:
    TVxDataConnector();
    ~TVxDataConnector() override;

    IVxDataSource *DataSource() const { return FDataSource; }
    // Leaves the old source and joins the new one; a source without the registration side is
    // not kept.
    void SetDataSource(IVxDataSource *value);
    bool Modified() const { return FModified; }
    bool Active() const { return FActive; }
    void SetActive(bool value) { FActive = value; }
    // Receives every notification after this connector.
    TVxDataConnector *Master() const { return FMaster; }
    void SetMaster(TVxDataConnector *value) { FMaster = value; }
    int FieldCount() const;
    bool DataSetConnected() const;
    const TVxDataConnectorFields &Fields() const { return FFields; }
    // Adds a field of the name to Fields, looked up in the current source.
    TVxDataConnectorField &AddField(const QString &name);
    void ClearFields() { FFields.Clear(); }

    virtual void Assign(const TVxDataConnector &source);
    // Dispatches a notification to this connector's handlers, then to the master.
    virtual void Notify(int message);
    virtual bool CanEdit();
    void Edit();
    void Modify();
    // Shows the field's value again and forgets the edits.
    void Reset();
    // Writes an edited value back.
    void UpdateRecord();

protected:
    virtual void DataSourceConnected();
    virtual void DataSourceDisconnected();
    virtual void ActiveChanged();
    virtual void RecordChanged() {}
    virtual void UpdateData() {}
    virtual void LayoutChanged();
    // While a record change is under way, notifications do not re-enter the connector.
    bool RecordChangeLocked() const { return FLockRecordChange > 0; }

private:
    void HandleActiveChanged();
    void HandleRecordChanged();
    void HandleUpdateData();
    void HandleLayoutChanged();
    // Runs a step with the record-change lock raised.
    template<class F>
    void Locked(F step);

    IVxDataSource *FDataSource = nullptr;
    int FLockRecordChange = 0;
    bool FModified = false;
    bool FActive = false;
    TVxDataConnector *FMaster = nullptr;
    TVxDataConnectorFields FFields;
};

// A connector of one named field.
class TVxFieldDataConnector : public TVxDataConnector
{
public:
    TVxFieldDataConnector();
    ~TVxFieldDataConnector() override;

    TVxDataConnectorField &Field() const { return *FField; }
    const QString &DataField() const { return FField->FieldName(); }
    void SetDataField(const QString &value);

    void Assign(const TVxDataConnector &source) override;
    bool CanEdit() override;

protected:
    virtual void UpdateFields();
    void ActiveChanged() override;
    void DataSourceConnected() override;
    void DataSourceDisconnected() override;
    void LayoutChanged() override;

private:
    std::unique_ptr<TVxDataConnectorField> FField;
};

} // namespace tolvane
