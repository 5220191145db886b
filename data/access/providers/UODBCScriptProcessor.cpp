#include "data/access/providers/UODBCScriptProcessor.h"

namespace tolvane {

void TDB2ScriptProcessor::CheckLexem(int code, int &statementType, bool &omit)
{
    TODBCScriptProcessor::CheckLexem(code, statementType, omit);
    if (code == lxBEGIN)
        statementType = ScriptStatementBlock;
}

} // namespace tolvane
