/*
 * Makes and owns the eight part packages of a session's pages. Six are chosen by the conversion
 * type options; rows select and misc are the same call for every kind.
 */
#include "ui/workbench/pages/wizard/data/UConvertUIPackage.h"

#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

namespace tolvane {

TConvertUIPackage::TConvertUIPackage(const TSessionWindowFactory &factory,
                                     const TConvertTypeOptions &options)
    : FSourceArea(factory.NewSourceAreaUIPackage(options)),
      FDestArea(factory.NewDestAreaUIPackage(options)),
      FItemMap(factory.NewItemMapUIPackage(options)),
      FFieldMap(factory.NewFieldMapUIPackage(options)),
      FPreview(factory.NewPreviewUIPackage(options)),
      FRowsSelect(factory.NewRowsSelectUIPackage()),
      FRunPart(factory.NewExecuteUIPackage(options)),
      FMisc(factory.NewMiscUIPackage())
{
}

TConvertUIPackage::~TConvertUIPackage() = default;

void TConvertUIPackage::Bind(QObject *owner)
{
    // No entry is tested for null, so the factory must return a package for each part, also for a
    // kind without an item map controller.
    for (TPartUIPackage *part : {FSourceArea.get(), FDestArea.get(), FItemMap.get(), FFieldMap.get(),
                                 FPreview.get(), FRowsSelect.get(), FRunPart.get(), FMisc.get()})
        part->Bind(owner);
}

} // namespace tolvane
