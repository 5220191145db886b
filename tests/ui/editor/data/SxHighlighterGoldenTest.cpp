/*
 * Checks five highlighters against recorded token streams and against lines with awkward
 * characters. A sample is read with ReadGoldenText, turned into a token stream by TokenStream and
 * compared with the file of the same name plus ".tokens". SQL is run again with four dialects on
 * samples of their own. The last test feeds short lines to each highlighter in each of its
 * starting ranges and checks that the tokens together are no longer than the line.
 */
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
        // The expected file is named after the sample, so sample.sql is compared with
        // sample.sql.tokens; a new sample needs both files.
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
        // A new highlighter for each dialect keeps ranges and keyword tables of the previous case
        // out of the result.
        TSxSQLSx sql;
        sql.SetSQLDialect(c.dialect);
        const QString input = QString::fromLatin1(c.input);
        ExpectGolden(TokenStream(sql, ReadGoldenText(input)), input + QStringLiteral(".tokens"));
    }
}

// Lines with control characters, line breaks and zero characters inside end their scan in every
// range; a token never crosses the line's end.
TEST(SxHighlighterGolden, AwkwardLinesEndInEveryRange)
{
    TSxSQLSx sql;
    TSxXMLSx xml;
    TSxIniSx ini;
    TSxBatSx bat;
    TSxJScriptSx js;
    const struct
    {
        TSxCustomHighlighter *highlighter;
        // The number of starting ranges to try, counted from 0: 4 for SQL means ranges 0 to 3. A
        // highlighter that gains a range needs a higher number here, or the new range goes
        // untested.
        int ranges;
    } cases[] = {{&sql, 4}, {&xml, 19}, {&ini, 1}, {&bat, 1}, {&js, 2}};
    const QString lines[] = {
        QString(),
        QStringLiteral("\n"),
        QStringLiteral("\r\n\r"),
        QString(QChar(0)) + QStringLiteral("a'\"<&"),
        QStringLiteral("/*") + QChar(0) + QStringLiteral("*/ x"),
        QStringLiteral("'\n' \"\r\" <!--\n--> &\n; [\r ::\n rem\n"),
        QStringLiteral("<a b=\"&\n\" c='&\r'>]\n>?\n>"),
        QStringLiteral("\t \x01 \x1f\xff\xfe"),
    };
    for (const auto &c : cases) {
        for (int range = 0; range < c.ranges; ++range) {
            for (const QString &line : lines) {
                SCOPED_TRACE(c.highlighter->LanguageName().toStdString() + " range "
                             + std::to_string(range) + " line " + line.toStdString());
                // LineTokens updates the range it is given, so the copy is made anew for each
                // line; otherwise one line's final range would become the next line's start.
                TSxRange r = range;
                int covered = 0;
                for (const TToken &token : LineTokens(*c.highlighter, line, r))
                    covered += token.Text.size();
                // The sum may be smaller than the line, because a scan may end at a character
                // inside it, but a larger sum would mean a token reached beyond the line's end.
                EXPECT_LE(covered, line.size());
            }
        }
    }
}
