/*
 * Binds a writer to one table structure, gives the same structure to the statement builder, and
 * answers load type, selected fields and date format detection from it.
 */
#include "core/db/sql/UDBWriter.h"

#include "core/db/sql/USqlCreator.h"
#include "core/read/UTableStruct.h"

namespace tolvane {

TDBWriter::TDBWriter() : FSqlCreator(std::make_unique<TSqlCreator>())
{
}

TDBWriter::~TDBWriter() = default;

void TDBWriter::SetTableStruct(TTableStruct &tableStruct, TNameSource tableSource)
{
    FTableStruct = &tableStruct;
    FSqlCreator->SetTableStruct(tableStruct, tableSource);
}

TTableStruct &TDBWriter::TableStruct() const
{
    // SetTableStruct must have run before: the pointer starts null, and this assertion is checked
    // only in builds that keep Q_ASSERT.
    Q_ASSERT(FTableStruct);
    return *FTableStruct;
}

QString TDBWriter::GetLoadType() const
{
    return TableStruct().LoadType;
}

QStringList TDBWriter::GetFieldNames()
{
    return TableStruct().SelectedFieldNames().ToQStringList();
}

bool TDBWriter::NeedsInitBySourceTableStruct()
{
    return false;
}

bool TDBWriter::NeedsReadSourceSample()
{
    return TableStruct().HasAutoDetectFormat();
}

void TDBWriter::ReadSourceSample(const TSampleRows &sampleRows)
{
    TableStruct().ReadSourceSample(sampleRows);
}

} // namespace tolvane
