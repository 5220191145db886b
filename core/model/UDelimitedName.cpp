/*
 * Converts names to and from their double-quoted form, doubling the quotes inside.
 */
#include "core/model/UDelimitedName.h"

namespace tolvane {

QString DelimitedName(const QString &name)
{
    QString inner = name;
    inner.replace(u'"', QLatin1String("\"\""));
    return u'"' + inner + u'"';
}

bool ReadDelimitedName(const QString &text, QString &name)
{
    // The length test rejects a lone quote, which both starts and ends the text.
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"'))
        return false;
    QString inner;
    const qsizetype last = text.size() - 1;
    for (qsizetype i = 1; i < last; ++i) {
        if (text.at(i) == u'"') {
            // Inside, a quote stands only doubled.
            if (i + 1 >= last || text.at(i + 1) != u'"')
                return false;
            ++i;
        }
        inner += text.at(i);
    }
    // Set only once the whole text has passed, so a failed read leaves name unchanged.
    name = inner;
    return true;
}

} // namespace tolvane
