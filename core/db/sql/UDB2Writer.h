#pragma once
#include "core/db/sql/UUniDBWriter.h"

#include <QLatin1String>

namespace tolvane {

// The database writer of DB2: row by row whatever the load type.
class TDB2Writer : public TUniDBWriter
{
public:
    static constexpr QLatin1String QualifiedName{"UDB2Writer.TDB2Writer"};
    // Makes the class known for creation by its qualified name.
    static void KeepClass();

protected:
    void SetWriteMode() override;
};

} // namespace tolvane
