#pragma once
#include "core/db/dialect/UDBHelper.h"
#include "core/write/UDataWriter.h"

#include <memory>

namespace tolvane {

class TSqlCreator;
class TTableStruct;

// A writer that executes the statements of a table structure against a database: it binds the
// destination's table structure and owns the builder of its statements. The writers of a
// database kind derive from it and are created by qualified class name (role "Writer").
class TDBWriter : public TDataWriter
{
public:
    TDBWriter();
    ~TDBWriter() override;

    // Not owned: the destination options keep the structure. The table is named as its source
    // has it (TSqlCreator::SetTableStruct).
    virtual void SetTableStruct(TTableStruct &tableStruct, TNameSource tableSource = nsTyped);
    QString GetLoadType() const;

    QStringList GetFieldNames() override;
    bool NeedsInitBySourceTableStruct() override;
    // Whether "auto detect" date formats must be resolved from the first rows.
    bool NeedsReadSourceSample() override;
    void ReadSourceSample(const TSampleRows &sampleRows) override;

protected:
    TTableStruct &TableStruct() const;
    TSqlCreator &SqlCreator() const { return *FSqlCreator; }

private:
    TTableStruct *FTableStruct = nullptr;
    std::unique_ptr<TSqlCreator> FSqlCreator;
};

} // namespace tolvane
