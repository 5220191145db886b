#include "ssh/ShCore.h"

#include "ssh/ShSSHUtil.h"

#include <QStringList>

namespace tolvane {

TShCollectionItem &TShCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EShError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *FItems[static_cast<std::size_t>(index)];
}

TShCollectionItem &TShCollection::Add()
{
    FItems.push_back(FFactory());
    Update();
    return *FItems.back();
}

void TShCollection::Delete(int index)
{
    Items(index);
    FItems.erase(FItems.begin() + index);
    Update();
}

void TShCollection::Clear()
{
    if (FItems.empty())
        return;
    FItems.clear();
    Update();
}

void TShCollection::Assign(const TShCollection &source)
{
    if (&source == this)
        return;
    std::vector<std::unique_ptr<TShCollectionItem>> items;
    for (const auto &item : source.FItems) {
        items.push_back(FFactory());
        items.back()->Assign(*item);
    }
    FItems = std::move(items);
    Update();
}

QString TShCollection::AsString() const
{
    QStringList names;
    for (const auto &item : FItems)
        names << item->GetAsString();
    return names.join(QLatin1Char(','));
}

void TShCollection::Update()
{
    if (OnChange)
        OnChange(*this);
}

} // namespace tolvane
