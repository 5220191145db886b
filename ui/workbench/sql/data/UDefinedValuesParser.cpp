#include "ui/workbench/sql/data/UDefinedValuesParser.h"

namespace tolvane {

TDefinedValuesParser::TDefinedValuesParser(QString &scriptText)
    : FScriptText(scriptText), FDefineExpr(QStringLiteral("DEFINE.*")),
      FReferenceExpr(QString::fromLatin1(R"re(&&([\d|\w]+))re"))
{
}

void TDefinedValuesParser::CollectDefines()
{
    FDefinedValues.clear();
    const QStringList lines = FScriptText.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        auto matches = FDefineExpr.globalMatch(line);
        while (matches.hasNext()) {
            QString define = matches.next().captured(0);
            define.replace(QStringLiteral(" ="), QStringLiteral("="));
            define.replace(QStringLiteral("= "), QStringLiteral("="));
            const QStringList tokens = SplitCommandLineTokens(define);
            // The first token is DEFINE itself, or DEFINE joined to what follows it.
            for (qsizetype i = 1; i < tokens.size(); ++i)
                FDefinedValues.append(tokens[i]);
        }
    }
}

bool TDefinedValuesParser::FindValue(const QString &name, QString &value) const
{
    for (const QString &entry : FDefinedValues) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals > 0 && entry.left(equals).compare(name, Qt::CaseInsensitive) == 0) {
            value = entry.mid(equals + 1);
            return true;
        }
    }
    return false;
}

qsizetype TDefinedValuesParser::DefinedNameLength(const QString &reference) const
{
    // The reference's characters may run on past a name into a "|" (a concatenation): a name
    // ends there or at the reference's end, never inside a word.
    qsizetype longest = 0;
    for (const QString &entry : FDefinedValues) {
        const qsizetype length = entry.indexOf(u'=');
        if (length > longest && reference.startsWith(entry.left(length), Qt::CaseInsensitive)
            && (length == reference.size() || reference[length] == u'|'))
            longest = length;
    }
    return longest;
}

void TDefinedValuesParser::SubstituteReferences()
{
    if (FDefinedValues.isEmpty())
        return;
    // Each reference is replaced where it stands, by the longest defined name it holds whole:
    // "&&id2" never becomes the value of "id" followed by "2". One pass over the text as it was,
    // so a value is not read as a reference again.
    QString result;
    qsizetype copied = 0;
    auto matches = FReferenceExpr.globalMatch(FScriptText);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString reference = match.captured(1);
        const qsizetype length = DefinedNameLength(reference);
        QString value;
        if (length == 0 || !FindValue(reference.left(length), value))
            continue;
        result += QStringView(FScriptText).mid(copied, match.capturedStart(0) - copied);
        result += value;
        copied = match.capturedStart(1) + length;
    }
    result += QStringView(FScriptText).mid(copied);
    FScriptText = result;
}

void TDefinedValuesParser::AskValue(const QString &name, QString &value) const
{
    value.clear();
    QString entered;
    if (InputQuery &&
        InputQuery(QStringLiteral("Set Value"),
                   QStringLiteral("Enter value for \"") + name + QStringLiteral("\""), entered))
        value = entered;
}

QStringList SplitCommandLineTokens(const QString &text)
{
    QStringList tokens;
    const qsizetype length = text.size();
    qsizetype i = 0;
    auto isSeparator = [](QChar c) { return c.unicode() <= u' '; };
    while (i < length) {
        while (i < length && isSeparator(text[i]))
            ++i;
        if (i >= length)
            break;
        if (i + 1 < length && text[i] == u'"' && text[i + 1] == u'"')
            i += 2;
        QString token;
        bool quoted = false;
        while (i < length && (quoted || !isSeparator(text[i]))) {
            if (text[i] == u'"')
                quoted = !quoted;
            else
                token.append(text[i]);
            ++i;
        }
        tokens.append(token);
    }
    return tokens;
}

} // namespace tolvane
