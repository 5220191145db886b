/*
 * Compares texts in locale order through one process-wide comparer. InitializeSuUnicode makes it
 * and FinalizeSuUnicode drops it; SuLocaleCompareText throws outside that span. The lock inside
 * the comparer covers comparing only, so set-up and shut-down must not overlap with compares.
 */
#include "ui/widgets/data/USuUnicode.h"

#include <memory>

namespace tolvane {

namespace {

std::unique_ptr<TSuLocaleCompare> &ProcessCompare()
{
    static std::unique_ptr<TSuLocaleCompare> compare;
    return compare;
}

} // namespace

TSuLocaleCompare::TSuLocaleCompare(const QLocale &locale, Qt::CaseSensitivity caseSensitivity)
    : FCollator(locale)
{
    FCollator.setCaseSensitivity(caseSensitivity);
}

int TSuLocaleCompare::Compare(const QString &text1, const QString &text2)
{
    FSection.Enter();
    const int result = FCollator.compare(text1, text2);
    FSection.Leave();
    // Folds the collator's result to its sign: 7 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
    return (result > 0) - (result < 0);
}

int SuLocaleCompareText(const QString &text1, const QString &text2)
{
    const std::unique_ptr<TSuLocaleCompare> &compare = ProcessCompare();
    if (!compare)
        throw ESuInternalError(QStringLiteral("The locale compare is not set up"));
    return compare->Compare(text1, text2);
}

void InitializeSuUnicode()
{
    ProcessCompare() = std::make_unique<TSuLocaleCompare>(QLocale::system(), Qt::CaseInsensitive);
}

void FinalizeSuUnicode()
{
    ProcessCompare().reset();
}

} // namespace tolvane
