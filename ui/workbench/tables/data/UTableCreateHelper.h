#pragma once
#include "ui/workbench/tables/data/UPlatformFieldTypeMap.h"

#include <QString>
#include <QStringList>

namespace tolvane {

// The table proposed for a source: its schema, name, and the column types of the target kind
// for the source's field types.
class TTableCreateHelper
{
public:
    QString Schema;
    QString TableName;
    // name=column type, in the source's order.
    TStringList TypedFields;
    // Names only, for a source that gives no types.
    TStringList FieldNames;

    // fieldTypes: name=field type name lines (ftString...).
    void MapFieldTypes(const QStringList &fieldTypes, const QString &kind);
    TPlatformFieldTypeMap &TypeMap() { return FTypeMap; }

private:
    TPlatformFieldTypeMap FTypeMap;
};

} // namespace tolvane
