/*
 * Carries notifications from a record source to a control and edits back to the source. Notify
 * picks a handler, which checks the lock or the active state, calls the overridable operation and
 * clears the modified flag; active and layout changes end in a record change, so a control can
 * refresh in RecordChanged alone. The lock counter keeps the connector's own work from coming back
 * as a new change. Field objects belong to the source, so fields are looked up again or dropped
 * when the source or its layout changes.
 */
#include "ui/widgets/data/UVxDataConnector.h"

#include "platform/UScopeGuard.h"

#include <exception>

namespace tolvane {

// Fields ----------------------------------------------------------------------------------------

void TVxDataConnectorField::SetDataSource(IVxDataSource *source)
{
    // There is no test for an unchanged source: setting the same one again is how UpdateFields
    // replaces an outdated field object.
    FDataSource = source;
    LookupField();
}

void TVxDataConnectorField::SetFieldName(const QString &name)
{
    if (name == FFieldName)
        return;
    FFieldName = name;
    LookupField();
}

void TVxDataConnectorField::LookupField()
{
    FField = FDataSource && FDataSource->DataSetConnected() ? FDataSource->FindField(FFieldName)
                                                            : nullptr;
}

bool TVxDataConnectorField::IsValid()
{
    // A missing field is searched for on each call, so one that appears later is picked up. A
    // field already found is kept unchecked and must be renewed through SetDataSource.
    if (FDataSource && !FField)
        LookupField();
    return FDataSource && FField;
}

template<class R, class F>
R TVxDataConnectorField::Ask(F ask, R fallback)
{
    return IsValid() ? R(ask(*FDataSource, FField)) : fallback;
}

// Without a valid field the write is dropped silently.
template<class F>
void TVxDataConnectorField::Tell(F tell)
{
    if (IsValid())
        tell(*FDataSource, FField);
}

// VX_ASK(Size, int, 0) defines int Size(), which returns the source's Size(field), or 0 without a
// field. Converting the fallback to the type is what fixes R in Ask.
#define VX_ASK(name, type, fallback)                                                              \
    type TVxDataConnectorField::name()                                                            \
    {                                                                                             \
        return Ask([](IVxDataSource &s, TObject *f) { return s.name(f); }, type(fallback));       \
    }
#define VX_TELL(name, type)                                                                       \
    void TVxDataConnectorField::Set##name(type value)                                             \
    {                                                                                             \
        Tell([&](IVxDataSource &s, TObject *f) { s.Set##name(f, value); });                       \
    }

// The fallbacks make an unbound field look null, empty and not modifiable, so CanEdit of a field
// connector refuses it.
VX_ASK(DataType, TFieldType, ftUnknown)
VX_ASK(Size, int, 0)
VX_ASK(DisplayLabel, QString, QString())
VX_ASK(DisplayWidth, int, 0)
VX_TELL(DisplayWidth, int)
VX_ASK(EditMask, QString, QString())
VX_ASK(ReadOnly, bool, false)
VX_ASK(Visible, bool, false)
VX_ASK(Required, bool, false)
VX_ASK(IsNull, bool, true)
VX_ASK(IsBlob, bool, false)
VX_ASK(CanModify, bool, false)
VX_ASK(OldValue, Variant, Variant())
VX_ASK(Value, Variant, Variant())
VX_TELL(Value, const Variant &)
VX_ASK(AsString, QString, QString())
VX_TELL(AsString, const QString &)
VX_ASK(AsWideString, QString, QString())
VX_TELL(AsWideString, const QString &)
VX_ASK(AsInteger, int32_t, 0)
VX_TELL(AsInteger, int32_t)
VX_ASK(AsFloat, double, 0)
VX_TELL(AsFloat, double)
VX_ASK(AsDateTime, TDateTime, 0)
VX_TELL(AsDateTime, TDateTime)
VX_ASK(AsBoolean, bool, false)
VX_TELL(AsBoolean, bool)

#undef VX_ASK
#undef VX_TELL

int64_t TVxDataConnectorField::AsInt64()
{
    // The source interface has no 64-bit access, so the value travels as text. " 42 " gives 42;
    // "4.5", an empty text or a number out of range gives 0.
    bool ok = false;
    const qlonglong value = AsString().trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

void TVxDataConnectorField::SetAsInt64(int64_t value)
{
    SetAsString(QString::number(value));
}

// Connectors ------------------------------------------------------------------------------------

TVxDataConnector::TVxDataConnector() = default;

TVxDataConnector::~TVxDataConnector()
{
    // Leaves the registry so that the source keeps no pointer to a destroyed connector. Without a
    // source the cast yields null and nothing happens.
    if (auto *registry = dynamic_cast<IConnectorRegistry *>(FDataSource))
        registry->RemoveConnector(this);
}

void TVxDataConnector::SetDataSource(IVxDataSource *value)
{
    if (value == FDataSource)
        return;
    if (auto *registry = dynamic_cast<IConnectorRegistry *>(FDataSource))
        registry->RemoveConnector(this);
    // Cleared before the handlers run, so they find no source and the control can empty itself.
    // Edits not yet written are forgotten in DataSourceDisconnected.
    FDataSource = nullptr;
    // A failing disconnection still leaves the connector joined to the new source.
    std::exception_ptr failure;
    try {
        DataSourceDisconnected();
    } catch (...) {
        failure = std::current_exception();
    }
    FDataSource = value;
    if (auto *registry = dynamic_cast<IConnectorRegistry *>(value)) {
        registry->AddConnector(this);
        DataSourceConnected();
    } else {
        FDataSource = nullptr;
    }
    if (failure)
        std::rethrow_exception(failure);
}

TVxDataConnectorField &TVxDataConnectorFields::Add(std::unique_ptr<TVxDataConnectorField> field)
{
    // The returned reference survives growth of the vector, since the items are held by pointer,
    // but not Clear.
    FItems.push_back(std::move(field));
    return *FItems.back();
}

TVxDataConnectorField &TVxDataConnector::AddField(const QString &name)
{
    auto field = std::make_unique<TVxDataConnectorField>();
    // Naming the field first lets the source be searched once, with the right name. The reference
    // returned ends with the next layout change or change of source.
    field->SetFieldName(name);
    field->SetDataSource(FDataSource);
    return FFields.Add(std::move(field));
}

int TVxDataConnector::FieldCount() const
{
    return FDataSource ? FDataSource->FieldCount() : 0;
}

bool TVxDataConnector::DataSetConnected() const
{
    return FDataSource && FDataSource->DataSetConnected();
}

void TVxDataConnector::Assign(const TVxDataConnector &source)
{
    SetDataSource(source.DataSource());
}

void TVxDataConnector::Notify(int message)
{
    switch (message) {
    case cmActiveChanged: HandleActiveChanged(); break;
    case cmRecordChanged: HandleRecordChanged(); break;
    case cmUpdateData: HandleUpdateData(); break;
    case cmLayoutChanged: HandleLayoutChanged(); break;
    default: break;
    }
    // The master hears of messages this connector ignored or was locked against, too. As handlers
    // send nested messages, it gets cmRecordChanged before the cmActiveChanged that caused it. A
    // chain of masters must not form a ring.
    if (FMaster)
        FMaster->Notify(message);
}

template<class F>
void TVxDataConnector::Locked(F step)
{
    // A counter rather than a flag, so that nested steps do not unlock early; the guard lowers it
    // even when the step throws.
    ++FLockRecordChange;
    TScopeExit unlock([this] { --FLockRecordChange; });
    step();
}

void TVxDataConnector::HandleActiveChanged()
{
    if (RecordChangeLocked())
        return;
    // Runs without raising the lock, because ActiveChanged sends cmRecordChanged, which a raised
    // lock would swallow.
    ActiveChanged();
    FModified = false;
}

void TVxDataConnector::HandleRecordChanged()
{
    if (RecordChangeLocked())
        return;
    // While the control loads the value, its calls to Modify are ignored, so loading does not
    // count as editing.
    Locked([this] { RecordChanged(); });
    FModified = false;
}

void TVxDataConnector::HandleUpdateData()
{
    // Asks for the active state, not the lock, so a write-back request gets through during another
    // locked step. UpdateData is called whether or not Modified is set.
    if (!FActive)
        return;
    Locked([this] { UpdateData(); });
    FModified = false;
}

void TVxDataConnector::HandleLayoutChanged()
{
    // Comes before the lock test, so the fields go even when the rest is skipped.
    FFields.Clear();
    if (RecordChangeLocked())
        return;
    LayoutChanged();
    FModified = false;
}

void TVxDataConnector::DataSourceConnected()
{
    FModified = false;
    FActive = true;
    Notify(cmActiveChanged);
}

void TVxDataConnector::DataSourceDisconnected()
{
    Notify(cmActiveChanged);
    FActive = false;
    FModified = false;
    FFields.Clear();
}

void TVxDataConnector::ActiveChanged()
{
    Notify(cmRecordChanged);
}

void TVxDataConnector::LayoutChanged()
{
    Notify(cmRecordChanged);
}

bool TVxDataConnector::CanEdit()
{
    return FActive && FDataSource;
}

void TVxDataConnector::Edit()
{
    // Going into edit state can make the source announce a record change; the lock stops that from
    // reloading the control over what is being typed.
    if (CanEdit() && !RecordChangeLocked())
        Locked([this] { FDataSource->Edit(); });
}

void TVxDataConnector::Modify()
{
    if (!FActive || RecordChangeLocked())
        return;
    Edit();
    // Set after Edit, so an exception from the source leaves the connector unmodified.
    FModified = true;
}

void TVxDataConnector::Reset()
{
    if (DataSetConnected() && FActive) {
        // Inactive while the control reads the value again, so that nothing it does on the way
        // counts as an edit.
        FActive = false;
        TScopeExit reactivate([this] { FActive = true; });
        Notify(cmRecordChanged);
    }
    FModified = false;
}

void TVxDataConnector::UpdateRecord()
{
    if (!DataSetConnected() || !FModified || !FActive)
        return;
    // If UpdateData throws, the modified flag stays set and the edit can be written by a later
    // call.
    Locked([this] { UpdateData(); });
    FModified = false;
}

// Field connectors ------------------------------------------------------------------------------

TVxFieldDataConnector::TVxFieldDataConnector() : FField(std::make_unique<TVxDataConnectorField>())
{
}

TVxFieldDataConnector::~TVxFieldDataConnector() = default;

void TVxFieldDataConnector::SetDataField(const QString &value)
{
    FField->SetFieldName(value);
    Notify(cmRecordChanged);
}

void TVxFieldDataConnector::Assign(const TVxDataConnector &source)
{
    // The source comes first, so the field name is looked up in the new one. A plain connector
    // passes on its source only.
    TVxDataConnector::Assign(source);
    if (const auto *other = dynamic_cast<const TVxFieldDataConnector *>(&source))
        SetDataField(other->DataField());
}

bool TVxFieldDataConnector::CanEdit()
{
    return TVxDataConnector::CanEdit() && FField->CanModify();
}

void TVxFieldDataConnector::UpdateFields()
{
    // The overrides below call this before the base version, as the base sends the notifications
    // in which a control reads Field. On disconnection the source is already null, which clears
    // the field.
    FField->SetDataSource(DataSource());
}

void TVxFieldDataConnector::ActiveChanged()
{
    UpdateFields();
    TVxDataConnector::ActiveChanged();
}

void TVxFieldDataConnector::DataSourceConnected()
{
    UpdateFields();
    TVxDataConnector::DataSourceConnected();
}

void TVxFieldDataConnector::DataSourceDisconnected()
{
    UpdateFields();
    TVxDataConnector::DataSourceDisconnected();
}

void TVxFieldDataConnector::LayoutChanged()
{
    UpdateFields();
    TVxDataConnector::LayoutChanged();
}

} // namespace tolvane
