#pragma once
#include "platform/UObject.h"

#include <QString>

#include <memory>

namespace tolvane {

class TUniConnection;
class TUniQuery;

// DB2's server version and the number of rows of a query, asked through a query of its own.
// Neither question raises: an unreadable version counts as another than 6, a failed count as 0.
class TDB2RecordCounter : public TObject
{
public:
    TDB2RecordCounter();
    ~TDB2RecordCounter() override;

    void SetConnection(TUniConnection *connection);
    void ReadServerVersion();
    // Reads the version first while it is unknown.
    bool IsVersion6();
    int CountRows(const QString &statement);

private:
    std::unique_ptr<TUniQuery> FQuery;
    QString FServerVersion;
};

} // namespace tolvane
