#pragma once
// A plain search engine for the editor's tests and fuzz target: the pattern as a substring,
// case-insensitive unless match case is set, and with whole word only where neither neighbour
// is a letter, digit or underscore. Occurrences do not overlap; the replacement is used as it is.
#include "ui/editor/data/SxEdit.h"
#include "ui/editor/data/SxEditMiscClasses.h"

#include <QList>

namespace tolvane::test {

class TSxEditTestSearch : public TSxEditSearchCustom
{
public:
    QString Pattern() const override { return FPattern; }
    void SetPattern(const QString &value) override { FPattern = value; }
    void SetOptions(TSxSearchOptions value) override { FOptions = value; }

    int FindAll(const QString &line) override
    {
        FResults.clear();
        if (FPattern.isEmpty())
            return 0;
        const Qt::CaseSensitivity cs =
            (FOptions & SearchOption(ssoMatchCase)) ? Qt::CaseSensitive : Qt::CaseInsensitive;
        int from = 0;
        for (int at = line.indexOf(FPattern, from, cs); at >= 0;
             at = line.indexOf(FPattern, from, cs)) {
            if ((FOptions & SearchOption(ssoWholeWord)) && !IsWholeWord(line, at)) {
                from = at + 1;
                continue;
            }
            FResults.append(at + 1);
            from = at + FPattern.length();
        }
        return ResultCount();
    }
    int ResultCount() const override { return static_cast<int>(FResults.size()); }
    int GetResult(int index) const override { return FResults.at(index); }
    int GetLength(int) const override { return static_cast<int>(FPattern.length()); }
    QString Replace(const QString &, const QString &replacement) override { return replacement; }

private:
    static bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    bool IsWholeWord(const QString &line, int at) const
    {
        const int after = at + static_cast<int>(FPattern.length());
        return (at == 0 || !IsWordChar(line.at(at - 1))) &&
               (after >= line.length() || !IsWordChar(line.at(after)));
    }

    QString FPattern;
    TSxSearchOptions FOptions = 0;
    QList<int> FResults; // 1-based characters
};

} // namespace tolvane::test
