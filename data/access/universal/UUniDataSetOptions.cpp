/*
 * Binds option lines to a dataset held by reference, which must outlive them, and calls its
 * CheckInactive when their values are changing.
 */
#include "data/access/universal/UUniDataSetOptions.h"

#include "platform/dataset/UDataSet.h"

namespace tolvane {

TUniDataSetSpecificOptions::TUniDataSetSpecificOptions(
    const TDataSet &dataSet, TSpecificOptionsList::TProviderGetter providerGetter)
    : TSpecificOptionsHolder(okDataSet, std::move(providerGetter)), FDataSet(dataSet)
{
}

void TUniDataSetSpecificOptions::ValuesChanging()
{
    FDataSet.CheckInactive();
}

} // namespace tolvane
