#pragma once
#include "core/read/UDataWriter.h"

namespace tolvane {

class TTableStruct;

// A writer that executes the statements of a table structure against a database. The writers
// that run statements through the connection's query component derive from it and are created
// by the qualified class name of their database kind (role "Writer").
class TDBWriter : public TDataWriter
{
public:
    // Not owned: the destination options keep the structure.
    virtual void SetTableStruct(TTableStruct &tableStruct) = 0;
};

} // namespace tolvane
