#pragma once
// Offers a dataset to data connectors: a data link on a data source of the dataset framework
// turns the dataset's events into the connectors' notifications, and the connectors' questions
// about a field go to the dataset's field of that name.
#include "ui/widgets/data/UVxDataConnector.h"

#include <QHash>

#include <memory>
#include <vector>

namespace tolvane {

class TDataSource;
class TField;

class TVxDataSetSource : public IVxDataSource, public IConnectorRegistry
{
public:
    explicit TVxDataSetSource(TDataSource *dataSource = nullptr);
    // Its connectors are disconnected first.
    ~TVxDataSetSource() override;

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *dataSource);

    void AddConnector(TVxDataConnector *connector) override;
    void RemoveConnector(TVxDataConnector *connector) override;

    void Edit() override;
    bool DataSetConnected() const override;
    TObject *FindField(const QString &name) const override;
    int FieldCount() const override;
    TFieldType DataType(TObject *field) const override;
    int Size(TObject *field) const override;
    QString DisplayLabel(TObject *field) const override;
    // The dataset's fields keep no display width: one that was set is kept here by field name,
    // else the field's size answers.
    int DisplayWidth(TObject *field) const override;
    void SetDisplayWidth(TObject *field, int value) override;
    // The dataset's fields have no edit masks: always empty.
    QString EditMask(TObject *field) const override;
    bool ReadOnly(TObject *field) const override;
    bool Visible(TObject *field) const override;
    bool Required(TObject *field) const override;
    bool IsNull(TObject *field) const override;
    bool IsBlob(TObject *field) const override;
    bool CanModify(TObject *field) const override;
    Variant OldValue(TObject *field) const override;
    Variant Value(TObject *field) const override;
    void SetValue(TObject *field, const Variant &value) override;
    QString AsString(TObject *field) const override;
    void SetAsString(TObject *field, const QString &value) override;
    QString AsWideString(TObject *field) const override;
    void SetAsWideString(TObject *field, const QString &value) override;
    int32_t AsInteger(TObject *field) const override;
    void SetAsInteger(TObject *field, int32_t value) override;
    double AsFloat(TObject *field) const override;
    void SetAsFloat(TObject *field, double value) override;
    TDateTime AsDateTime(TObject *field) const override;
    void SetAsDateTime(TObject *field, TDateTime value) override;
    bool AsBoolean(TObject *field) const override;
    void SetAsBoolean(TObject *field, bool value) override;

private:
    class TLink;
    void Broadcast(int message);

    std::unique_ptr<TLink> FLink;
    std::vector<TVxDataConnector *> FConnectors;
    QHash<QString, int> FDisplayWidths;
};

} // namespace tolvane
