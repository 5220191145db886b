/*
 * Reads single values from sample rows and strips their enclosing quotes.
 */
#include "core/read/UValueTexts.h"

namespace tolvane {

bool SampleHasColumn(const TSampleRows &rows, int column)
{
    return !rows.isEmpty() && column >= 0 && rows.first().size() >= column + 1;
}

QString SampleValue(const QStringList &row, int column)
{
    return column >= 0 && column < row.size() ? row.at(column) : QString();
}

QString RemoveEnclosingQuotes(const QString &text, QChar quote)
{
    // A lone quote both starts and ends its text; the size test returns it unchanged.
    if (text.size() < 2 || !text.startsWith(quote) || !text.endsWith(quote))
        return text;
    QString inner = text.mid(1, text.size() - 2);
    inner.replace(QString(2, quote), QString(quote));
    return inner;
}

QString UnquotedDateValue(const QString &text)
{
    // Double quotes go first: "'x'" gives x, but '"x"' keeps its double quotes.
    return RemoveEnclosingQuotes(RemoveEnclosingQuotes(text.trimmed(), u'"'), u'\'');
}

} // namespace tolvane
