#pragma once
// The typed options a provider publishes for each kind of component ("UseUnicode" for a DB2
// connection, "CommandTimeout" for a command), and the list that applies the chosen option
// lines to a provider object by property code.
#include "data/memory/UConnectionStringBuilder.h"
#include "platform/UStringList.h"
#include "platform/UVariant.h"

#include <QString>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace tolvane {

// The provider-object classes an option is passed to; an object takes it only when its own
// class is one of them, a subclass does not.
using TOptionTargets = std::vector<std::type_index>;

// Sets one property code on a provider object.
using TPropSetter = std::function<bool(int prop, const Variant &value)>;

class TOption
{
public:
    using TAssignHandler = std::function<void(void *target, const Variant &value)>;

    TOption(QString name, TAssignHandler onAssign, Variant defValue, TOptionTargets targets,
            int propCode);
    virtual ~TOption();
    TOption(const TOption &) = delete;
    TOption &operator=(const TOption &) = delete;

    virtual void FillValuesList(TStringList &) const {}
    virtual QString ValueToString(const Variant &value) const;
    virtual Variant StringToValue(const QString &text) const;
    virtual bool CheckValue(const QString &) const { return true; }
    // Raises "Invalid value: ..." unless the text is a value of the option.
    void Validate(const QString &text) const;
    [[noreturn]] void RaiseInvalidValue(const QString &text) const;

    const QString &OptName() const { return FOptName; }
    int PropCode() const { return FPropCode; }
    bool TargetsClass(const std::type_info &type) const;
    Variant GetDefaultValue() const { return FDefValue; }
    const TAssignHandler &OnAssign() const { return FOnAssign; }

private:
    QString FOptName;
    int FPropCode;
    TOptionTargets FTargetClasses;
    Variant FDefValue;
    TAssignHandler FOnAssign;
};

using TStringOption = TOption;

class TIntegerOption : public TOption
{
public:
    TIntegerOption(QString name, int defValue, TOptionTargets targets, int propCode);
    QString ValueToString(const Variant &value) const override;
    Variant StringToValue(const QString &text) const override;
    bool CheckValue(const QString &text) const override;
};

class TBooleanOption : public TOption
{
public:
    TBooleanOption(QString name, bool defValue, TOptionTargets targets, int propCode);
    void FillValuesList(TStringList &list) const override;
    QString ValueToString(const Variant &value) const override;
    Variant StringToValue(const QString &text) const override;
    bool CheckValue(const QString &text) const override;
};

// An option whose values are the names of an enumeration; they travel as their ordinal.
class TEnumeratorOption : public TOption
{
public:
    // The value names of a type whose name begins with "_" carry a leading "_" that the
    // option's texts leave out.
    TEnumeratorOption(QString name, const QString &typeName, const TEnumTypeInfo &enumType,
                      int defOrdinal, TOptionTargets targets, int propCode);
    void FillValuesList(TStringList &list) const override;
    QString ValueToString(const Variant &value) const override;
    Variant StringToValue(const QString &text) const override;
    bool CheckValue(const QString &text) const override;

private:
    // The ordinal of a value text, or -1.
    int Ordinal(const QString &text) const;

    const TEnumTypeInfo &FEnumType;
    bool FUnderscored;
};

// A provider's options for one kind of component, by name without regard to case; owns them.
class TOptionsList
{
public:
    explicit TOptionsList(QString providerPrefix);
    ~TOptionsList();
    TOptionsList(const TOptionsList &) = delete;
    TOptionsList &operator=(const TOptionsList &) = delete;

    void Add(std::unique_ptr<TOption> option);
    int Count() const { return FNames.Count(); }
    TOption *GetOption(int index) const { return FNames.ObjectAs<TOption>(index); }
    TOption *FindByName(const QString &name) const;
    // The first option in list order that is passed under the code.
    TOption *FindByCode(int propCode) const;
    const QString &ProviderPrefix() const { return FProviderPrefix; }

    // Gives every option that the target's class takes its value: from the first line
    // "[Provider.]Name=Value" that names it, else its default.
    void ApplyTo(const TStringList &lines, void *target, const std::type_info &targetClass,
                 const TPropSetter &setter) const;

private:
    TStringList FNames;
    QString FProviderPrefix;
};

// An option line "Provider.Name=Value" cut into its parts; a "." after the "=" belongs to the
// value.
struct TOptionLine
{
    QString Prefix, Name, Value;
};
TOptionLine SplitOptionLine(const QString &line);

} // namespace tolvane
