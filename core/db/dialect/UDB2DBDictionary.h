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
    QString GetMetaDataName(const QString &name) const override;
    // Empty when the catalog cannot be read.
    QStringList GetSchemas() override;
    // Empty when it cannot be read.
    QString GetCurrentSchema() override;

private:
    // The trimmed values of a statement's field, or none when it fails.
    QStringList ReadTrimmedColumn(const QString &statement, const QString &field);
};

} // namespace tolvane
