#pragma once
// The start-up and finalisation of the data layer's units. Each unit that holds process-wide
// tables, singletons or hooks has one start-up routine that creates them and one finalisation
// that frees them; each runs once (a second call does nothing until the unit is finalised).
// The layer's start-up runs them in unit order, its finalisation in reverse order. The program
// starts the layer as it starts; the tables' accessors also start it on first use, for code
// that runs without the program (tests, tools). Start-up never opens a connection, a window or
// a thread.
#include <vector>

namespace tolvane {

struct TDlUnit
{
    const char *Name;
    void (*Initialization)();
    void (*Finalization)();
};

// The units in the order of their start-up.
const std::vector<TDlUnit> &DataLayerUnits();

// Runs every unit's start-up in unit order, once; a thread that calls while another runs it
// waits for it to finish. The finalisation then runs by itself when the process ends.
void InitializeDataLayer();
// Runs every unit's finalisation in reverse order; a later start-up (or a table's first use)
// creates everything again. No lexer, record list or connection may exist when it runs.
void FinalizeDataLayer();

// Start-up routines of units that live in other sources of the layer.
void CLRClassesInitialization();   // the text-encoding singletons and code-page cache
void CLRClassesFinalization();
void DlParserInitialization();     // the lexeme lists and clause list of the lexers
void DlParserFinalization();
void MTSCallInitialization();      // the distributed-transaction loader state
void MTSCallFinalization();
void MemUtilsInitialization();     // the compression hooks
void MemDataInitialization();      // hooks and the filter lexer's lists
void MemDataFinalization();
void DlDataTypeMapInitialization(); // the converters' snapshot of the regional formats
void DlDataTypeMapFinalization();
void DlEncryptionInitialization(); // the shared random generator, seeded
void DlEncryptionFinalization();

} // namespace tolvane
