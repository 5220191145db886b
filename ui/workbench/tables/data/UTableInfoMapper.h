#pragma once
#include "ui/workbench/tables/data/UDBFieldTypeMap.h"

#include <QString>

#include <memory>

namespace tolvane {

class TDBDictionary;
class TDBObjectFactory;
class TTableInfo;

// A table of another database described as a table of the target kind: its types, defaults,
// keys and indexes converted so that the target can create it.
class TTableInfoMapper
{
public:
    // Not owned: the source's dictionary, and the target side (none: no server to ask).
    explicit TTableInfoMapper(TDBDictionary &source, TDBObjectFactory *target = nullptr);

    // The source table's description under the target schema and name; the caller owns it.
    std::unique_ptr<TTableInfo> Map(const QString &sourceKind, const QString &sourceSchema,
                                    const QString &targetTable, const QString &targetSchema,
                                    const QString &targetKind, const QString &sourceTable);
    // The conversion of a description read from the source.
    void Convert(TTableInfo &info, const QString &sourceKind, const QString &targetKind);

    // A default value as the catalog gives it ("('N/A')", "nextval('s'::regclass)",
    // "N'x'"...) as a plain value.
    static QString SimplifyDefaultValue(const QString &value);

private:
    void ConvertDefaultsBySource(TTableInfo &info) const;
    void AdjustTypes(TTableInfo &info) const;
    void ConvertDefaultsByTarget(TTableInfo &info) const;
    // Drops the indexes whose column the target cannot index, and keys the identity columns.
    void ConvertKeysAndIndexes(TTableInfo &info) const;
    bool KindsDiffer() const { return FSourceKind != FTargetKind; }

    TDBDictionary &FSource;
    QString FSourceDB;
    QString FTargetDB;
    QString FSourceKind; // normalised, lower case
    QString FTargetKind;
    TDBFieldTypeMap FTypeMap;
};

} // namespace tolvane
