/*
 * Turns imported rows into a script of SQL statements. SetTableStruct comes before BeforeWork,
 * which reads the load type from that structure and keeps the row statement as a template. After
 * that, each row goes through BeginRecord, SetValue and Write, which puts the collected literals
 * into the template.
 */
#include "core/db/sql/USqlWriter.h"

#include "core/read/UTableStruct.h"

namespace tolvane {

void TSqlWriter::SetTableStruct(TTableStruct &tableStruct, TNameSource tableSource)
{
    FSqlCreator.SetTableStruct(tableStruct, tableSource);
    FColumnNames = tableStruct.SelectedFieldNames().ToQStringList();
}

void TSqlWriter::BeforeWork()
{
    const QString statement = FSqlCreator.BuildWriteSql() + QStringLiteral(";\r\n");
    Open();
    if (FSqlCreator.TableStruct().LoadType.toLower() == QLatin1String("replace"))
        WriteText(FSqlCreator.GetDeleteSql() + QStringLiteral(";\r\n"));
    FTemplate = statement;
    FLiterals.clear();
}

void TSqlWriter::BeginRecord()
{
    // Starting from fresh literals keeps the values of the row before out of a column that gets no
    // SetValue.
    FLiterals.assign(size_t(FSqlCreator.ParamNames().size()), TSqlLiteral());
}

void TSqlWriter::SetValue(int column, const QString &value)
{
    // Columns count from 0 here but from 1 in the message, so index 3 is reported as column 4.
    if (column < 0 || size_t(column) >= FLiterals.size())
        throw Exception(QStringLiteral("The statement has no column %1").arg(column + 1));
    FLiterals[size_t(column)] = FSqlCreator.GetLiteral(column, value);
}

void TSqlWriter::Write()
{
    WriteText(TSqlCreator::SubstituteLiterals(FTemplate, FLiterals));
}

void TSqlWriter::InitBySourceTableStruct(TTableStruct &tableStruct)
{
    TFlatFileWriter::InitBySourceTableStruct(tableStruct);
    FSqlCreator.SetFieldTypes(FFieldTypes);
}

bool TSqlWriter::NeedsReadSourceSample()
{
    return true;
}

void TSqlWriter::ReadSourceSample(const TSampleRows &sampleRows)
{
    FSqlCreator.ReadSourceSample(sampleRows);
}

} // namespace tolvane
