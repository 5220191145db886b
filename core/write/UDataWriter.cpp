/*
 * Supplies the defaults of a row sink, so that a concrete writer overrides only what it needs. The
 * work and record steps do nothing, and the queries describe a writer without batches, SQL text or
 * unmatched rows.
 */
#include "core/write/UDataWriter.h"

#include "core/base/URttiUtil.h"

namespace tolvane {

TDataWriter::~TDataWriter() = default;

QString TDataWriter::ClassName() const
{
    // The class is polymorphic, so typeid gives the type of the actual object, and derived writers
    // get their own name without overriding this.
    return TRttiUtil::ClassName(typeid(*this));
}

void TDataWriter::BeforeWork()
{
}

void TDataWriter::AfterWork()
{
}

void TDataWriter::BeginRecord()
{
}

void TDataWriter::SetValue(int /*column*/, const QString & /*value*/)
{
}

void TDataWriter::Write()
{
}

bool TDataWriter::IsBatchMode()
{
    return false;
}

QString TDataWriter::GetBatchSql()
{
    return QString();
}

std::int64_t TDataWriter::UnmatchedRows()
{
    return 0;
}

QString TDataWriter::GetDescription()
{
    return QString();
}

bool TDataWriter::NeedsInitBySourceTableStruct()
{
    return true;
}

void TDataWriter::InitBySourceTableStruct(TTableStruct & /*tableStruct*/)
{
}

bool TDataWriter::NeedsReadSourceSample()
{
    return false;
}

void TDataWriter::ReadSourceSample(const TSampleRows & /*sampleRows*/)
{
}

QString TDataWriter::GetDescriptionText()
{
    return QStringLiteral("DataWriter class ") + ClassName() + QStringLiteral("\r\n Desc: ")
        + GetDescription();
}

int TDataWriter::GetFieldCount()
{
    return static_cast<int>(GetFieldNames().size());
}

} // namespace tolvane
