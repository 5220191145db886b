/*
 * Passes the class of five syntax highlighters, SQL first and JavaScript last, to
 * RegisterHighlighter in one explicit call. A further highlighter needs its header included here
 * and its own line in the function.
 */
#include "ui/editor/data/SxHighlighters.h"

#include "ui/editor/data/SxHighlighterBat.h"
#include "ui/editor/data/SxHighlighterIni.h"
#include "ui/editor/data/SxHighlighterJScript.h"
#include "ui/editor/data/SxHighlighterSQL.h"
#include "ui/editor/data/SxHighlighterXML.h"

namespace tolvane {

void RegisterStandardHighlighters()
{
    RegisterHighlighter(SxHighlighterClassOf<TSxSQLSx>());
    RegisterHighlighter(SxHighlighterClassOf<TSxIniSx>());
    RegisterHighlighter(SxHighlighterClassOf<TSxBatSx>());
    RegisterHighlighter(SxHighlighterClassOf<TSxXMLSx>());
    RegisterHighlighter(SxHighlighterClassOf<TSxJScriptSx>());
}

} // namespace tolvane
