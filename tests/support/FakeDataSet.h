#pragma once
// An SQL dataset over a statement of the recording fake.
#include "CliTestSupport.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/universal/UUniConnection.h"

#include <QString>

namespace tolvane::test {

// The fake, a connection logged on to it and a dataset on that connection with the statement;
// what the statement returns the test tells the fake.
struct TFakeDataSet
{
    explicit TFakeDataSet(const QString &sql)
    {
        SetFakeLogon(connection);
        dataSet.SetConnection(&connection);
        dataSet.SQL().SetText(sql);
    }

    TFakeCli fake;
    TUniConnection connection;
    TCustomDADataSet dataSet;
};

} // namespace tolvane::test
