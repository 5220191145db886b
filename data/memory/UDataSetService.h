#pragma once
// The per-dataset service object of a memory dataset: it owns the updater, chooses field
// classes, sets the value ranges of numeric fields, marks the descriptors that can be written
// back, and writes the column and value pieces of the rowset XML document. Providers derive
// their own.
#include "data/memory/UMemDS.h"

#include <QString>
#include <memory>

namespace tolvane {

class TFieldDef;
struct TXmlWriterState;

class TDataSetService : public TObject
{
public:
    // The owner installs the default updater (CreateDefaultUpdater) once it is constructed.
    explicit TDataSetService(TMemDataSet *dataSet);
    ~TDataSetService() override;
    TMemDataSet *DataSet() const { return FDataSet; }
    TDataSetUpdater *Updater() const { return FUpdater.get(); }

    virtual void CreateDefaultUpdater();
    // Frees the current updater and keeps the new one.
    virtual void ReplaceUpdater(std::unique_ptr<TDataSetUpdater> updater);
    // The value range (and for floats the precision) that the descriptor's length and scale
    // allow, given to the field of the definition's name; only for small, 32- and 64-bit
    // integer and double definitions.
    virtual void SetNumberRange(const TFieldDef &def);
    virtual TFieldClass GetFieldClass(int fieldType, quint16 dataType) const;
    // With persistent fields, a descriptor is written back exactly when a field shows it.
    virtual void SetFieldsUpdateable();

    // The rowset XML pieces of a column: its data-type attributes, its column attributes (the
    // XML name is the name its values go by in the rows, empty for the descriptor's name), and
    // the text of its value in the current record. Numbers use "." as decimal separator.
    virtual void WriteFieldXmlDataType(TField *field, const TFieldDesc *desc,
                                       TXmlWriterState &writer);
    virtual void WriteFieldXmlAttributes(TField *field, const TFieldDesc *desc,
                                         TXmlWriterState &writer, const QString &xmlName);
    virtual QString GetFieldXmlValue(TField *field, const TFieldDesc *desc);

    // Provider properties by code; the base has none.
    virtual void SetProp(int prop, const Variant &value);
    virtual void GetProp(int prop, Variant &value);

private:
    void FreeUpdater();

    TMemDataSet *FDataSet;
    std::unique_ptr<TDataSetUpdater> FUpdater;
};

} // namespace tolvane
