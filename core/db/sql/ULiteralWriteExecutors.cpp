/*
 * Writes rows as SQL text with the values set in as literals, in one of two ways. One gathers row
 * texts behind a shared INSERT head and sends them as a single statement, going row by row if that
 * fails; the other runs an UPDATE per row and an INSERT when it affected no row. In both, Prepare
 * builds the templates, SetValue fills a working copy column by column, and PostRow takes that
 * copy and restores the template.
 */
#include "core/db/sql/ULiteralWriteExecutors.h"

#include "core/db/sql/USqlCreator.h"
#include "data/access/components/UDADataSet.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UTextFiles.h"

namespace tolvane {

namespace {

const QString Values = QStringLiteral("values");

} // namespace

int TLiteralWriteExecutor::RunStatement(const QString &statement)
{
    FDataSet->SQL().SetText(statement);
    FDataSet->Execute();
    return FDataSet->GetRowsAffected();
}

// --- Multi-row VALUES -----------------------------------------------------------------------

void TValuesArrayExecutor::Prepare()
{
    FCommitCount = 100;
    QString statement = FSqlCreator->BuildWriteSql();
    auto *connection = dynamic_cast<TUniConnection *>(FDataSet->Connection());
    if (connection && connection->ProviderName().toLower() == QLatin1String("mysql"))
        statement.replace(statement.indexOf(QLatin1String("insert into")), 11,
                          QStringLiteral("insert ignore into"));
    const qsizetype values = statement.indexOf(Values);
    if (values < 0)
        throw Exception(QStringLiteral("The write mode values_array writes by INSERT only"));
    FHead = statement.left(values + Values.size());
    FRowTemplate = CrLf + statement.mid(values + Values.size());
    FCurrentRow = FRowTemplate;
    FPendingRows.clear();
}

void TValuesArrayExecutor::SetValue(int, int column, const QString &text)
{
    FCurrentRow = FSqlCreator->SetLiteralValue(FCurrentRow, column, text);
}

void TValuesArrayExecutor::PostRow(int row)
{
    FPendingRows << FCurrentRow;
    FCurrentRow = FRowTemplate;
    // Rows count from 0: with 250 rows, batches go out at rows 99 and 199, and Finish sends the
    // last 50.
    if ((row + 1) % FCommitCount == 0)
        Flush();
}

void TValuesArrayExecutor::Finish()
{
    if (!FPendingRows.isEmpty())
        Flush();
}

void TValuesArrayExecutor::Flush()
{
    // The rows are kept apart, so that a failed statement runs again row by row exactly as
    // each row was written.
    const QStringList rows = FPendingRows;
    // Emptied before anything runs, so that an error raised below leaves no rows for the next
    // flush to send again.
    FPendingRows.clear();
    FBatchSql.clear();
    try {
        RunStatement(FHead + rows.join(u','));
        return;
    } catch (const Exception &) {
        // Each row alone, below.
    }
    QString messages;
    for (const QString &row : rows) {
        try {
            RunStatement(FHead + row);
        } catch (const Exception &error) {
            // Keeps what stands between the outer parentheses: CR LF and "(1, 'a')" become "1,
            // 'a'".
            const QString values = row.mid(row.indexOf(u'(') + 1).trimmed();
            FBatchSql += CrLf + values.left(values.lastIndexOf(u')'));
            messages += error.Message() + CrLf;
        }
    }
    if (!messages.isEmpty())
        throw Exception(messages);
}

// --- Update, else insert --------------------------------------------------------------------

void TSimpleUpsertExecutor::Prepare()
{
    FSqlCreator->Prepare();
    FUpdateTemplate = FSqlCreator->BuildUpdateSql();
    FInsertTemplate = FSqlCreator->BuildInsertSql();
    ResetStatements();
}

void TSimpleUpsertExecutor::ResetStatements()
{
    FUpdateSql = FUpdateTemplate;
    FInsertSql = FInsertTemplate;
}

void TSimpleUpsertExecutor::SetValue(int, int column, const QString &text)
{
    FUpdateSql = FSqlCreator->SetLiteralValue(FUpdateSql, column, text);
    FInsertSql = FSqlCreator->SetLiteralValue(FInsertSql, column, text);
}

void TSimpleUpsertExecutor::PostRow(int)
{
    // Copied and reset before running, so that a failed row leaves none of its values in the next
    // one.
    const QString update = FUpdateSql;
    const QString insert = FInsertSql;
    ResetStatements();
    try {
        if (RunStatement(update) == 0)
            RunStatement(insert);
    } catch (const Exception &error) {
        // The query still holds the statement that failed, be it the UPDATE or the INSERT.
        throw Exception(StatementErrorText(FDataSet->SQL(), error.Message()));
    }
}

} // namespace tolvane
