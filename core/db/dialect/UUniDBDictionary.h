#pragma once
#include "core/db/dialect/UDBDictionary.h"

namespace tolvane {

// The dictionary of a universal connection: the connection's name and its tables and views
// through the metadata component.
class TUniDBDictionary : public TDBDictionary
{
public:
    // user@server:port:database.
    QString GetConnectionName() const override;
    QStringList GetTables(const QString &schema) override;
    QStringList GetViews(const QString &schema) override;

private:
    QStringList GetTablesOfType(const QString &schema, const QString &tableType);
};

} // namespace tolvane
