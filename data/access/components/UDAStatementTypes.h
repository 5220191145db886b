#pragma once
// The kinds of statement an SQL dataset runs for a record, the map from the update kinds of
// cached updates onto them, and how a record is locked while it is edited.
#include "platform/dataset/UDataSetTypes.h"

#include <cstdint>

namespace tolvane {

enum TStatementType : std::uint8_t {
    stQuery = 0,
    stInsert = 1,
    stUpdate = 2,
    stDelete = 3,
    stLock = 4,
    stRefresh = 5,
    stCustom = 6,
    stRefreshQuick = 7,
    stRefreshCheckDeleted = 8,
    stBatchUpdate = 9,
    stRecCount = 10
};
constexpr int StatementTypeCount = 11;

// A set of statement types: bit n for type n.
using TStatementTypes = std::uint16_t;
constexpr TStatementTypes StatementTypeBit(TStatementType type)
{
    return TStatementTypes(1u << type);
}

// How records are locked on the server while they are edited.
enum TLockMode { lmNone = 0, lmPessimistic = 1, lmOptimistic = 2 };

// ukModify, ukInsert and ukDelete run an UPDATE, an INSERT and a DELETE.
TStatementType UpdateKindToStatementType(TUpdateKind kind);

} // namespace tolvane
