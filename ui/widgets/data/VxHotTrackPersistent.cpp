/*
 * Stores the hot-track options and reports real changes to the base class: the setters share one
 * template that notifies before and after the write, and Assign brackets them into one update.
 */
#include "ui/widgets/data/VxHotTrackPersistent.h"

namespace tolvane {

template<class T>
void TVxHotTrackOptions::Store(T &field, T value, const char *propName)
{
    // An equal value raises no notification, so assigning an object to itself changes no option.
    if (field == value)
        return;
    const QString name = QString::fromLatin1(propName);
    Changing();
    ChangingProperty(name);
    field = value;
    ChangedProperty(name);
    Changed();
}

void TVxHotTrackOptions::SetEnabled(bool value)
{
    Store(FEnabled, value, "Enabled");
}

void TVxHotTrackOptions::SetFrameVisible(bool value)
{
    Store(FFrameVisible, value, "FrameVisible");
}

void TVxHotTrackOptions::SetColor(TColor value)
{
    Store(FColor, value, "Color");
}

void TVxHotTrackOptions::SetFrameColor(TColor value)
{
    Store(FFrameColor, value, "FrameColor");
}

void TVxHotTrackOptions::Assign(const TVxHotTrackOptions &source)
{
    BeginUpdate();
    SetEnabled(source.FEnabled);
    SetColor(source.FColor);
    SetFrameVisible(source.FFrameVisible);
    SetFrameColor(source.FFrameColor);
    EndUpdate();
}

} // namespace tolvane
