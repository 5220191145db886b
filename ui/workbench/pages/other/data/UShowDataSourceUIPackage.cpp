/*
 * Creates the source part in SetPartTypes and hands Bind's owner to it, then to FindDataGrid,
 * whose result may be null. SetPartTypes must run first, because Bind uses the part unchecked.
 */
#include "ui/workbench/pages/other/data/UShowDataSourceUIPackage.h"

#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

namespace tolvane {

TShowDataSourceUIPackage::TShowDataSourceUIPackage() = default;

TShowDataSourceUIPackage::~TShowDataSourceUIPackage() = default;

void TShowDataSourceUIPackage::SetPartTypes(const TSessionWindowFactory &factory,
                                            const QString &sourceType, const QString &)
{
    FSourcePart = factory.NewSourceUIPackage(sourceType);
}

void TShowDataSourceUIPackage::Bind(QObject *owner)
{
    FSourcePart->Bind(owner);
    FDataGrid = FindDataGrid(owner);
}

} // namespace tolvane
