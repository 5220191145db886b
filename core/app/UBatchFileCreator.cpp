/*
 * Both public entry points meet in Show, which takes a fresh dialog from the subclass, presets it
 * and runs it modally.
 */
#include "core/app/UBatchFileCreator.h"

#include "core/app/UBatchOptions.h"
#include "core/base/URttiUtil.h"

namespace tolvane {

void TBatchFileCreator::Execute()
{
    Show(QString());
}

void TBatchFileCreator::ExecuteForSession(const QString &sessionFileName)
{
    Show(sessionFileName);
}

void TBatchFileCreator::Show(const QString &sessionFileName)
{
    // Keeps the dialog alive until Execute returns, since the interface reference below points
    // into this object.
    const std::unique_ptr<QObject> owner = CreateDialog();
    IBatchFileDialog &dialog = *TRttiUtil::CastTo<IBatchFileDialog>(owner.get());
    // An empty name, as the plain Execute passes, skips the preset and its proposed file names.
    if (!sessionFileName.isEmpty())
        dialog.SetSessionFile(sessionFileName);
    dialog.Execute();
}

TLogonBatchFileCreator::TLogonBatchFileCreator(TDBLogonOption *sourceLogonOption,
                                               TDBLogonOption *targetLogonOption)
    : FSourceLogonOption(sourceLogonOption), FTargetLogonOption(targetLogonOption)
{
}

std::unique_ptr<QObject> TLogonBatchFileCreator::CreateDialog()
{
    std::unique_ptr<QObject> owner(TRttiUtil::CreateComponent(DialogClassName, nullptr));
    IBatchFileDialog &dialog = *TRttiUtil::CastTo<IBatchFileDialog>(owner.get());
    // A null logon is passed on as it is: validation accepts it and saving skips its section.
    dialog.BatchOptions().SourceLogonOption = FSourceLogonOption;
    dialog.BatchOptions().TargetLogonOption = FTargetLogonOption;
    // "TASK" matches too and is handed over in its own spelling.
    if (Kind.compare(QStringLiteral("task"), Qt::CaseInsensitive) == 0)
        dialog.SetBatchKind(Kind);
    return owner;
}

} // namespace tolvane
