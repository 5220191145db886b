#pragma once
// Rewrites the brace escapes of a statement text written for any database into the text one
// database receives: conditional parts {if NAME} ... {else} ... {endif}, function calls
// {fn NAME(args)}, date and time literals {date '...'} and macros {NAME text}. A provider's
// subclass supplies the function map and the predefined macros.
#include "data/memory/UDlClasses.h"
#include "data/memory/UDlParser.h"
#include "platform/UStringList.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tolvane {

// Fills a template whose places are "%s" (the next argument) or "%N:s" (argument N, after which
// "%s" goes on with N + 1); "%%" is a percent sign. A place without its argument raises.
QString FormatTemplate(const QString &format, const QStringList &args);

class TUniSqlFormatter
{
public:
    TUniSqlFormatter();
    virtual ~TUniSqlFormatter();
    TUniSqlFormatter(const TUniSqlFormatter &) = delete;
    TUniSqlFormatter &operator=(const TUniSqlFormatter &) = delete;

    virtual QChar LeftIdentQuote() const { return u'"'; }
    virtual QChar RightIdentQuote() const { return u'"'; }
    // Expands the escapes of the text; on failure the text stays as it was.
    virtual void Expand(QString &text);

    // The active user macros: upper-case names and their values in the same order.
    void SetUserMacros(const QStringList *names, const QStringList *values);
    void SetParserClass(TSQLParserClass parserClass) { FLexerClass = parserClass; }
    bool IsMacroName(const QString &name) const;
    bool IsMacroDefined(const QString &text) const;

protected:
    virtual bool IsSpecialEscape(TSQLParser &, const QString &) const { return false; }
    // Raises "Unknown function"; a dialect may give a result instead.
    virtual void UnknownFunction(const QString &name, const QStringList &args, QString &result);
    virtual bool RemoveLiteralQuotes() const { return false; }

    const TStrValueStringList *FFunctionMap = nullptr;
    const TStrValueStringList *FProviderMacros = nullptr;

private:
    struct TCondition
    {
        bool Value;
        bool ElseSeen;
    };
    std::unique_ptr<TSQLParser> NewLexer(const QString &text, bool skipBlanks) const;
    // Copies and rewrites tokens up to the closing token (none: the end of the text).
    void Process(TSQLParser &lexer, const QString &closing, QString &result, int depth);
    // Handles one escape after its "{"; appends its expansion while enabled.
    void ProcessEscape(TSQLParser &lexer, bool enabled, std::vector<TCondition> &conditions,
                       QString &result, int depth);
    QString ExpandFunction(const QString &body);
    QString ExpandLiteral(const QString &kind, const QString &body) const;
    QString ExpandMacro(const QString &name, const QString &body, int depth);
    QString CopyToken(const TSQLParser &lexer) const;

    const QStringList *FMacroNames = nullptr;
    const QStringList *FMacroValues = nullptr;
    TSQLParserClass FLexerClass = CreateSQLParser;
};

} // namespace tolvane
