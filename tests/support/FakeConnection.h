#pragma once
// A DB2 connection from the conversion factory, for tests of the database layer.
#include "core/db/dialect/UDBObjectFactory.h"
#include "data/access/universal/UUniConnection.h"

#include <QString>
#include <memory>

namespace tolvane::test {

// A DB2 connection, connected; on the recording fake while the caller holds a TFakeCli.
inline std::unique_ptr<TUniConnection> FakeConnection()
{
    auto connection = TDBObjectFactory::CreateConnection(QStringLiteral("DB2"));
    connection->SetDatabase(QStringLiteral("SAMPLE"));
    connection->Connect();
    return connection;
}

} // namespace tolvane::test
