/*
 * Writes rows to a database table through one query, which runs the clearing statements and is
 * then handed to the write executor. BeforeWork comes first: it empties the table for a replace
 * load, settles the write mode and prepares the matching executor. SetValue and Write then pass
 * values and finished rows to that executor under the current row number. AfterWork finishes the
 * executor and drops it.
 */
#include "core/db/sql/UUniDBWriter.h"

#include "core/db/sql/UDBWriteExecutor.h"
#include "core/db/sql/ULiteralWriteExecutors.h"
#include "core/db/sql/USqlCreator.h"
#include "data/access/universal/UUniQuery.h"
#include "data/access/universal/UUniConnection.h"

namespace tolvane {

TUniDBWriter::TUniDBWriter() : FQuery(std::make_unique<TUniQuery>())
{
}

TUniDBWriter::~TUniDBWriter() = default;

void TUniDBWriter::SetConnection(TUniConnection *connection)
{
    FQuery->SetConnection(connection);
}

void TUniDBWriter::SetWriteMode()
{
    FWriteMode = QStringLiteral("one_by_one");
}

void TUniDBWriter::BeforeWork()
{
    // Both are reset so that a second run numbers its rows from 0 and does not inherit an earlier
    // skip.
    FWrittenRows = 0;
    FSkip = false;
    if (GetFieldNames().isEmpty())
        throw Exception(QStringLiteral("FieldNames is not init."));
    BeforeClearTable();
    // A skip leaves the table as it is and prepares no executor; AfterClearTable is not called
    // either.
    if (FSkip)
        return;
    if (GetLoadType().toLower() == QLatin1String("replace")) {
        CheckMappedColumns();
        ClearTable();
    }
    AfterClearTable();
    // Must precede CreateExecutor, which chooses by FWriteMode; a subclass can set another mode
    // here.
    SetWriteMode();
    FExecutor = CreateExecutor();
    FExecutor->SetSqlCreator(SqlCreator());
    FExecutor->SetColumnNames(GetFieldNames());
    FExecutor->SetDataSet(*FQuery);
    FExecutor->Prepare();
}

std::unique_ptr<TDBWriteExecutor> TUniDBWriter::CreateExecutor() const
{
    if (FWriteMode == QLatin1String("values_array"))
        return std::make_unique<TValuesArrayExecutor>();
    if (FWriteMode == QLatin1String("simple_upsert"))
        return std::make_unique<TSimpleUpsertExecutor>();
    if (FWriteMode == QLatin1String("batch_operate"))
        return std::make_unique<TBatchOperateExecutor>();
    if (FWriteMode == QLatin1String("loader"))
        return std::make_unique<TLoaderExecutor>();
    // An empty mode, or one that matches no name above exactly, ends here too.
    return std::make_unique<TOneByOneExecutor>();
}

void TUniDBWriter::RunStatement(const QString &statement)
{
    FQuery->SQL().SetText(statement);
    FQuery->Execute();
}

void TUniDBWriter::CheckMappedColumns()
{
    try {
        RunStatement(SqlCreator().GetMappedColumnsSql());
        // The same query runs the clearing statement next, so its result is closed first.
        FQuery->Close();
    } catch (const Exception &error) {
        throw Exception(QStringLiteral("The table is not emptied: the mapped columns cannot be "
                                       "read from it.\r\n")
                        + StatementErrorText(FQuery->SQL(), error.Message()));
    }
}

void TUniDBWriter::ClearTable()
{
    try {
        RunStatement(SqlCreator().GetTruncateSql());
    } catch (const Exception &) {
        // The truncate error is dropped; if the delete fails as well, only the delete's text and
        // message are reported.
        try {
            RunStatement(SqlCreator().GetDeleteSql());
        } catch (const Exception &error) {
            throw Exception(StatementErrorText(FQuery->SQL(), error.Message()));
        }
    }
    // The cast gives null for a missing connection or one of another type, and then nothing is
    // committed.
    auto *connection = dynamic_cast<TUniConnection *>(FQuery->Connection());
    if (connection && connection->GetInTransaction())
        connection->Commit();
}

void TUniDBWriter::AfterWork()
{
    if (FExecutor) {
        FExecutor->Finish();
        FExecutor.reset();
    }
    AfterFinish();
}

TDBWriteExecutor &TUniDBWriter::Executor() const
{
    if (!FExecutor)
        throw Exception(QStringLiteral("The table takes no rows: its write was not begun."));
    return *FExecutor;
}

void TUniDBWriter::SetValue(int column, const QString &value)
{
    Executor().SetValue(FWrittenRows, column, value);
}

void TUniDBWriter::Write()
{
    Executor().PostRow(FWrittenRows);
    // Not reached when PostRow raises: if row 5 fails, the next row is passed on as 5 again.
    ++FWrittenRows;
}

bool TUniDBWriter::IsBatchMode()
{
    return FWriteMode != QLatin1String("one_by_one");
}

QString TUniDBWriter::GetBatchSql()
{
    return FExecutor ? FExecutor->BatchSql() : QString();
}

std::int64_t TUniDBWriter::UnmatchedRows()
{
    // Ask before AfterWork, which drops the executor and with it the count.
    return FExecutor ? FExecutor->UnmatchedRows() : 0;
}

QString TUniDBWriter::GetDescription()
{
    return QStringLiteral("To Table: ") + SqlCreator().GetQualifiedTableName();
}

} // namespace tolvane
