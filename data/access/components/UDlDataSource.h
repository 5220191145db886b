#pragma once
// The data sources of the components: the platform's data source, which one data source can
// copy from another.
#include "platform/dataset/UDataSource.h"

namespace tolvane {

class TDlDataSource : public TDataSource
{
public:
    using TDataSource::TDataSource;

    // Shows the source's dataset with its AutoEdit and Enabled.
    void Assign(const TDataSource &source)
    {
        SetDataSet(source.DataSet());
        AutoEdit = source.AutoEdit;
        SetEnabled(source.Enabled());
    }
};

// The data source of the universal components.
class TUniDataSource : public TDlDataSource
{
public:
    using TDlDataSource::TDlDataSource;
};

} // namespace tolvane
