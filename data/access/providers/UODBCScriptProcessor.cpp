#include "data/access/providers/UODBCScriptProcessor.h"

#include <QStringView>

namespace tolvane {

namespace {

// The words after END that make it the end of a control statement of SQL PL.
bool EndsControlStatement(QStringView word)
{
    for (const char16_t *control : {u"IF", u"LOOP", u"WHILE", u"REPEAT", u"FOR"})
        if (word.compare(QStringView(control), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void TDB2ScriptProcessor::BeforeStatementScan()
{
    FOpenBlocks = 0;
    FAfterEnd = false;
    FEndLeftBlock = false;
}

void TDB2ScriptProcessor::CheckLexem(int code, int &statementType, bool &omit)
{
    TODBCScriptProcessor::CheckLexem(code, statementType, omit);
    if (code == lcBlank || code == lcComment)
        return;
    if (FAfterEnd) {
        FAfterEnd = false;
        if (EndsControlStatement(FToken)) {
            // The END closed no block after all.
            ++FOpenBlocks;
            if (FEndLeftBlock)
                statementType = ScriptStatementBlock;
            return;
        }
        if (code == lxCASE)
            return; // END CASE: the END closed the CASE already
    }
    if (code == lxBEGIN) {
        ++FOpenBlocks;
        statementType = ScriptStatementBlock;
    } else if (code == lxCASE) {
        ++FOpenBlocks; // a CASE ends with an END too
    } else if (code == lxEND && FOpenBlocks > 0) {
        FAfterEnd = true;
        FEndLeftBlock = --FOpenBlocks == 0 && statementType == ScriptStatementBlock;
        if (FEndLeftBlock)
            statementType = ScriptStatementPlain;
    }
}

} // namespace tolvane
