/*
 * Moves the error limit and the log file name between the page's package and the session's misc
 * options. SetModel supplies the options and CreateView the package, so both must have run before
 * options are loaded or saved. A log file name set by code takes the same path as one chosen by
 * the user: the package's change event leads to LogFileChanged, which tests the name.
 */
#include "ui/workbench/pages/summary/data/UConvertMiscController.h"

#include "core/base/URttiUtil.h"
#include "core/model/UConvertMiscOptions.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UPrompter.h"
#include "ui/workbench/pages/summary/data/UConvertMiscUIPackage.h"

#include <QDate>
#include <QtMath>

namespace tolvane {

void TConvertMiscController::SetModel(TDataConvertModel *model)
{
    TDataConvertController::SetModel(model);
    FMiscOptions = TRttiUtil::CastTo<TConvertMiscOptions>(model);
}

QString TConvertMiscController::DefaultLogFileName()
{
    return GetAppDataSubFolder(QStringLiteral("Tolvane2"))
           + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

void TConvertMiscController::CreateView()
{
    FPackage = TRttiUtil::Cast<TConvertMiscUIPackage>(UIPackage());
    FPackage->SetLogFileDirectInput(false);
    FPackage->OnLogFileChange = [this](QObject *sender) { LogFileChanged(sender); };
    // Set after the handler is attached, so the proposed name is tested as well and the user hears
    // at once if it cannot be created.
    FPackage->SetLogFileName(DefaultLogFileName());
}

void TConvertMiscController::LogFileChanged(QObject *)
{
    const QString name = FPackage->LogFileName();
    // Also ends the nested call: clearing a refused name below fires the change event again, and
    // that second run stops here without another message.
    if (name.isEmpty())
        return;
    const QString error = CheckFileCreatable(name);
    if (error.isEmpty())
        return;
    Prompter().MessageDlg(QStringLiteral("Can not create log file \"") + name
                              + QStringLiteral("\": ") + error
                              + QStringLiteral(", please select another file."),
                          mtWarning, mbOK);
    FPackage->SetLogFileName(QString());
}

void TConvertMiscController::SaveSessionOptions()
{
    // The edit holds a double and the option a whole number, so 2.6 is stored as 3.
    FMiscOptions->ErrorsToAllow = qRound(FPackage->ErrorsValue());
    FMiscOptions->LogFile = FPackage->LogFileName();
}

void TConvertMiscController::LoadSessionOptions()
{
    FPackage->SetErrorsValue(FMiscOptions->ErrorsToAllow);
    // Replaces the name proposed by CreateView and is tested like it. If the saved file cannot be
    // created the edit ends up empty, and the next save stores that empty name.
    FPackage->SetLogFileName(FMiscOptions->LogFile);
}

} // namespace tolvane
