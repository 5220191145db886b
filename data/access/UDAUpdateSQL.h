#pragma once
// User-written statements that replace the generated ones when an updatable dataset inserts,
// modifies, deletes, locks or refreshes a record.
#include "data/access/UDAStatementTypes.h"

#include <QString>
#include <array>

namespace tolvane {

class TCustomDAUpdateSQL
{
public:
    TCustomDAUpdateSQL() = default;
    virtual ~TCustomDAUpdateSQL() = default;

    // The statement of a type; only insert, update, delete, lock and refresh have one.
    QString SQL(TStatementType type) const;
    void SetSQL(TStatementType type, const QString &text);
    bool HasSQL(TStatementType type) const;
    // The statement of an update kind.
    QString GetSQL(TUpdateKind kind) const { return SQL(UpdateKindToStatementType(kind)); }

    QString InsertSQL() const { return SQL(stInsert); }
    QString ModifySQL() const { return SQL(stUpdate); }
    QString DeleteSQL() const { return SQL(stDelete); }
    QString LockSQL() const { return SQL(stLock); }
    QString RefreshSQL() const { return SQL(stRefresh); }

    // Copies the refresh, modify, insert and delete statements; the lock statement stays.
    void AssignTo(TCustomDAUpdateSQL &target) const;

private:
    std::array<QString, StatementTypeCount> FSQL;
};

} // namespace tolvane
