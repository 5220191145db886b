#pragma once
// The data type map of a connection or dataset component: user rules in field-type terms, the
// table of field types a rule may name, and the copy of the rules into the provider's rules.
#include "data/access/provider/UDlTypeMap.h"
#include "data/memory/UFieldTypeMap.h"
#include "platform/UFieldTypes.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

// A rule that names a field type, length or scale that cannot be mapped to.
class EInvalidFieldTypeMapping : public EDataTypeMappingError
{
public:
    using EDataTypeMappingError::EDataTypeMappingError;
};

struct TFieldTypeInfo
{
    TFieldType FieldType = ftUnknown;
    QString Name;
    bool HasLength = false;
    bool HasScale = false;
};

// The field types a rule may name, in the order the editor lists them.
class TFieldTypeInfos
{
public:
    TFieldTypeInfos();
    static const TFieldTypeInfos &Instance();

    int Count() const { return static_cast<int>(FInfos.size()); }
    const TFieldTypeInfo &GetTypeInfo(int index) const { return FInfos.at(index); }
    const TFieldTypeInfo *FindTypeInfo(TFieldType fieldType) const;
    // The first problem of the field side of a rule, or none; never raises.
    std::unique_ptr<EInvalidFieldTypeMapping> CheckFieldType(TFieldType fieldType, int length,
                                                             int scale) const;

private:
    std::vector<TFieldTypeInfo> FInfos;
};

// One component rule: the columns it maps become a field type.
struct TDAMapRule : TMapRule
{
    TFieldType FieldType = ftUnknown;
};

// The rules of one component. Every change tells the owner (Changed), which disconnects a
// connection or closes a dataset, so new rules apply at the next connect or open.
class TDAMapRules
{
public:
    virtual ~TDAMapRules() = default;

    bool IgnoreInvalidRules = false;

    virtual std::uint16_t GetDataType(TFieldType fieldType) const = 0;
    virtual const TFieldTypeInfos &GetFieldTypeInfos() const { return TFieldTypeInfos::Instance(); }
    virtual void WriteToDlMapRules(TDlMapRules &rules) const;
    // The base checks the field side; the component rules add the database side.
    virtual std::unique_ptr<Exception> CheckMapRule(const TDAMapRule &rule) const;
    virtual void Changed() = 0;

    int Count() const { return static_cast<int>(FRules.size()); }
    const TDAMapRule &Item(int index) const { return FRules.at(index); }
    void Add(const TDAMapRule &rule);
    void SetItem(int index, const TDAMapRule &rule);
    void Clear();
    // Copies every rule into another collection and tells it.
    void AssignTo(TDAMapRules &target) const;

private:
    std::vector<TDAMapRule> FRules;
};

// The rules of a connection or a dataset: both sides are checked.
class TDAComponentMapRules : public TDAMapRules
{
public:
    std::unique_ptr<Exception> CheckMapRule(const TDAMapRule &rule) const override;
};

// The field type map of the data-access components: the record store's map, with the table of
// field types that a mapping rule may name.
class TDAFieldTypeMap : public TFieldTypeMap
{
public:
    virtual const TFieldTypeInfos &GetFieldTypeInfos() const { return TFieldTypeInfos::Instance(); }
    static const TDAFieldTypeMap &Instance();
};

// The rules of a component that owns them: data types come from the owner's field type map,
// asked at each use since the owner's provider may change, and a change tells the owner (a
// connection disconnects, a dataset closes).
class TDAOwnedMapRules : public TDAComponentMapRules
{
public:
    using TFieldTypeMapClass = std::function<const TDAFieldTypeMap &()>;

    TDAOwnedMapRules(TFieldTypeMapClass fieldTypeMapClass, std::function<void()> ownerChanged)
        : FFieldTypeMapClass(std::move(fieldTypeMapClass)), FOwnerChanged(std::move(ownerChanged))
    {
    }
    std::uint16_t GetDataType(TFieldType fieldType) const override
    {
        return FFieldTypeMapClass().GetDataType(fieldType, 0);
    }
    const TFieldTypeInfos &GetFieldTypeInfos() const override
    {
        return FFieldTypeMapClass().GetFieldTypeInfos();
    }
    void Changed() override
    {
        if (FOwnerChanged)
            FOwnerChanged();
    }

private:
    TFieldTypeMapClass FFieldTypeMapClass;
    std::function<void()> FOwnerChanged;
};

// The rules of a connection component: a change disconnects it.
class TDAConnectionMapRules : public TDAOwnedMapRules
{
public:
    using TDAOwnedMapRules::TDAOwnedMapRules;
};

// The rules of an SQL dataset component: a change closes it.
class TDADataSetMapRules : public TDAOwnedMapRules
{
public:
    using TDAOwnedMapRules::TDAOwnedMapRules;
};

} // namespace tolvane
