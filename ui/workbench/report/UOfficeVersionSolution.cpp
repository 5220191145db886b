/*
 * Matches an error text against a few database problems and the facts of the installed engine, and
 * proposes a remedy. Check first drops texts that name no such problem, then decides by the
 * program's architecture, the file type and the engine. Solution and Keyword are meaningful only
 * after Check has answered true, because a false answer does not clear them.
 */
#include "ui/workbench/report/UOfficeVersionSolution.h"

#include "core/base/UUtils.h"

namespace tolvane {

TOfficeVersionSolution::TOfficeVersionSolution(TOfficeFacts facts, QString programArch)
    : FFacts(std::move(facts)), FProgramArch(std::move(programArch))
{
}

bool TOfficeVersionSolution::Check(const QString &message)
{
    const bool accdb = message.contains(QLatin1String(".accdb"));
    if (!accdb && !message.contains(QLatin1String(".mdb"))
        && !message.contains(QLatin1String("Cannot create ODBC alias")))
        return false;
    if (accdb)
        FKind = QStringLiteral("Access2007");
    const QString engine = QStringLiteral(
        "If you can not open Office 2007 and above file (*.accdb, *.xlsx), please download and "
        "install Microsoft Access Database Engine.");
    const QString engineKeyword = QStringLiteral("office_engine");
    const QString &arch = FFacts.EngineArch;
    // For an x86 program only *.accdb files matter: an "x64" engine or an "x86" one older than 12
    // gives the engine advice, while an empty architecture or an *.mdb file gives none.
    if (FProgramArch == QLatin1String("x86")) {
        if (accdb && (arch == QLatin1String("x64")
                      || (arch == QLatin1String("x86") && IsEngineOlderThan12())))
            return Found(engine, engineKeyword);
        return false;
    }
    // With an "x64" program, engine "v11.0" gives the advice and an "x64" engine "v16.0" does not.
    if (accdb) {
        if (IsEngineOlderThan12() || arch == QLatin1String("x86"))
            return Found(engine, engineKeyword);
        return false;
    }
    if (FFacts.EngineVersion.isEmpty() || arch == QLatin1String("x86"))
        return Found(QStringLiteral("Please reinstall Tolvane2 %1 version. ")
                         .arg(FProgramArch == QLatin1String("x64") ? QStringLiteral("x64")
                                                                   : QStringLiteral("x86")),
                     QStringLiteral("arch"));
    return false;
}

bool TOfficeVersionSolution::IsEngineOlderThan12() const
{
    if (FFacts.EngineVersion.isEmpty())
        return true;
    bool ok = false;
    // For "v12.0" the part between the marks is 12, which is not older. A part that is no number
    // counts as 0, so an unreadable version is old, like a missing one.
    const int major = SubStringBetween(FFacts.EngineVersion, QStringLiteral("v"), QStringLiteral("."))
                          .toInt(&ok);
    return (ok ? major : 0) < 12;
}

bool TOfficeVersionSolution::Found(const QString &solution, const QString &keyword)
{
    FSolution = solution;
    FKeyword = keyword;
    return true;
}

} // namespace tolvane
