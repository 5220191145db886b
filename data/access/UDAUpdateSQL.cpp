/*
 * Holds one statement text per statement type in an array indexed by the type, with HasSQL
 * guarding the index: reading a type outside its range gives an empty string, while writing one
 * throws.
 */
#include "data/access/UDAUpdateSQL.h"

#include "data/memory/UDlAssert.h"

namespace tolvane {

TStatementType UpdateKindToStatementType(TUpdateKind kind)
{
    switch (kind) {
    case ukModify: return stUpdate;
    case ukInsert: return stInsert;
    case ukDelete: return stDelete;
    }
    // Reached only by a value outside the three kinds, since each case returns.
    throw EAssertionFailed(QStringLiteral("Assertion failure (DBAccess)"));
}

bool TCustomDAUpdateSQL::HasSQL(TStatementType type) const
{
    return type >= stInsert && type <= stRefresh;
}

QString TCustomDAUpdateSQL::SQL(TStatementType type) const
{
    return HasSQL(type) ? FSQL[type] : QString();
}

void TCustomDAUpdateSQL::SetSQL(TStatementType type, const QString &text)
{
    if (!HasSQL(type))
        throw EAssertionFailed(QStringLiteral("Assertion failure (DBAccess)"));
    FSQL[type] = text;
}

void TCustomDAUpdateSQL::AssignTo(TCustomDAUpdateSQL &target) const
{
    for (TStatementType type : {stRefresh, stUpdate, stInsert, stDelete})
        target.FSQL[type] = FSQL[type];
}

} // namespace tolvane
