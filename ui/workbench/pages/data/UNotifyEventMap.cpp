/*
 * Stores handlers in a list that only grows and is searched from the front, so a second Add under
 * a key is kept but never answered. An empty handler counts as saved too: Contains is true for it.
 */
#include "ui/workbench/pages/data/UNotifyEventMap.h"

#include "platform/UException.h"

namespace tolvane {

void TNotifyEventMap::Add(const QString &key, TNotifyEvent handler)
{
    FItems.emplace_back(key, std::make_unique<TNotifyEventWrapper>(std::move(handler)));
}

bool TNotifyEventMap::Contains(const QString &key) const
{
    for (const auto &item : FItems)
        if (item.first == key)
            return true;
    return false;
}

TNotifyEvent TNotifyEventMap::Get(const QString &key) const
{
    for (const auto &item : FItems)
        if (item.first == key)
            return item.second->Handler();
    throw Exception(QStringLiteral("No event handler saved for ") + key);
}

} // namespace tolvane
