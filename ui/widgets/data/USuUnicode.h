#pragma once
#include "ui/widgets/data/USuSynch.h"

#include <QCollator>
#include <QLocale>
#include <QString>

namespace tolvane {

// Compares texts in the order of a locale: -1, 0 or 1. Any thread may use one instance; the
// collator it shares is used under the object's lock.
class TSuLocaleCompare
{
public:
    TSuLocaleCompare(const QLocale &locale, Qt::CaseSensitivity caseSensitivity);
    int Compare(const QString &text1, const QString &text2);

private:
    TSuCriticalSection FSection;
    QCollator FCollator;
};

// The compare set up at start-up: the system locale's order, ignoring case. Raises
// ESuInternalError when the unit is not started.
int SuLocaleCompareText(const QString &text1, const QString &text2);
void InitializeSuUnicode();
void FinalizeSuUnicode();

} // namespace tolvane
