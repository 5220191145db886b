#pragma once
#include "core/db/dialect/UUniDBDictionary.h"

#include <QLatin1String>

namespace tolvane {

// The dictionary of DB2: schemas, the current schema and the key and identity columns from
// DB2's catalog views; names reach the metadata component as quoted identifiers.
class TDB2DBDictionary : public TUniDBDictionary
{
public:
    static constexpr QLatin1String QualifiedName{"UDB2DBDictionary.TDB2DBDictionary"};
    // Makes the class known for creation by its qualified name.
    static void KeepClass();

    void GetConstraints(const QString &schema, const QString &table, TTableInfo &info) override;
    // A typed name through the dialect's QuoteIdentifier.
    QString GetMetaDataName(const QString &name, TNameSource source) const override;
    // The names as the catalog has them; empty when the catalog cannot be read.
    QStringList GetSchemas() override;
    // As the server has it; empty when it cannot be read.
    QString GetCurrentSchema() override;

private:
    // The values of a statement's field, or none when it fails.
    QStringList ReadColumn(const QString &statement, const QString &field);
};

} // namespace tolvane
