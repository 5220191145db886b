#pragma once
// The stored data of a component beyond its published values. The component defines each such
// property with the procedures that read and write it; the filer at hand, which either reads
// stored data into the component or writes the component out, calls the procedure it needs.
#include "platform/UObject.h"
#include "platform/UVariant.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace tolvane {

class TFiler
{
public:
    using TReadProc = std::function<void(const Variant &value)>;
    using TWriteProc = std::function<Variant()>;

    virtual ~TFiler() = default;
    // An empty read or write: the property is never read, or never written. hasData: whether
    // the component has a value to write.
    virtual void DefineProperty(const QString &name, const TReadProc &read,
                                const TWriteProc &write, bool hasData) = 0;
    // When writing: the object the written one derives from (of the same class), so that a
    // property is written only where it differs; none when nothing derives, and when reading.
    const TObject *Ancestor() const { return FAncestor; }

protected:
    const TObject *FAncestor = nullptr;
};

// The stored values of a collection item, by property name, in the order they are set.
using TStoredValues = std::vector<std::pair<QString, Variant>>;

// An item's stored values as one Variant array: name, value, name, value and so on.
inline Variant StoredItem(const TStoredValues &values)
{
    std::vector<Variant> items;
    for (const auto &[name, value] : values) {
        items.emplace_back(name);
        items.push_back(value);
    }
    return Variant::ArrayOf(items);
}

// The values of a stored item; a name without its value is dropped.
inline TStoredValues StoredItemValues(const Variant &item)
{
    TStoredValues values;
    for (int i = item.ArrayLowBound(); i < item.ArrayHighBound(); i += 2)
        values.emplace_back(item.GetElement(i).AsString(), item.GetElement(i + 1));
    return values;
}

// Whether two stored values are the same: of the same type, element by element for arrays
// (an empty text and no value differ, though the two compare equal as values).
inline bool SameStoredValue(const Variant &a, const Variant &b)
{
    if (a.VarType() != b.VarType())
        return false;
    // Texts are the same only character for character (a locale's comparison finds some
    // different texts equal).
    if (a.VarType() == varUString || a.VarType() == varOleStr || a.VarType() == varString)
        return a.AsString() == b.AsString();
    if (!a.IsArray() || a.IsByteArray())
        return a == b;
    if (a.ArrayLowBound() != b.ArrayLowBound() || a.ArrayHighBound() != b.ArrayHighBound())
        return false;
    for (int i = a.ArrayLowBound(); i <= a.ArrayHighBound(); ++i)
        if (!SameStoredValue(a.GetElement(i), b.GetElement(i)))
            return false;
    return true;
}

// Hands one stored value to the component's property of that name.
class TPropertyReader : public TFiler
{
public:
    TPropertyReader(QString name, Variant value)
        : FName(std::move(name)), FValue(std::move(value))
    {
    }
    void DefineProperty(const QString &name, const TReadProc &read, const TWriteProc &,
                        bool) override
    {
        if (read && name == FName) {
            FFound = true;
            read(FValue);
        }
    }
    // Whether the component took the value.
    bool Found() const { return FFound; }

private:
    QString FName;
    Variant FValue;
    bool FFound = false;
};

// Collects the values the component writes, in the order it defines its properties.
class TPropertyWriter : public TFiler
{
public:
    explicit TPropertyWriter(const TObject *ancestor = nullptr) { FAncestor = ancestor; }
    void DefineProperty(const QString &name, const TReadProc &, const TWriteProc &write,
                        bool hasData) override
    {
        if (write && hasData)
            FProperties.emplace_back(name, write());
    }
    const std::vector<std::pair<QString, Variant>> &Properties() const { return FProperties; }

private:
    std::vector<std::pair<QString, Variant>> FProperties;
};

} // namespace tolvane
