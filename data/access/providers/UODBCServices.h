#pragma once
// What the CLI providers hand out besides their connections: the server enumerators (the data
// source names of the driver manager; none for DB2), the field type map of their parameters and
// the connect dialog's service.
#include "data/access/UDAMapRules.h"
#include "data/access/UUniProvider.h"
#include "data/memory/UDlServerEnumerator.h"

#include <memory>

namespace tolvane {

class TODBCEnvironment;

// Lists the data source names the driver manager knows. It holds the generic CLI environment
// from its first list on, so the driver manager stays loaded while it lives.
class TODBCServerEnumerator : public TDlServerEnumerator
{
public:
    TODBCServerEnumerator();
    ~TODBCServerEnumerator() override;
    void GetServerList(QStringList &list) override;

private:
    std::shared_ptr<TODBCEnvironment> FEnvironment;
};

// DB2 servers are not enumerated: the list stays empty.
class TDB2ServerEnumerator : public TODBCServerEnumerator
{
public:
    void GetServerList(QStringList &list) override;
};

// Fixed-length texts are parameters of their own types (5 and 6), which the CLI binds as CHAR
// and WCHAR.
class TCustomODBCFieldTypeMap : public TDAFieldTypeMap
{
public:
    quint16 GetDataType(int fieldType, quint16 subType) const override;
    static const TCustomODBCFieldTypeMap &Instance();
};

class TODBCConnectDialogService : public TConnectDialogService
{
};

} // namespace tolvane
