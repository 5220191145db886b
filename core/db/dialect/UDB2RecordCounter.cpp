/*
 * Asks the server its version and counts the rows of a statement, both through one owned query
 * whose SQL text is replaced for each question. A connection must be set before either question.
 * The version is kept once read, and errors become an empty version or a count of 0.
 */
#include "core/db/dialect/UDB2RecordCounter.h"

#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniQuery.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UFields.h"

namespace tolvane {

TDB2RecordCounter::TDB2RecordCounter() : FQuery(std::make_unique<TUniQuery>())
{
}

TDB2RecordCounter::~TDB2RecordCounter() = default;

void TDB2RecordCounter::SetConnection(TUniConnection *connection)
{
    FQuery->SetConnection(connection);
}

void TDB2RecordCounter::ReadServerVersion()
{
    // Cleared first, so a failed read leaves the version unknown instead of keeping an earlier
    // one.
    FServerVersion.clear();
    FQuery->SQL().SetText(QStringLiteral("select VERSIONNUMBER from sysibm.sysversions"));
    try {
        // Closes the query on every way out of the block, also when Open or the field access
        // throws.
        TScopeExit close([this] { FQuery->Close(); });
        FQuery->Open();
        if (FQuery->Fields().Count() > 0 && !FQuery->Eof())
            FServerVersion = FQuery->Fields()[0]->AsString();
    } catch (const std::exception &) {
        // An unknown version is not version 6.
    }
}

bool TDB2RecordCounter::IsVersion6()
{
    // Empty stands for unknown, so after a failed read the next call asks the server again.
    if (FServerVersion.isEmpty())
        ReadServerVersion();
    return FServerVersion.startsWith(u'6');
}

int TDB2RecordCounter::CountRows(const QString &statement)
{
    FQuery->SQL().SetText(QStringLiteral("select count(1) from (") + statement + u')');
    try {
        FQuery->Execute();
        if (FQuery->Fields().Count() == 0 || FQuery->Eof())
            return 0;
        return FQuery->Fields()[0]->AsInteger();
    } catch (const std::exception &) {
        return 0;
    }
}

} // namespace tolvane
