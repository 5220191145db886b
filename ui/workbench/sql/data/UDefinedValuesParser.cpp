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

void TDefinedValuesParser::SubstituteReferences()
{
    if (FDefinedValues.isEmpty())
        return;
    // All references are found in the text as it was; each replacement then works on the text
    // the earlier ones left.
    QStringList names;
    auto matches = FReferenceExpr.globalMatch(FScriptText);
    while (matches.hasNext())
        names.append(matches.next().captured(1));
    for (const QString &name : names) {
        QString value;
        if (FindValue(name, value))
            FScriptText.replace(QStringLiteral("&&") + name, value, Qt::CaseSensitive);
    }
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
