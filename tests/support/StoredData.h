#pragma once
// What a component writes as its stored data beyond the published values, for tests.
#include "platform/UFiler.h"

#include <QStringList>

namespace tolvane::test {

// The properties the component writes, against the ancestor when one is given.
template <class TComponent>
TStoredValues StoredOf(TComponent &component, const TObject *ancestor = nullptr)
{
    TPropertyWriter writer(ancestor);
    component.DefineProperties(writer);
    return writer.Properties();
}

// The names of the stored properties, in the order they were written.
inline QStringList NamesOf(const TStoredValues &values)
{
    QStringList names;
    for (const auto &value : values)
        names << value.first;
    return names;
}

} // namespace tolvane::test
