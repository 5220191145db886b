#include "HighlighterTestSupport.h"

#include "ui/editor/data/SxHighlighterBat.h"
#include "ui/editor/data/SxHighlighterIni.h"
#include "ui/editor/data/SxHighlighterJScript.h"
#include "ui/editor/data/SxHighlighterSQL.h"
#include "ui/editor/data/SxHighlighterXML.h"

using namespace tolvane;
using namespace tolvane::test;

// Each sample exercises every rule of its highlighter and the lines that carry a range.
TEST(SxHighlighterGolden, TokenStreamsOfTheSamples)
{
    TSxSQLSx sql;
    TSxXMLSx xml;
    TSxIniSx ini;
    TSxBatSx bat;
    TSxJScriptSx js;
    const struct
    {
        TSxCustomHighlighter *highlighter;
        const char *input;
    } cases[] = {{&sql, "sample.sql"}, {&xml, "sample.xml"}, {&ini, "sample.ini"},
                 {&bat, "sample.bat"}, {&js, "sample.js"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const QString input = QString::fromLatin1(c.input);
        ExpectGolden(TokenStream(*c.highlighter, ReadGoldenText(input)), input + QStringLiteral(".tokens"));
    }
}

TEST(SxHighlighterGolden, SqlDialectSamples)
{
    const struct
    {
        TSQLDialect dialect;
        const char *input;
    } cases[] = {{sqlMySQL, "dialect-mysql.sql"},
                 {sqlMSSQL2K, "dialect-mssql.sql"},
                 {sqlOracle, "dialect-oracle.sql"},
                 {sqlNexus, "dialect-nexus.sql"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        TSxSQLSx sql;
        sql.SetSQLDialect(c.dialect);
        const QString input = QString::fromLatin1(c.input);
        ExpectGolden(TokenStream(sql, ReadGoldenText(input)), input + QStringLiteral(".tokens"));
    }
}
