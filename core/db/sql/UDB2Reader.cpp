/*
 * Counts the rows of a DB2 query through the query itself or through a separate counting
 * statement. SetConnection must run before CountRows, because the counter learns the server
 * version from its connection.
 */
#include "core/db/sql/UDB2Reader.h"

#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDB2RecordCounter.h"
#include "data/access/universal/UUniQuery.h"

namespace tolvane {

void TDB2Reader::KeepClass()
{
    TRttiUtil::KeepClass<TDB2Reader>(QualifiedName);
}

TDB2Reader::TDB2Reader() : FCounter(std::make_unique<TDB2RecordCounter>())
{
}

TDB2Reader::~TDB2Reader() = default;

void TDB2Reader::SetConnection(TUniConnection *connection)
{
    TUniDBReader::SetConnection(connection);
    FCounter->SetConnection(connection);
    if (FCounter->IsVersion6())
        SetRecordCounting(false);
}

void TDB2Reader::CountRows()
{
    if (FCounter->IsVersion6() || !CountsRecords()) {
        FRowCount = FCounter->CountRows(RunSql());
        return;
    }
    try {
        FRowCount = Query().RecordCount();
    } catch (const std::exception &) {
        // A failed record count is not reported; the counting statement takes over, and only its
        // own error reaches the caller.
        FRowCount = FCounter->CountRows(RunSql());
    }
}

} // namespace tolvane
