#pragma once
#include "core/write/UFileWriter.h"
#include "core/db/sql/USqlCreator.h"

#include <QString>

#include <vector>

namespace tolvane {

// Writes the statements of an import into a script file instead of executing them: for Replace
// first the DELETE of the table, then one statement per row with literal values, each ending
// with ";" and CR LF.
class TSqlWriter : public TFlatFileWriter
{
public:
    // Not owned. The destination columns become the structure's selected names; the table is
    // named as its source has it (TSqlCreator::SetTableStruct).
    void SetTableStruct(TTableStruct &tableStruct, TNameSource tableSource = nsTyped);
    TSqlCreator &SqlCreator() { return FSqlCreator; }

    // Builds the row statement first, so a configuration that gives none fails before the file
    // is touched; then moves an existing file to its ".bak" copy and creates the new one.
    void BeforeWork() override;
    void BeginRecord() override;
    void SetValue(int column, const QString &value) override;
    void Write() override;
    // Also gives the SQL creator the source's field types.
    void InitBySourceTableStruct(TTableStruct &tableStruct) override;
    bool NeedsReadSourceSample() override;
    // Detects the date format of every column again from the sample.
    void ReadSourceSample(const TSampleRows &sampleRows) override;

private:
    TSqlCreator FSqlCreator;
    QString FTemplate;
    std::vector<TSqlLiteral> FLiterals;
};

} // namespace tolvane
