#pragma once
// The provider side of type mapping: the process-wide catalogue of database types that user
// mapping rules may name, the provider's mapping rules in record-store terms, and the
// converter manager that tells a provider's database type codes.
#include "data/memory/converters/UConverterManager.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvane {

// A mapping rule that names a database type the catalogue does not allow.
class EInvalidDBTypeMapping : public EDataTypeMappingError
{
public:
    using EDataTypeMappingError::EDataTypeMappingError;
};

struct TDBTypeInfo
{
    std::uint16_t Code = 0;
    QString Name;
    bool HasLength = false;
    bool HasScale = false;
};

// The catalogue of the database types of every provider. Any thread may read and declare.
class TDBTypeInfos
{
public:
    static TDBTypeInfos &Instance();

    // Declares a type unless its code is declared already.
    void Add(std::uint16_t code, const QString &name, bool hasLength, bool hasScale);
    // The entry of a code, or none.
    const TDBTypeInfo *FindTypeInfo(std::uint16_t code) const;
    int Count() const;
    // The entry at that place in the order of declaration; EListError outside the catalogue.
    const TDBTypeInfo &GetTypeInfo(int index) const;
    // The problem of a rule's database side, or none.
    std::unique_ptr<EInvalidDBTypeMapping> CheckRule(std::uint16_t dbType, int lengthMin,
                                                     int lengthMax, int scaleMin, int scaleMax,
                                                     bool fieldNameEmpty) const;

private:
    const TDBTypeInfo *Find(std::uint16_t code) const; // under the lock
    mutable std::mutex FLock;
    // In the order of declaration. Entries are never removed and never move, so a pointer to
    // one stays valid outside the lock.
    std::vector<std::unique_ptr<TDBTypeInfo>> FInfos;
};

// What every mapping rule says: which columns it maps (one by name, or those of a database type
// within the length and scale bounds; -1: no bound) and the length and scale they get (-1: not
// given), how their values are formatted, and whether conversion errors are ignored.
struct TMapRule
{
    QString FieldName;
    std::uint16_t DBType = 0;
    int DBLengthMin = -1, DBLengthMax = -1, DBScaleMin = -1, DBScaleMax = -1;
    int FieldLength = -1, FieldScale = -1;
    bool IgnoreErrors = false;
    QString Format;
};

// One provider-side rule: the columns it maps become a data type.
struct TDlMapRule : TMapRule
{
    std::uint16_t DataType = 0;
};

class TDlMapRules
{
public:
    virtual ~TDlMapRules() = default;
    // The converter manager of the provider. Each provider's rules answer its own; this class
    // has none and raises EAssertionFailed.
    virtual const TConverterManager *GetConverterManager() const;

    bool IgnoreInvalidRules = false;
    bool Enabled = true;
    std::vector<TDlMapRule> Rules;

    void Clear() { Rules.clear(); }
    int Count() const { return static_cast<int>(Rules.size()); }
    // The first rule for a column of that name (in any case) whose database type, when the
    // rule names one, and bounds match; or none.
    const TDlMapRule *FindByFieldName(const QString &name, std::uint16_t dbType, int length,
                                 int scale) const;
    // The first rule for that database type within the bounds, whether it names a column or
    // not; or none.
    const TDlMapRule *FindByDBType(std::uint16_t dbType, int length, int scale) const;
    // Whether the rule is for that database type and the length and scale fit its bounds.
    static bool RuleMatches(const TDlMapRule &rule, std::uint16_t dbType, int length, int scale);
};

// A map rules class: makes a new, empty collection of it.
using TDlMapRulesClass = std::unique_ptr<TDlMapRules> (*)();

// Adds a rule after checking its database side: an invalid rule raises, or is dropped (answer
// false) when the collection ignores invalid rules.
bool AddMapRule(TDlMapRules &rules, const TDlMapRule &rule);

} // namespace tolvane
