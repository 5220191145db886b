#pragma once
#include "data/memory/UDlParser.h"
#include <QString>

namespace tolvane {

// Reading and rewriting the FROM, WHERE and ORDER BY clauses of a SELECT statement. Each routine
// takes the lexer of the statement's dialect; keywords count only outside parentheses, and a
// keyword right after the macro character names a macro, not a clause.

QString ExtractSqlClause(const QString &sql, TSQLParserClass parserClass, bool skipComments,
                         QChar macroChar, int keyword);
QString ExtractSqlFrom(const QString &sql, TSQLParserClass parserClass = CreateSQLParser,
                       bool skipComments = false, QChar macroChar = u'&');
QString ExtractSqlWhere(const QString &sql, TSQLParserClass parserClass = CreateSQLParser,
                        bool skipComments = false, QChar macroChar = u'&');
QString ExtractSqlOrderBy(const QString &sql, TSQLParserClass parserClass = CreateSQLParser);

// Where a new condition goes (0-based insert position) and the condition decorated for that
// place; whereIndex is where "(" goes when an existing condition must be wrapped. Both -1 when
// the statement holds no SELECT.
void FindSqlWhereInsertPos(const QString &sql, QString &condition, TSQLParserClass parserClass,
                           qsizetype &insertIndex, qsizetype &whereIndex, QChar macroChar = u'&',
                           bool skipComments = false);
QString AddSqlWhereCondition(const QString &sql, const QString &condition,
                             TSQLParserClass parserClass = CreateSQLParser,
                             QChar macroChar = u'&', bool skipComments = false);
// Replaces the WHERE clause; an empty condition removes it.
QString SetSqlWhere(const QString &sql, const QString &condition,
                    TSQLParserClass parserClass = CreateSQLParser, QChar macroChar = u'&',
                    bool skipComments = true);
// Replaces the ORDER BY list; an empty list removes the clause. ";" in the list becomes ",".
QString SetSqlOrderBy(const QString &sql, const QString &orderList,
                      TSQLParserClass parserClass = CreateSQLParser);

} // namespace tolvane
