/*
 * Implements the 1-based lookup, creation and removal shared by the action and trigger lists, and
 * the deep copy of a whole definition. Both lists go through the same templates, so their index
 * rules stay alike.
 */
#include "scheduler/platform/UTaskDefinition.h"

namespace tolvane {

namespace {

template <class T>
std::shared_ptr<T> ItemAt(const std::vector<std::shared_ptr<T>> &items, int index)
{
    // The range test comes before the cast, as index 0 would wrap to a huge position; of three
    // items, 3 reads items[2] and 4 gives nullptr.
    return index >= 1 && index <= int(items.size()) ? items[size_t(index - 1)] : nullptr;
}

template <class T>
void RemoveAt(std::vector<std::shared_ptr<T>> &items, int index)
{
    // Later items move down by one, so a loop that removes several must run from the highest
    // index.
    if (index >= 1 && index <= int(items.size()))
        items.erase(items.begin() + (index - 1));
}

template <class T>
std::vector<std::shared_ptr<T>> DeepCopy(const std::vector<std::shared_ptr<T>> &items)
{
    std::vector<std::shared_ptr<T>> copy;
    copy.reserve(items.size());
    // Each pointer is dereferenced, so the list must hold no nulls.
    for (const auto &item : items)
        copy.push_back(std::make_shared<T>(*item));
    return copy;
}

} // namespace

std::shared_ptr<IAction> IActionCollection::Item(int index) const
{
    return ItemAt(Items, index);
}

std::shared_ptr<IAction> IActionCollection::Create(int type)
{
    auto action = std::make_shared<IAction>();
    action->Type = type;
    Items.push_back(action);
    return action;
}

void IActionCollection::Remove(int index)
{
    RemoveAt(Items, index);
}

std::shared_ptr<ITrigger> ITriggerCollection::Item(int index) const
{
    return ItemAt(Items, index);
}

std::shared_ptr<ITrigger> ITriggerCollection::Create(int type)
{
    auto trigger = std::make_shared<ITrigger>();
    trigger->Type = type;
    // The list and the caller share one object: fields set after Create show in the list.
    Items.push_back(trigger);
    return trigger;
}

void ITriggerCollection::Remove(int index)
{
    RemoveAt(Items, index);
}

std::shared_ptr<ITaskDefinition> ITaskDefinition::Clone() const
{
    // This copies the lists' pointers only; until both are replaced below, the copy shares its
    // actions and triggers with the source.
    auto copy = std::make_shared<ITaskDefinition>(*this);
    copy->Actions.Items = DeepCopy(Actions.Items);
    copy->Triggers.Items = DeepCopy(Triggers.Items);
    return copy;
}

} // namespace tolvane
