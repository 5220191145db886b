/*
 * Runs a source set whose items come from a choice part such as a folder, with a source controller
 * for the first item when the item type is a file type. SetPartTypes makes the sub-controllers and
 * has to come before SetModel and the UI setup. Other item types get the choice controller alone,
 * which is why SourceController() is tested for null. For file types a change in the choice part
 * leads to FolderChanged, which hands the first item to the source controller.
 */
#include "ui/workbench/pages/source/data/UNItemSourceSetController.h"

#include "core/app/UConvertSessionObjectFactory.h"
#include "core/base/URttiUtil.h"
#include "core/model/USourceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "platform/UException.h"
#include "ui/workbench/pages/source/data/UNItemSourceSetUIPackage.h"
#include "ui/workbench/pages/source/data/USourceController.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"
#include "ui/workbench/pages/source/data/USourceUIPackage.h"

namespace tolvane {

TNItemSourceSetController::TNItemSourceSetController() = default;

void TNItemSourceSetController::SetPartTypes(const TSessionWindowFactory &factory,
                                             const QString &itemType, const QString &setType)
{
    TSourceSetController::SetPartTypes(factory, itemType, setType);
    FItemType = itemType;
    FSetType = setType;
    FFolderController = factory.NewSourceSetChoiceController(itemType);
    AddSubController(FFolderController.get());
    FFolderController->OnChange = [this](QObject *sender) { ViewChanged(sender); };
    if (TConvertSessionObjectFactory::IsFileSourceType(itemType)) {
        // Replaces the handler set just above. FolderChanged uses the source controller, so it is
        // installed only in the branch that makes one.
        FFolderController->OnChange = [this](QObject *) { FolderChanged(); };
        AddSourceController(factory, itemType);
        SourceController()->SetSetType(setType);
    }
}

TNItemSourceSetController::~TNItemSourceSetController() = default;

void TNItemSourceSetController::SetModel(TDataConvertModel *model)
{
    TSourceSetController::SetModel(model);
    FItemSetOptions = dynamic_cast<TNItemSourceSetOptions *>(model);
    if (!FItemSetOptions)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    // The choice part works on its own options inside the set's options, and the source controller
    // on the wrapped source options, so both edit parts of one model.
    FFolderController->SetModel(&FItemSetOptions->ChoiceOptions());
    if (SourceController())
        SourceController()->SetModel(&FItemSetOptions->SourceOptions());
}

void TNItemSourceSetController::InitUIForSubControllers()
{
    // The set's package holds two parts, and each sub-controller is given only its own.
    auto *package = TRttiUtil::Cast<TNItemSourceSetUIPackage>(UIPackage());
    FFolderController->Init(package->ChoicePart());
    if (SourceController())
        SourceController()->Init(package->SourcePart());
}

void TNItemSourceSetController::SaveFolderAndNotify()
{
    FFolderController->SaveAllAndNotify();
}

void TNItemSourceSetController::FolderChanged()
{
    // A preview that finds the file the page shows changes nothing: loading it again would
    // reset its record path, and with it the table and the field map the user chose.
    const QString first = FItemSetOptions->GetFirstItem();
    // The first item is read from the options, not from the folder view, so it reflects only what
    // has been stored there. If the source shows "a.xml" and the first item becomes "b.xml", the
    // new file is set; if it is still "a.xml", nothing happens.
    if (first != SourceController()->DataFile())
        SourceController()->SetDataFile(first);
}

} // namespace tolvane
