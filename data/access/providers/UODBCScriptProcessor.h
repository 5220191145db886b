#pragma once
// The statement splitters of the CLI providers. DB2's splitter keeps a compound statement
// (BEGIN ... END) together: the delimiter inside it does not end the statement, the one after
// its END does.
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
    // BEGIN makes the statement a block until its END. Comments still count: a statement of
    // nothing but comments is not sent, since DB2 refuses a statement that is blank once its
    // comments are gone (SQL0198N).
    void CheckLexem(int code, int &statementType, bool &omit) override;
    void BeforeStatementScan() override;

private:
    // The compound statements (BEGIN) and CASEs open at this point of the statement; an END
    // closes one.
    int FOpenBlocks = 0;
    // The last word was an END: END IF and the like close a control statement, not a block.
    bool FAfterEnd = false;
    // That END ended the statement's block.
    bool FEndLeftBlock = false;
};

} // namespace tolvane
