#include "ui/workbench/pages/other/data/UFolderContainUIPackage.h"

#include "ui/workbench/pages/other/data/UDestFolderUIPackage.h"
#include "ui/workbench/pages/other/data/UTypePartFactory.h"

namespace tolvane {

TFolderContainUIPackage::TFolderContainUIPackage() = default;

TFolderContainUIPackage::~TFolderContainUIPackage() = default;

void TFolderContainUIPackage::SetPartTypes(const TSessionWindowFactory &factory,
                                           const QString &destType, const QString &)
{
    FFolderPart = TRttiUtil::CreateTyped<TDestFolderUIPackage>(
        QStringLiteral("UDestFolderUIPackage.TDestFolderUIPackage"));
    FExportPart = NewTypePart<TPartUIPackage>(factory, TTypeSide::Dest, destType,
                                              QStringLiteral("FileExportUIPackage"));
}

void TFolderContainUIPackage::Bind(QObject *owner)
{
    FFolderPart->Bind(owner);
    FExportPart->Bind(owner);
}

} // namespace tolvane
