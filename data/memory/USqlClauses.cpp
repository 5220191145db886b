/*
 * Finds, copies and rewrites clauses of a SELECT statement by walking its tokens for offsets and
 * then slicing or editing the original string, so text outside the edited range keeps its exact
 * spelling. The scans start behind SELECT and follow bracket depth until a clause keyword or the
 * end of the text settles the range. Adding a condition takes two stages: FindSqlWhereInsertPos
 * decorates it and computes positions, and AddSqlWhereCondition applies them. The two Set routines
 * track one range, deleted when the clause exists; otherwise its end is where a new clause goes.
 * Without a SELECT, extraction gives an empty string and rewriting returns the statement
 * unchanged.
 */
#include "data/memory/USqlClauses.h"

namespace tolvane {

namespace {

// Line break put in front of a generated clause.
const QString LineBreak = QStringLiteral("\n");

// Moves the lexer just past the statement's SELECT (after the common table expressions of a
// WITH); false when there is none.
bool SkipToSelect(TSQLParser &parser)
{
    // Whichever of the two comes first decides the path: a plain statement stops at its SELECT at
    // once, while a leading WITH needs the second search.
    const int code = parser.ToLexems({lxWITH, lxSELECT});
    if (code == lxSELECT)
        return true;
    if (code == lxWITH)
        return parser.ToLexems({lxSELECT}) == lxSELECT;
    return false;
}

// Only the text in front of upTo counts, so a line break further on does not push a new clause
// onto its own line.
bool ContainsLineBreak(const QString &sql, qsizetype upTo)
{
    const QStringView head = QStringView(sql).left(upTo);
    return head.contains(u'\r') || head.contains(u'\n');
}

} // namespace

// The clause is copied by offsets rather than rebuilt from tokens, so its inner spacing and letter
// case survive. In "SELECT a FROM t" the keyword FROM ends at offset 13, start becomes 14 to pass
// the separator, the token t ends at 15, and mid(14, 1) gives "t".
QString ExtractSqlClause(const QString &sql, TSQLParserClass parserClass, bool skipComments,
                         QChar macroChar, int keyword)
{
    auto parser = parserClass(sql);
    parser->SkipComments = skipComments;
    if (!SkipToSelect(*parser))
        return {};
    int depth = 0;
    qsizetype start = -1, end = -1;
    QString text, previous;
    for (int code; (code = parser->GetNext(text)) != lcEnd; previous = text) {
        if (code == lxLeftBracket)
            ++depth;
        else if (code == lxRightBracket)
            --depth;
        // The loop header copies text into previous even after a continue, so this looks at the
        // token directly in front. With & as macro character, the WHERE of &WHERE neither opens
        // nor closes a clause.
        const bool afterMacro = previous.size() == 1 && previous[0] == macroChar;
        if (depth == 0 && code == keyword && start < 0 && !afterMacro) {
            start = parser->CurrentPosition() + 1;
            continue;
        }
        if (depth == 0 && code != keyword && !afterMacro && parser->IsClauseLexem(code)) {
            parser->Back();
            break;
        }
        // Moves with each token behind the keyword and so rests at the end of the last one before
        // the next clause.
        if (start >= 0)
            end = parser->CurrentPosition();
    }
    // A keyword with nothing behind it leaves end at -1 and gives the same empty result as a
    // missing keyword.
    if (start < 0 || end <= start)
        return {};
    return sql.mid(start, end - start);
}

QString ExtractSqlFrom(const QString &sql, TSQLParserClass parserClass, bool skipComments,
                       QChar macroChar)
{
    return ExtractSqlClause(sql, parserClass, skipComments, macroChar, lxFROM);
}

QString ExtractSqlWhere(const QString &sql, TSQLParserClass parserClass, bool skipComments,
                        QChar macroChar)
{
    return ExtractSqlClause(sql, parserClass, skipComments, macroChar, lxWHERE);
}

QString ExtractSqlOrderBy(const QString &sql, TSQLParserClass parserClass)
{
    auto parser = parserClass(sql);
    parser->SkipComments = true;
    if (!SkipToSelect(*parser))
        return {};
    int depth = 0;
    for (int code; (code = parser->GetNextCode()) != lcEnd;) {
        if (code == lxLeftBracket)
            ++depth;
        else if (code == lxRightBracket)
            --depth;
        // An ORDER inside brackets, as in OVER (ORDER BY a), is passed over. The first one at
        // depth 0 decides the result, which is empty unless BY comes next.
        if (depth != 0 || code != lxORDER)
            continue;
        if (parser->GetNextCode() != lxBY)
            return {};
        const qsizetype start = parser->CurrentPosition() + 1;
        qsizetype end = sql.size();
        for (int c; (c = parser->GetNextCode()) != lcEnd;) {
            if (c == lxLeftBracket)
                ++depth;
            else if (c == lxRightBracket)
                --depth;
            if (depth == 0 && parser->IsClauseLexem(c)) {
                parser->Back();
                end = parser->TokenStart();
                break;
            }
        }
        // When BY ends the text, start lies one past its size and the comparison yields an empty
        // list. Trimming is needed because end is the start of the next clause, not the end of the
        // last list token.
        return start < end ? sql.mid(start, end - start).trimmed() : QString();
    }
    return {};
}

void FindSqlWhereInsertPos(const QString &sql, QString &condition, TSQLParserClass parserClass,
                           qsizetype &insertIndex, qsizetype &whereIndex, QChar macroChar,
                           bool skipComments)
{
    insertIndex = whereIndex = -1;
    auto parser = parserClass(sql);
    parser->SkipComments = skipComments;
    if (!SkipToSelect(*parser))
        return;
    int depth = 0;
    bool hasWhere = false, fromSeen = false;
    qsizetype contentIndex = -1;
    int lastCode = 0;
    qsizetype lastReadStart = -1;
    QString text, previous;
    for (;; previous = text) {
        const int code = parser->GetNext(text);
        if (code == lcEnd) {
            // A closing semicolon has to stay last, so the condition goes in front of it.
            // lastReadStart still points at it, since the end of the text leaves the loop before
            // the update below.
            insertIndex = lastCode == lxSemicolon ? lastReadStart : parser->TokenStart();
            break;
        }
        if (code == lxLeftBracket)
            ++depth;
        else if (code == lxRightBracket)
            --depth;
        const bool afterMacro = previous.size() == 1 && previous[0] == macroChar;
        if (depth == 0 && code == lxWHERE && !afterMacro) {
            hasWhere = true;
            contentIndex = parser->CurrentPosition() + 1;
        } else if (depth == 0 && code == lxFROM && !afterMacro) {
            fromSeen = true;
        } else if (depth == 0 && fromSeen && code != lxWHERE && !afterMacro
                   && parser->IsClauseLexem(code)) {
            insertIndex = parser->TokenStart();
            break;
        }
        // Both breaks skip these updates, so after the loop lastCode tells of the token before the
        // one that ended it. The comment test below relies on that.
        lastCode = code;
        lastReadStart = parser->TokenStart();
    }
    // The line break comes first because the last token may be a comment running to the end of its
    // line, which would swallow the closing bracket and the new condition.
    if (hasWhere && lastCode == lcComment) {
        condition = LineBreak + QStringLiteral(") AND ") + condition + u' ';
        whereIndex = contentIndex;
    } else if (hasWhere && contentIndex > insertIndex) {
        // WHERE stands there with no condition yet. In "SELECT a FROM t WHERE" the content would
        // begin at 22 but the insert position is 21, so only a blank and the condition are added.
        // Setting whereIndex above insertIndex tells the caller to place no bracket.
        condition = u' ' + condition;
        whereIndex = insertIndex + 1;
    } else if (hasWhere) {
        // The old condition is wrapped so that an OR in it cannot bind to the new part. "SELECT a
        // FROM t WHERE b=1" with x=2 has whereIndex 22 and insertIndex 25 and becomes "SELECT a
        // FROM t WHERE (b=1) AND x=2 "; the closing blank separates it from a following clause.
        condition = QStringLiteral(") AND ") + condition + u' ';
        whereIndex = contentIndex;
    } else {
        condition = LineBreak + QStringLiteral("WHERE ") + condition + u' ';
        whereIndex = insertIndex + 1;
    }
}

QString AddSqlWhereCondition(const QString &sql, const QString &condition,
                             TSQLParserClass parserClass, QChar macroChar, bool skipComments)
{
    QString result = sql;
    if (condition.trimmed().isEmpty())
        return result;
    QString decorated = condition;
    qsizetype insertIndex, whereIndex;
    FindSqlWhereInsertPos(sql, decorated, parserClass, insertIndex, whereIndex, macroChar,
                          skipComments);
    if (insertIndex < 0)
        return result;
    // The later position is filled first. Putting the bracket in first would shift insertIndex by
    // one.
    result.insert(insertIndex, decorated);
    if (insertIndex >= whereIndex)
        result.insert(whereIndex, u'(');
    return result;
}

QString SetSqlWhere(const QString &sql, const QString &condition, TSQLParserClass parserClass,
                    QChar macroChar, bool skipComments)
{
    auto parser = parserClass(sql);
    parser->SkipComments = skipComments;
    // Blanks must arrive as tokens here, so that the blank in front of a clause can be deleted or
    // kept along with it.
    parser->SkipBlanks = false;
    if (!SkipToSelect(*parser))
        return sql;
    int depth = 0, previousCode = 0, lastCode = 0;
    qsizetype blankStart = -1, lastTokenEnd = -1, lastTokenStart = -1;
    qsizetype deleteStart = -1, deleteEnd = -1;
    QString text, previous;
    for (;; previous = text) {
        const int code = parser->GetNext(text);
        if (code == lcEnd) {
            // A closing ";" stays behind the clause, as with ORDER BY.
            if (lastCode == lxSemicolon)
                deleteEnd = lastTokenStart;
            else
                deleteEnd = lastTokenEnd >= 0 ? lastTokenEnd : sql.size();
            break;
        }
        if (code == lcBlank) {
            if (previousCode != lcBlank)
                blankStart = parser->TokenStart();
            previousCode = code;
            text = previous; // a blank keeps the macro character in front of the next token
            continue;
        }
        lastCode = code;
        lastTokenStart = parser->TokenStart();
        if (code == lxLeftBracket)
            ++depth;
        else if (code == lxRightBracket)
            --depth;
        const bool clauseLevel =
            depth == 0 && !(previous.size() == 1 && previous[0] == macroChar);
        if (clauseLevel && code == lxWHERE && deleteStart < 0) {
            if (!condition.isEmpty()) {
                // The keyword and one blank token behind it are kept, and only the old condition
                // is replaced. Anything other than a blank is handed back to be read by the loop,
                // which must still see brackets and clause keywords.
                if (parser->GetNextCode() != lcBlank)
                    parser->Back();
                deleteStart = parser->CurrentPosition();
            } else {
                // Removal takes the blank in front of WHERE too. For "SELECT a FROM t WHERE b=1"
                // the range is 15 to 25, which leaves "SELECT a FROM t".
                deleteStart = previousCode == lcBlank ? blankStart : parser->TokenStart();
            }
        } else if (clauseLevel && code != lxWHERE && parser->IsClauseLexem(code)) {
            deleteEnd = previousCode == lcBlank ? blankStart : parser->TokenStart();
            break;
        }
        previousCode = code;
        lastTokenEnd = parser->CurrentPosition();
    }
    QString result = sql;
    if (deleteStart >= 0) {
        result.remove(deleteStart, std::max<qsizetype>(0, deleteEnd - deleteStart));
        if (!condition.isEmpty())
            result.insert(deleteStart, condition);
    } else if (!condition.isEmpty()) {
        // There was no WHERE, so deleteEnd serves as the insert position: in front of the blank
        // before the next clause, or behind the last token. The leading blank of the new text
        // keeps it apart from what precedes it.
        QString clause = QStringLiteral(" WHERE ") + condition;
        if (ContainsLineBreak(sql, deleteEnd))
            clause = LineBreak + u' ' + clause;
        result.insert(deleteEnd, clause);
    }
    return result;
}

QString SetSqlOrderBy(const QString &sql, const QString &orderList, TSQLParserClass parserClass)
{
    QString list = orderList;
    list.replace(u';', u',');
    auto parser = parserClass(sql);
    parser->SkipComments = true;
    parser->SkipBlanks = false;
    if (!SkipToSelect(*parser))
        return sql;
    int depth = 0, previousCode = 0, lastCode = 0;
    qsizetype blankStart = -1, lastTokenEnd = -1, lastReadStart = -1;
    qsizetype deleteStart = -1, deleteEnd = -1;
    bool textEnded = false;

    // Remembers what the end-of-text rule needs of every token read.
    auto note = [&](int code) {
        if (code == lcBlank) {
            if (previousCode != lcBlank)
                blankStart = parser->TokenStart();
        } else {
            lastCode = code;
            lastTokenEnd = parser->CurrentPosition();
            lastReadStart = parser->TokenStart();
        }
        previousCode = code;
    };

    for (;;) {
        int code = parser->GetNextCode();
        if (code == lcEnd) {
            textEnded = true;
            break;
        }
        // Saved before note overwrites it, because orderStart below needs to know whether a blank
        // stood in front of ORDER.
        const int before = previousCode;
        note(code);
        if (code == lxLeftBracket)
            ++depth;
        else if (code == lxRightBracket && depth > 0)
            --depth;
        if (depth != 0 || code != lxORDER)
            continue;
        const qsizetype orderStart = before == lcBlank ? blankStart : parser->TokenStart();
        code = parser->GetNextCode();
        if (code == lcBlank) {
            note(code);
            code = parser->GetNextCode();
        }
        if (code == lcEnd) {
            textEnded = true;
            break;
        }
        note(code);
        if (code != lxBY)
            continue;
        if (!list.isEmpty()) {
            if (parser->GetNextCode() == lcBlank)
                note(lcBlank);
            else
                parser->Back();
            deleteStart = parser->CurrentPosition();
        } else {
            deleteStart = orderStart;
        }
        // A keyword inside brackets or between CASE and END belongs to a sort expression and must
        // not end the list. These counts are separate from depth, which is 0 here.
        int listDepth = 0, caseDepth = 0;
        for (;;) {
            const int c = parser->GetNextCode();
            if (c == lcEnd) {
                textEnded = true;
                break;
            }
            if (c == lxLeftBracket)
                ++listDepth;
            else if (c == lxRightBracket)
                --listDepth;
            else if (c == lxCASE)
                ++caseDepth;
            else if (c == lxEND && caseDepth > 0)
                --caseDepth;
            else if (c >= 100 && c != lxDESC && listDepth == 0 && caseDepth == 0) {
                // A keyword followed by a bracket names a function (LEFT(a,2), LEFT (a,2))
                // inside the list. The look-ahead passes blanks; Back returns to before them.
                const qsizetype keywordStart = parser->TokenStart();
                parser->SkipBlanks = true;
                const int next = parser->GetNextCode();
                parser->Back();
                parser->SkipBlanks = false;
                if (next != lxLeftBracket) {
                    // Stops one character short of the keyword so that a separator remains. With
                    // the list starting at 25 and the next keyword at 27, only offset 25 is
                    // replaced. The max keeps the range from ending before it starts.
                    deleteEnd = std::max(deleteStart, keywordStart - 1);
                    break;
                }
            }
            note(c);
        }
        break;
    }
    // Set on each way out of the loops except a keyword that ends the list, which has already
    // fixed deleteEnd.
    if (textEnded) {
        if (lastCode == lxSemicolon)
            deleteEnd = lastReadStart;
        else
            deleteEnd = lastTokenEnd >= 0 ? lastTokenEnd : sql.size();
    }
    QString result = sql;
    if (deleteStart >= 0) {
        result.remove(deleteStart, std::max<qsizetype>(0, deleteEnd - deleteStart));
        if (!list.isEmpty())
            result.insert(deleteStart, list);
    } else if (!list.isEmpty()) {
        // Without an ORDER BY the scan ran to the end of the text, so deleteEnd is set and the
        // clause goes behind the last token, or in front of a closing semicolon.
        QString clause = QStringLiteral(" ORDER BY ") + list;
        if (ContainsLineBreak(sql, deleteEnd))
            clause = LineBreak + u' ' + clause;
        result.insert(deleteEnd, clause);
    }
    return result;
}

} // namespace tolvane
