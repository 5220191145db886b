#pragma once
#include <QString>

namespace tolvane {

// The facts of the installed Office database engine. This system has none, so they are empty
// outside the tests.
struct TOfficeFacts
{
    QString EngineArch;
    QString EngineVersion; // "v12.0 ..." style
    QString SpreadsheetArch;
    QString SpreadsheetVersion;
};

// A proposed solution for the known database-engine problems an error message may show.
class TOfficeVersionSolution
{
public:
    explicit TOfficeVersionSolution(TOfficeFacts facts = {}, QString programArch = QStringLiteral("x86"));

    // True when a solution was found for the message; Solution() and Keyword() then say it.
    bool Check(const QString &message);
    const QString &Kind() const { return FKind; }
    const QString &Solution() const { return FSolution; }
    const QString &Keyword() const { return FKeyword; }

private:
    bool IsEngineOlderThan12() const;
    bool Found(const QString &solution, const QString &keyword);

    TOfficeFacts FFacts;
    QString FProgramArch;
    QString FKind;
    QString FSolution;
    QString FKeyword;
};

} // namespace tolvane
