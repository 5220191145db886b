/*
 * Presents a dataset behind a TDataSource as a record source for connectors. Events arrive at the
 * inner link, which turns them into connector messages and has Broadcast pass them on; in the
 * other direction, edits and field access go to the link or directly to the TField. Connectors are
 * held as plain pointers, not owned, and enter and leave the list through their own SetDataSource.
 */
#include "ui/widgets/data/UVxDataSetSource.h"

#include "platform/dataset/UDataSet.h"
#include "platform/dataset/UDataSource.h"

#include <algorithm>

namespace tolvane {

namespace {

TField &AsField(TObject *field)
{
    // The cast is unchecked, so an object of another type or from another source's interface must
    // not be passed in.
    return *static_cast<TField *>(field); // only fields of FindField come back here
}

} // namespace

class TVxDataSetSource::TLink : public TDataLink
{
public:
    // The link keeps a reference to its owner, which holds it by unique_ptr, so the link does not
    // outlive what it calls.
    explicit TLink(TVxDataSetSource &owner) : FOwner(owner) {}

protected:
    void ActiveChanged() override { FOwner.Broadcast(cmActiveChanged); }
    // Scrolls and dataset changes end here too.
    void RecordChanged(TField *) override { FOwner.Broadcast(cmRecordChanged); }
    void LayoutChanged() override { FOwner.Broadcast(cmLayoutChanged); }
    void UpdateData() override { FOwner.Broadcast(cmUpdateData); }

private:
    TVxDataSetSource &FOwner;
};

TVxDataSetSource::TVxDataSetSource(TDataSource *dataSource) : FLink(std::make_unique<TLink>(*this))
{
    // Attached in the body, when all members of the owner exist, because the link's events call
    // Broadcast on it.
    FLink->SetDataSource(dataSource);
}

TVxDataSetSource::~TVxDataSetSource()
{
    // Each pass shortens the list, because SetDataSource(nullptr) calls RemoveConnector. This
    // relies on connectors having joined through SetDataSource: one put in by AddConnector alone
    // has no source to leave and would stay at the back. The link is detached afterwards, when no
    // connector is left to be told.
    while (!FConnectors.empty())
        FConnectors.back()->SetDataSource(nullptr); // leaves the list on its way
    FLink->SetDataSource(nullptr);
}

TDataSource *TVxDataSetSource::DataSource() const
{
    return FLink->DataSource();
}

void TVxDataSetSource::SetDataSource(TDataSource *dataSource)
{
    FLink->SetDataSource(dataSource);
}

void TVxDataSetSource::AddConnector(TVxDataConnector *connector)
{
    // A connector is listed once however often it is added, so each broadcast reaches it once.
    if (std::find(FConnectors.begin(), FConnectors.end(), connector) == FConnectors.end())
        FConnectors.push_back(connector);
}

void TVxDataSetSource::RemoveConnector(TVxDataConnector *connector)
{
    FConnectors.erase(std::remove(FConnectors.begin(), FConnectors.end(), connector),
                      FConnectors.end());
}

void TVxDataSetSource::Broadcast(int message)
{
    // A connector may leave while it is being told.
    const std::vector<TVxDataConnector *> connectors = FConnectors;
    // The copy keeps the loop valid while the list changes, and the search skips connectors that
    // have left: with A, B and C listed, if A's handler removes B, only C is told next. One that
    // joins meanwhile is not in the copy and misses this message, but it was notified on joining.
    for (TVxDataConnector *connector : connectors)
        if (std::find(FConnectors.begin(), FConnectors.end(), connector) != FConnectors.end())
            connector->Notify(message);
}

void TVxDataSetSource::Edit()
{
    FLink->Edit();
}

bool TVxDataSetSource::DataSetConnected() const
{
    // Fields are looked up by connectors only while this is true.
    return FLink->Active();
}

TObject *TVxDataSetSource::FindField(const QString &name) const
{
    TDataSet *dataSet = FLink->DataSet();
    // Null without a dataset, which a connector field treats as unbound.
    return dataSet ? dataSet->FindField(name) : nullptr;
}

int TVxDataSetSource::FieldCount() const
{
    TDataSet *dataSet = FLink->DataSet();
    return dataSet ? dataSet->Fields().Count() : 0;
}

TFieldType TVxDataSetSource::DataType(TObject *field) const { return AsField(field).DataType(); }
int TVxDataSetSource::Size(TObject *field) const { return AsField(field).Size(); }
QString TVxDataSetSource::DisplayLabel(TObject *field) const
{
    return AsField(field).DisplayName();
}

int TVxDataSetSource::DisplayWidth(TObject *field) const
{
    // Widths set here are kept by field name in this object, not in the TField, so they outlast a
    // field object that is replaced and are shared by the connectors of this source. A field of
    // size 20 reports 20 until a width such as 35 is set.
    return FDisplayWidths.value(AsField(field).FieldName, AsField(field).Size());
}

void TVxDataSetSource::SetDisplayWidth(TObject *field, int value)
{
    FDisplayWidths.insert(AsField(field).FieldName, value);
}

// No field has a mask here, so controls get an empty one.
QString TVxDataSetSource::EditMask(TObject *) const { return {}; }
bool TVxDataSetSource::ReadOnly(TObject *field) const { return AsField(field).ReadOnly; }
bool TVxDataSetSource::Visible(TObject *field) const { return AsField(field).Visible; }
bool TVxDataSetSource::Required(TObject *field) const { return AsField(field).Required; }
bool TVxDataSetSource::IsNull(TObject *field) const { return AsField(field).IsNull(); }
bool TVxDataSetSource::IsBlob(TObject *field) const { return AsField(field).IsBlob(); }
// Decides whether a field connector may start editing.
bool TVxDataSetSource::CanModify(TObject *field) const { return AsField(field).CanModify(); }
Variant TVxDataSetSource::OldValue(TObject *field) const { return AsField(field).OldValue(); }
Variant TVxDataSetSource::Value(TObject *field) const { return AsField(field).Value(); }
// This setter and those below neither start editing nor send a message themselves; a connector
// asks for editing separately through Edit or Modify.
void TVxDataSetSource::SetValue(TObject *field, const Variant &value)
{
    AsField(field).SetValue(value);
}
// AsInt64 of a connector field reads through here too, so the text form must be a plain decimal
// number for it to succeed.
QString TVxDataSetSource::AsString(TObject *field) const { return AsField(field).AsString(); }
void TVxDataSetSource::SetAsString(TObject *field, const QString &value)
{
    AsField(field).SetAsString(value);
}
// Text is UTF-16 throughout: the wide string is the string.
QString TVxDataSetSource::AsWideString(TObject *field) const { return AsString(field); }
void TVxDataSetSource::SetAsWideString(TObject *field, const QString &value)
{
    SetAsString(field, value);
}
int32_t TVxDataSetSource::AsInteger(TObject *field) const { return AsField(field).AsInteger(); }
void TVxDataSetSource::SetAsInteger(TObject *field, int32_t value)
{
    AsField(field).SetAsInteger(value);
}
double TVxDataSetSource::AsFloat(TObject *field) const { return AsField(field).AsFloat(); }
void TVxDataSetSource::SetAsFloat(TObject *field, double value)
{
    AsField(field).SetAsFloat(value);
}
TDateTime TVxDataSetSource::AsDateTime(TObject *field) const
{
    return AsField(field).AsDateTime();
}
void TVxDataSetSource::SetAsDateTime(TObject *field, TDateTime value)
{
    AsField(field).SetAsDateTime(value);
}
bool TVxDataSetSource::AsBoolean(TObject *field) const { return AsField(field).AsBoolean(); }
void TVxDataSetSource::SetAsBoolean(TObject *field, bool value)
{
    AsField(field).SetAsBoolean(value);
}

} // namespace tolvane
