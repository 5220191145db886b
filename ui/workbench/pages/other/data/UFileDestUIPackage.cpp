#include "ui/workbench/pages/other/data/UFileDestUIPackage.h"

#include "ui/workbench/pages/other/data/UDestFileUIPackage.h"
#include "ui/workbench/pages/other/data/UTypePartFactory.h"

namespace tolvane {

TFileDestUIPackage::TFileDestUIPackage() = default;

TFileDestUIPackage::~TFileDestUIPackage() = default;

void TFileDestUIPackage::SetPartTypes(const TSessionWindowFactory &factory,
                                      const QString &destType, const QString &)
{
    FFilePart = TRttiUtil::CreateTyped<TDestFileUIPackage>(
        QStringLiteral("UDestFileUIPackage.TDestFileUIPackage"));
    FExportPart = NewTypePart<TPartUIPackage>(factory, TTypeSide::Dest, destType,
                                              QStringLiteral("FileExportUIPackage"));
}

void TFileDestUIPackage::Bind(QObject *owner)
{
    FFilePart->Bind(owner);
    FExportPart->Bind(owner);
}

} // namespace tolvane
