#pragma once
#include "core/db/sql/UTableCreator.h"

#include <QLatin1String>

namespace tolvane {

// The table creator of DB2: its type list, DEFAULT and identity clauses, names in upper case,
// and index names that must be unique in the schema, so each takes its table's name.
class TDB2TableCreator : public TTableCreator
{
public:
    static constexpr QLatin1String QualifiedName{"UDB2TableCreator.TDB2TableCreator"};
    // Makes the class known for creation by its qualified name.
    static void KeepClass();

    bool SupportsAutoIncrement() const override;

protected:
    friend class TTableCreator; // made by TTableCreator::Create only
    TDB2TableCreator() = default;

    std::unique_ptr<TDBHelper> CreateDBHelper() const override;
    QString GetDefaultClause() const override;
    QString GetIdentityClause() const override;
    bool IndexNamesPerTable() const override;
    void FillDataTypes(QStringList &types) override;
    void FillLobTypes(QStringList &types) const override;
    QString ConvertNameCase(const QString &name) const override;
};

} // namespace tolvane
