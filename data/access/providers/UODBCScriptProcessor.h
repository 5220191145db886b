#pragma once
// The statement splitters of the CLI providers. DB2's splitter keeps a compound statement
// (BEGIN ... END) together: the delimiter inside it does not end the statement.
#include "data/access/components/UDAScript.h"
#include "data/access/providers/UODBCParser.h"

namespace tolvane {

class TODBCScriptProcessor : public TDAScriptProcessor
{
public:
    using TDAScriptProcessor::TDAScriptProcessor;
    TSQLParserClass GetParserClass() const override { return &CreateODBCParser; }
};

class TDB2ScriptProcessor : public TODBCScriptProcessor
{
public:
    using TODBCScriptProcessor::TODBCScriptProcessor;
    // BEGIN makes the statement a block; comments still count, so a statement of nothing but
    // comments is not sent: DB2 refuses a statement that is blank once its comments are gone
    // (SQL0198N).
    void CheckLexem(int code, int &statementType, bool &omit) override;
};

} // namespace tolvane
