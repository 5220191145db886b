/*
 * Pairs the file controls with those of an export format. SetPartTypes creates both parts, so it
 * must come before Bind and the part accessors, which dereference them.
 */
#include "ui/workbench/pages/other/data/UFileDestUIPackage.h"

#include "ui/workbench/pages/other/data/UDestFileUIPackage.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

namespace tolvane {

TFileDestUIPackage::TFileDestUIPackage() = default;

TFileDestUIPackage::~TFileDestUIPackage() = default;

void TFileDestUIPackage::SetPartTypes(const TSessionWindowFactory &factory,
                                      const QString &destType, const QString &)
{
    // The file part is the same for each destination type; only the export part depends on
    // destType.
    FFilePart = TRttiUtil::CreateTyped<TDestFileUIPackage>(
        QStringLiteral("UDestFileUIPackage.TDestFileUIPackage"));
    FExportPart = factory.NewFileExportUIPackage(destType);
}

void TFileDestUIPackage::Bind(QObject *owner)
{
    FFilePart->Bind(owner);
    FExportPart->Bind(owner);
}

} // namespace tolvane
