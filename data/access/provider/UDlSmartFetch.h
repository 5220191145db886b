#pragma once
// Smart fetch: a record set opens with the key values of every row only, and fetches the other
// columns later, block by block, by key. What the record set needs from the SQL generator that
// writes its statements, and what it keeps between the phases.
#include "data/access/provider/UDlCommand.h"
#include "data/memory/UFieldDesc.h"
#include "platform/UException.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace tolvane {

class TDlRecordSet;
struct TItemHeader;

using TFieldDescArray = std::vector<TFieldDesc *>;

class ESmartFetchError : public Exception
{
public:
    using Exception::Exception;
};

// The phases of a smart-fetch record set: off; described from a statement without rows; the
// key values of all rows fetched; the other values fetched by key as they are read.
enum TSmartFetchState : std::uint8_t { sfNone = 0, sfMetaInfo = 1, sfKeyOnly = 2, sfDataByKey = 3 };

struct TSmartFetchInfo;

// The holders of the values of one record fetched by key. Count 101 stands for one holder;
// Used is 0 for a free entry, 1 while the record is in the record store and 2 once it has left
// it while dataset buffers still hold its values.
struct TItemRefCount
{
    std::uint8_t Used = 0;
    std::uint8_t Count = 0;
};
using TItemRefCountArr = std::vector<TItemRefCount>;

// The statements of smart fetch; the dataset's SQL generator writes them.
class TSQLGenerator
{
public:
    virtual ~TSQLGenerator() = default;
    virtual std::unique_ptr<TSQLGenerator> Clone() const = 0;
    // The statement with a condition that no row meets: the columns, without rows.
    virtual QString GenerateSmartFetchMetaInfoSQL(const QString &sql) = 0;
    // The statement with its select list made of the key fields and the prefetched fields.
    virtual QString GenerateSmartFetchKeyOnlySQL(const QString &sql, const TFieldDescArray &keys,
                                                 const TFieldDescArray &prefetched) = 0;
    // Reads the statement once before the first fetch by key.
    virtual void PrepareSmartFetchDataByKeySQL(const QString &sql, TSmartFetchInfo &info) = 0;
    // The statement restricted to the key values of count records from the first one; the
    // parameters it needs are added to the record set's command.
    virtual QString GenerateSmartFetchDataByKeySQL(TSmartFetchInfo &info, TDlRecordSet &recordSet,
                                                   TItemHeader *first, int count) = 0;
};

// What a smart-fetch record set keeps for its fetches by key.
struct TSmartFetchInfo
{
    std::unique_ptr<TSQLGenerator> Generator;
    TFieldDescArray KeyFields;
    // The parameters of the dataset's statement; those behind them belong to a fetch by key.
    int ParamCount = 0;
    bool GeneratedSmartFetchByKey = false;
    // The statement before and after the place of the key condition, and where the dataset's
    // parameter markers stand in them.
    QString Header;
    QString Footer;
    TDAParamsInfo ParamsInfo;
};

} // namespace tolvane
