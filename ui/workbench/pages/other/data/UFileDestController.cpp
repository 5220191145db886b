/*
 * Joins a file part and an export format part so that each follows the other. A changed file name
 * goes to the export part, and a changed format goes back to the file part as a new file type. A
 * changed source renames the file first and is then passed to the export part. SetPartTypes
 * creates both parts, so it has to run before the model, the UI or a source is set.
 */
#include "ui/workbench/pages/other/data/UFileDestController.h"

#include "core/model/UDestFileOptions.h"
#include "core/model/UFileDestOptions.h"
#include "core/model/UFileExportOptions.h"
#include "core/model/USourceOptions.h"
#include "ui/workbench/pages/other/data/UDestFileController.h"
#include "ui/workbench/pages/other/data/UDestFileUIPackage.h"
#include "ui/workbench/pages/other/data/UDestFileView.h"
#include "ui/workbench/pages/other/data/UFileDestUIPackage.h"
#include "ui/workbench/pages/other/data/UFileExportController.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

#include <QFileInfo>

namespace tolvane {

namespace {

// One shower serves all controllers of this class; as a function-local static it is built on first
// use, whatever the order of static initialisation.
TFileDestController::TFileShower &FileShower()
{
    static TFileDestController::TFileShower shower;
    return shower;
}

} // namespace

TFileDestController::TFileDestController() = default;

// Defined here, where the part types are complete, because the unique_ptr members need that to
// delete them.
TFileDestController::~TFileDestController() = default;

void TFileDestController::SetFileShower(TFileShower shower)
{
    FileShower() = std::move(shower);
}

void TFileDestController::SetPartTypes(const TSessionWindowFactory &factory,
                                       const QString &destType, const QString &)
{
    FDestType = destType;
    FFileController = std::make_unique<TDestFileController>();
    AddSubController(FFileController.get());
    // The export controller is created a few lines below; the lambda looks it up when a change
    // arrives, not when it is wired.
    FFileController->OnChange = [this](QObject *) {
        FExportController->SetFileName(FFileController->FileView()->FileName());
    };

    FExportController = CastPart<TFileExportController>(factory.NewFileExportController(destType));
    AddSubController(FExportController.get());
    // The format is read from the options, not from a view. A non-empty text updates the file's
    // type; an empty one has no type to apply, so the change is reported upwards instead.
    FExportController->OnChange = [this](QObject *sender) {
        const QString fileType = FOptions->ExportOptions().GetFormatText();
        if (!fileType.isEmpty())
            FFileController->SetFileType(fileType);
        else
            ViewChanged(sender);
    };
}

void TFileDestController::SetModel(TDataConvertModel *model)
{
    TDestController::SetModel(model);
    FOptions = TRttiUtil::CastTo<TFileDestOptions>(model);
    FFileController->SetModel(&FOptions->DestFileOptions());
    FExportController->SetModel(&FOptions->ExportOptions());
}

void TFileDestController::InitUIForSubControllers()
{
    auto *package = TRttiUtil::Cast<TFileDestUIPackage>(UIPackage());
    FFileController->Init(&package->FilePart());
    FExportController->Init(&package->ExportPart());
    // A starting name that stands until SourceChanged puts one derived from the source in its
    // place.
    FFileController->SetFileBaseName(QStringLiteral("query"));
}

void TFileDestController::SourceChanged()
{
    TSourceOptions *source = SourceOptions();
    FFileController->SetFileBaseName(source->SourceBaseName());
    const QString destFile = FFileController->FileView()->FileName();
    // A source file in the same folder can have the very name just proposed, and the export would
    // then overwrite its own input. A base name "orders" becomes "orders_1", and "sales*" becomes
    // "sales__1".
    if (auto *fileSource = dynamic_cast<TFileSourceOptions *>(source);
        fileSource && fileSource->GetSourceFile() == destFile) {
        QString baseName = source->SourceBaseName();
        FFileController->SetFileBaseName(baseName.replace(QLatin1Char('*'), QLatin1Char('_'))
                                         + QStringLiteral("_1"));
    }
    // Read again from the view, since the name may have changed after destFile was taken.
    FExportController->SetFileName(FFileController->FileView()->FileName());
    FExportController->SetSourceOptions(source);
}

void TFileDestController::ShowResult()
{
    const bool withDesktopProgram =
        FDestType == QLatin1String("Excel") || FDestType == QLatin1String("Html");
    // Without an installed shower the result is silently not shown.
    if (FileShower())
        FileShower()(FOptions->GetDestFile(), withDesktopProgram);
}

} // namespace tolvane
