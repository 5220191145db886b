/*
 * Pairs the folder controls with those of an export format. SetPartTypes must run before Bind or
 * the part accessors, as both parts are null until then.
 */
#include "ui/workbench/pages/other/data/UFolderContainUIPackage.h"

#include "ui/workbench/pages/other/data/UDestFolderUIPackage.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

namespace tolvane {

TFolderContainUIPackage::TFolderContainUIPackage() = default;

TFolderContainUIPackage::~TFolderContainUIPackage() = default;

// The destination type selects the export part, while the folder part is created by a fixed class
// name.
void TFolderContainUIPackage::SetPartTypes(const TSessionWindowFactory &factory,
                                           const QString &destType, const QString &)
{
    FFolderPart = TRttiUtil::CreateTyped<TDestFolderUIPackage>(
        QStringLiteral("UDestFolderUIPackage.TDestFolderUIPackage"));
    FExportPart = factory.NewFileExportUIPackage(destType);
}

void TFolderContainUIPackage::Bind(QObject *owner)
{
    FFolderPart->Bind(owner);
    FExportPart->Bind(owner);
}

} // namespace tolvane
