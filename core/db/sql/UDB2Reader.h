#pragma once
#include "core/db/sql/UUniDBReader.h"

#include <QLatin1String>

namespace tolvane {

class TDB2RecordCounter;

// The database reader of DB2: a server of version 6 cannot count the rows of a query, so the
// rows are counted by a statement of their own there.
class TDB2Reader : public TUniDBReader
{
public:
    static constexpr QLatin1String QualifiedName{"UDB2Reader.TDB2Reader"};
    // Makes the class known for creation by its qualified name.
    static void KeepClass();

    TDB2Reader();
    ~TDB2Reader() override;

    void SetConnection(TUniConnection *connection) override;
    void CountRows() override;

private:
    std::unique_ptr<TDB2RecordCounter> FCounter;
};

} // namespace tolvane
