/*
 * Rewrites the {…} escapes in a statement into the provider's own SQL and copies the rest token by
 * token. Process walks the tokens and hands each opening brace to ProcessEscape, which reads the
 * name, runs Process again for the body and then switches a condition or adds an expansion.
 * Functions and literals are filled into templates from the function map, while a macro's text
 * goes through Process once more, since it may hold escapes itself. Errors are raised as
 * exceptions.
 */
#include "data/access/universal/UUniSqlFormatter.h"

#include "data/memory/UDlAssert.h"
#include "platform/UException.h"

namespace tolvane {

namespace {

// Macros may hold escapes and other macros; a macro that holds itself would expand for ever.
constexpr int MaxMacroDepth = 64;

[[noreturn]] void Fail(const QString &message)
{
    throw Exception(message);
}

bool IsName(int code)
{
    return code == lcIdent || code >= lxALL;
}

[[noreturn]] void RaiseFormatError(const QString &format)
{
    Fail(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

} // namespace

// Fills "%s" with the next argument and "%n:s" with argument n, counted from 0; counting goes on
// from there. "%1:s, %0:s" with a and b gives "b, a", and "%%" gives one percent sign. Digits
// without a colon, or an index past the last argument, raise the format error; surplus arguments
// are ignored.
QString FormatTemplate(const QString &format, const QStringList &args)
{
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != u'%') {
            result += c;
            continue;
        }
        qsizetype j = i + 1;
        if (j < format.size() && format[j] == u'%') {
            result += u'%';
            i = j;
            continue;
        }
        qsizetype start = j;
        while (j < format.size() && format[j].isDigit())
            ++j;
        if (j > start && j < format.size() && format[j] == u':') {
            next = format.mid(start, j - start).toInt();
            ++j;
        } else {
            j = start;
        }
        if (j >= format.size() || format[j].toLower() != u's' || next >= args.size())
            RaiseFormatError(format);
        result += args[next++];
        i = j;
    }
    return result;
}

TUniSqlFormatter::TUniSqlFormatter() = default;

TUniSqlFormatter::~TUniSqlFormatter() = default;

void TUniSqlFormatter::SetUserMacros(const QStringList *names, const QStringList *values)
{
    FMacroNames = names;
    FMacroValues = values;
}

bool TUniSqlFormatter::IsMacroName(const QString &name) const
{
    if (FMacroNames)
        for (const QString &macro : *FMacroNames)
            if (AsciiCompareText(macro, name) == 0)
                return true;
    return FProviderMacros && FProviderMacros->IndexOf(name) >= 0;
}

bool TUniSqlFormatter::IsMacroDefined(const QString &text) const
{
    const QString name = text.trimmed().toUpper();
    // An empty condition counts as defined, so the text after a bare {if} is kept.
    return name.isEmpty() || IsMacroName(name);
}

void TUniSqlFormatter::UnknownFunction(const QString &name, const QStringList &, QString &)
{
    Fail(QStringLiteral("Unknown function: %1").arg(name));
}

std::unique_ptr<TSQLParser> TUniSqlFormatter::NewLexer(const QString &text,
                                                       bool skipBlanks) const
{
    // Case and quotes are kept because the tokens are copied into the result. Blanks matter while
    // copying and for ending an escape's name; only ExpandFunction skips them, as it cuts its
    // arguments out of the body by position.
    std::unique_ptr<TSQLParser> lexer = FLexerClass(text);
    lexer->SkipBlanks = skipBlanks;
    lexer->UpperCaseKeywords = false;
    lexer->KeepQuotes = true;
    return lexer;
}

void TUniSqlFormatter::Expand(QString &text)
{
    auto lexer = NewLexer(text, false);
    QString result;
    Process(*lexer, QString(), result, 0);
    // Assigned only after the whole text went through, so an error leaves the caller's text as it
    // was.
    text = result;
}

void TUniSqlFormatter::Process(TSQLParser &lexer, const QString &closing, QString &result,
                               int depth)
{
    // Conditions belong to one run of Process: an {if} opened in a body or a macro's text must be
    // closed there. Text is kept only while all open conditions hold, so a true {if} inside a
    // false one still adds nothing.
    std::vector<TCondition> conditions;
    const auto enabled = [&] {
        for (const TCondition &condition : conditions)
            if (!condition.Value)
                return false;
        return true;
    };
    QString token;
    for (;;) {
        const int code = lexer.GetNext(token);
        if (code == lcEnd || (!closing.isEmpty() && token == closing))
            break;
        // Escapes are read even in a switched-off branch; otherwise a nested {if} and its {endif}
        // would go uncounted and the wrong condition would be closed.
        if (code == lxSymbol && token == u'{')
            ProcessEscape(lexer, enabled(), conditions, result, depth);
        else if (enabled())
            result += CopyToken(lexer);
    }
    if (!conditions.empty())
        Fail(QStringLiteral("{if} statement not completed"));
}

void TUniSqlFormatter::ProcessEscape(TSQLParser &lexer, bool enabled,
                                     std::vector<TCondition> &conditions, QString &result,
                                     int depth)
{
    QString name;
    const int code = lexer.GetNext(name);
    if (!IsName(code)) {
        if (IsSpecialEscape(lexer, name)) {
            if (enabled)
                result += u'{' + name;
            return;
        }
        Fail(QStringLiteral("Empty macro or function name"));
    }
    QString next;
    const int nextCode = lexer.GetNext(next);
    QString body;
    // The body is expanded before the escape that holds it, so a function's arguments or a
    // condition may come from a macro. The depth stays the same because it counts macros within
    // macros, not braces.
    if (nextCode == lcBlank)
        Process(lexer, QStringLiteral("}"), body, depth);
    else if (!(nextCode == lxSymbol && next == u'}'))
        Fail(QStringLiteral("Unexpected character"));

    const QString kind = name.toLower();
    if (kind == u"if") {
        conditions.push_back({IsMacroDefined(body), false});
    } else if (kind == u"else") {
        if (conditions.empty() || conditions.back().ElseSeen)
            Fail(QStringLiteral("Unexpected {else}"));
        conditions.back().ElseSeen = true;
        // In {if A}x{else}y{endif} a defined A keeps x, and the flip here drops y; an undefined A
        // does the reverse.
        conditions.back().Value = !conditions.back().Value;
    } else if (kind == u"endif") {
        if (conditions.empty())
            Fail(QStringLiteral("Unexpected {endif}"));
        conditions.pop_back();
    } else if (enabled) {
        if (kind == u"fn")
            result += ExpandFunction(body);
        else if (kind == u"date" || kind == u"time" || kind == u"timestamp")
            result += ExpandLiteral(kind, body);
        else
            result += ExpandMacro(name, body, depth);
    }
}

QString TUniSqlFormatter::CopyToken(const TSQLParser &lexer) const
{
    const QString &token = lexer.Token();
    // Standard double quotes become the provider's: with brackets as its quotes, "a" comes out as
    // [a].
    if (lexer.Code() == lcIdent && token.size() > 1 && token.startsWith(u'"') &&
        token.endsWith(u'"'))
        return LeftIdentQuote() + token.mid(1, token.size() - 2) + RightIdentQuote();
    if (lexer.Code() == lcComment && token.size() > 1 && token.startsWith(QStringLiteral("--")) &&
        !token.contains(QStringLiteral("*/")))
        return QStringLiteral("/*") + token.mid(2) + QStringLiteral(" */");
    return token;
}

QString TUniSqlFormatter::ExpandFunction(const QString &body)
{
    auto lexer = NewLexer(body, true);
    QString name;
    if (!IsName(lexer->GetNext(name)))
        Fail(QStringLiteral("Empty function name"));
    QStringList args;
    QString token;
    int code = lexer->GetNext(token);
    if (code != lcEnd) {
        if (code != lxLeftBracket)
            Fail(QStringLiteral("Unexpected character"));
        int bracketDepth = 1;
        qsizetype argStart = lexer->CurrentPosition();
        while ((code = lexer->GetNext(token)) != lcEnd) {
            if (code == lxLeftBracket) {
                ++bracketDepth;
            } else if (code == lxRightBracket || (code == lxComma && bracketDepth == 1)) {
                // Only commas at depth 1 part the arguments: "f(a,g(b,c))" gives "a" and "g(b,c)",
                // because the inner comma is met at depth 2. Empty brackets give one empty
                // argument, not none.
                if (code == lxRightBracket)
                    --bracketDepth;
                if (bracketDepth == 0 || code == lxComma) {
                    args += body.mid(argStart, lexer->TokenStart() - argStart);
                    argStart = lexer->CurrentPosition();
                }
            }
        }
        if (bracketDepth != 0 || !body.endsWith(u')'))
            Fail(QStringLiteral("Invalid bracket count in function call"));
    }
    const qsizetype index = FFunctionMap ? FFunctionMap->IndexOf(name) : -1;
    if (index < 0) {
        QString result;
        UnknownFunction(name, args, result);
        return result;
    }
    const QString &format = FFunctionMap->GetValue(index);
    // Without brackets the template is returned unread, so percent signs in it are not
    // interpreted.
    if (args.isEmpty())
        return format;
    if (args.size() > 3)
        Fail(QStringLiteral("Wrong argument count for function: %1").arg(name));
    return FormatTemplate(format, args);
}

QString TUniSqlFormatter::ExpandLiteral(const QString &kind, const QString &body) const
{
    QString literal = body.trimmed();
    // Only the enclosing quotes are checked; what stands between them goes to the provider as
    // written.
    if (literal.size() < 2 || !literal.startsWith(u'\'') || !literal.endsWith(u'\'')) {
        if (kind == u"date")
            Fail(QStringLiteral("Invalid year-month-day string. The format is "
                                "{date 'yyyy-mm-dd'}"));
        if (kind == u"time")
            Fail(QStringLiteral("Invalid hour-minute-second string. The format is "
                                "{time 'hh:mm:ss'}"));
        Fail(QStringLiteral("Invalid timestamp string. The format is "
                            "{timestamp 'yyyy-mm-dd hh:mm:ss'}"));
    }
    QString key;
    if (kind == u"date")
        key = QStringLiteral("__DATE_LITERAL");
    else if (kind == u"time")
        key = QStringLiteral("__TIME_LITERAL");
    else
        key = QStringLiteral("__DATE_TIME_LITERAL");
    // A timestamp keeps its quotes whatever RemoveLiteralQuotes answers.
    if (kind != u"timestamp" && RemoveLiteralQuotes())
        literal = literal.mid(1, literal.size() - 2);
    const qsizetype index = FFunctionMap ? FFunctionMap->IndexOf(key) : -1;
    if (index < 0)
        throw EAssertionFailed(QStringLiteral("Assertion failure"));
    return FormatTemplate(FFunctionMap->GetValue(index), {literal});
}

QString TUniSqlFormatter::ExpandMacro(const QString &name, const QString &body, int depth)
{
    const QString macro = name.trimmed().toUpper();
    const QString tail = body.isEmpty() ? QString() : u' ' + body;
    QString text;
    qsizetype index = -1;
    if (FMacroNames)
        for (qsizetype i = 0; i < FMacroNames->size() && index < 0; ++i)
            if ((*FMacroNames)[i] == macro)
                index = i;
    // The user's macro hides a provider's macro of the same name. A value "t" used as {M x} gives
    // "t x"; a name found in neither list expands to nothing, and its body is dropped with it.
    if (index >= 0)
        text = (FMacroValues && index < FMacroValues->size() ? (*FMacroValues)[index]
                                                             : QString()) +
               tail;
    else if (FProviderMacros && (index = FProviderMacros->IndexOf(macro)) >= 0)
        text = FProviderMacros->GetValue(index) + tail;
    if (text.isEmpty())
        return text;
    // Expand starts at depth 0, so a macro whose text uses itself is expanded at depths 0 to 63
    // and raises at 64, instead of recursing until the stack runs out.
    if (depth >= MaxMacroDepth)
        Fail(QStringLiteral("Macro %1 is nested too deeply; does it use itself?").arg(macro));
    auto lexer = NewLexer(text, false);
    QString result;
    Process(*lexer, QString(), result, depth + 1);
    return result;
}

} // namespace tolvane
