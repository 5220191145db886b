/*
 * Turns changes into callbacks, with one counter deciding whether the whole-object ones fire.
 * BeginUpdate and EndUpdate reach those through SetUpdateState.
 */
#include "ui/widgets/data/UVxPersistentProperty.h"

namespace tolvane {

void TVxPersistentProperty::Changed()
{
    if (FUpdateCount == 0 && OnChanged)
        OnChanged(*this);
}

void TVxPersistentProperty::Changing()
{
    if (FUpdateCount == 0 && OnChanging)
        OnChanging(*this);
}

void TVxPersistentProperty::ChangedProperty(const QString &propName)
{
    if (OnChangedProperty)
        OnChangedProperty(*this, propName);
}

void TVxPersistentProperty::ChangingProperty(const QString &propName)
{
    if (OnChangingProperty)
        OnChangingProperty(*this, propName);
}

void TVxPersistentProperty::SetUpdateState(bool updating)
{
    if (updating)
        Changing();
    else
        Changed();
}

void TVxPersistentProperty::BeginUpdate()
{
    // Must come before the increment: Changing fires only while the count is still 0.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

// The count drops before SetUpdateState runs, so Changed finds 0 and fires; an inner EndUpdate
// only lowers it.
void TVxPersistentProperty::EndUpdate()
{
    // An unmatched EndUpdate leaves the count at -1, so the next BeginUpdate fires nothing.
    if (FUpdateCount-- == 1)
        SetUpdateState(false);
}

} // namespace tolvane
