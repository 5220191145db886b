/*
 * Passes image and group index changes of an action to its registered links, then stores the value
 * and emits changed(); setting the current value does nothing.
 */
#include "ui/widgets/data/UCustomAction.h"

#include <algorithm>

namespace tolvane {

TCustomAction::~TCustomAction() = default;

void TCustomAction::SetImageIndex(int value)
{
    if (value == FImageIndex)
        return;
    // Runs over a copy, so a link may register or unregister while it is being told.
    for (TCustomActionLink *link : std::vector(FLinks))
        link->SetImageIndex(value);
    FImageIndex = value;
    emit changed();
}

void TCustomAction::SetGroupIndex(int value)
{
    if (value == FGroupIndex)
        return;
    for (TCustomActionLink *link : std::vector(FLinks))
        link->SetGroupIndex(value);
    FGroupIndex = value;
    emit changed();
}

void TCustomAction::RegisterLink(TCustomActionLink *link)
{
    if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
        FLinks.push_back(link);
}

void TCustomAction::UnRegisterLink(TCustomActionLink *link)
{
    std::erase(FLinks, link);
}

} // namespace tolvane
