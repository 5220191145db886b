/*
 * Prepares the source and destination sets for the item about to run, in three variants. One has
 * nothing to set, one sends every source item to a single destination, and one follows a list of
 * lines that pair a source with a destination. The last two need both set pointers before
 * ConfigOne is called. In the list variant the run index counts selected lines only, so it is
 * translated to a list position first.
 */
#include "core/model/UItemMapOptions.h"

#include "core/base/ULog.h"
#include "core/base/URttiUtil.h"
#include "core/model/UConvertTypeOptions.h"
#include "core/model/UDestOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/USessionModelFactory.h"
#include "core/model/USourceSetOptions.h"
#include "platform/UException.h"

#include <algorithm>

namespace tolvane {

int TItemMapOptions::GetItemCount() const
{
    Q_ASSERT(FSourceSetOptions);
    return FSourceSetOptions->GetItemCount();
}

void TItemMapOptions::AfterConvertOne()
{
}

void T1To1ItemMapOptions::SaveToFile(TIniFile &, const QString &)
{
}

void T1To1ItemMapOptions::LoadFromFile(const TMyIniFile &, const QString &)
{
}

// There are no settings to differ, so the other object is not looked at.
bool T1To1ItemMapOptions::SameAs(const TDataConvertModel &) const
{
    return true;
}

void T1To1ItemMapOptions::ConfigOne(int)
{
}

void TNTo1ItemMapOptions::SaveToFile(TIniFile &, const QString &)
{
}

void TNTo1ItemMapOptions::LoadFromFile(const TMyIniFile &, const QString &)
{
}

bool TNTo1ItemMapOptions::SameAs(const TDataConvertModel &) const
{
    return true;
}

void TNTo1ItemMapOptions::ConfigOne(int index)
{
    Q_ASSERT(FSourceSetOptions && FDestSetOptions);
    FSourceSetOptions->ConfigOne(index);
    TDestOptions &dest = FDestSetOptions->DestOptions();
    dest.MultiItem = true;
    dest.FirstItem = index == 0;
    // With three items, index 0 is first and index 2 is last; a single item is both at once.
    dest.LastItem = index == GetItemCount() - 1;
}

TNToNItemMapOptions::TNToNItemMapOptions(ISessionModelFactory &factory,
                                         const TConvertTypeOptions &options)
    : FSourceColumnOptions(factory.NewItemMapSourceColumnOptions(options.SourceType())),
      FDestColumnOptions(factory.NewItemMapDestColumnOptions(options.DestType()))
{
    // Both sides get a pointer to the same list, so a change made through one is seen by the other
    // and by this object.
    FSourceColumnOptions->SetMapItems(&FMapItems);
    FDestColumnOptions->SetMapItems(&FMapItems);
}

TNToNItemMapOptions::~TNToNItemMapOptions() = default;

void TNToNItemMapOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    FSourceColumnOptions->SaveToFile(ini, section);
    FDestColumnOptions->SaveToFile(ini, section);
}

void TNToNItemMapOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    FSourceColumnOptions->LoadFromFile(ini, section);
    FDestColumnOptions->LoadFromFile(ini, section);
}

bool TNToNItemMapOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TNToNItemMapOptions>(const_cast<TDataConvertModel *>(&other));
    // The sizes must agree before the loop, which uses one index for both lists; lines are
    // compared by position, so the same lines in another order count as different.
    if (FMapItems.size() != options.FMapItems.size())
        return false;
    for (size_t i = 0; i < FMapItems.size(); ++i) {
        if (!(*FMapItems[i] == *options.FMapItems[i]))
            return false;
    }
    return FDestColumnOptions->SameAs(*options.FDestColumnOptions);
}

void TNToNItemMapOptions::SetSourceSetOptions(TSourceSetOptions *options)
{
    TItemMapOptions::SetSourceSetOptions(options);
    FSourceColumnOptions->SetSourceSetOptions(options);
    FDestColumnOptions->SetSourceSetOptions(options);
}

void TNToNItemMapOptions::SetDestSetOptions(TDestSetOptions *options)
{
    TItemMapOptions::SetDestSetOptions(options);
    FDestColumnOptions->SetDestSetOptions(options);
}

int TNToNItemMapOptions::GetItemCount() const
{
    return int(std::count_if(FMapItems.begin(), FMapItems.end(),
                             [](const auto &item) { return item->Selected; }));
}

// Turns a run index into a position in FMapItems by counting selected lines. With lines selected,
// not selected, selected, index 0 gives 0 and index 1 gives 2; index 2 or a negative index matches
// nothing and raises.
int TNToNItemMapOptions::GetOriginIndex(int index) const
{
    int selected = -1;
    for (size_t i = 0; i < FMapItems.size(); ++i) {
        if (FMapItems[i]->Selected && ++selected == index)
            return int(i);
    }
    throw Exception(QStringLiteral("TNToNItemMapOptions.GetOriginIndex(%1)").arg(index));
}

// The index is a position in FMapItems, unselected lines included, unlike the index of ConfigOne;
// at() raises when it is out of range.
void TNToNItemMapOptions::SetItemDestName(int index, const QString &name)
{
    FMapItems.at(size_t(index))->DestName = name;
}

void TNToNItemMapOptions::ConfigOne(int index)
{
    Q_ASSERT(FSourceSetOptions && FDestSetOptions);
    TItemMapItem &item = *FMapItems[size_t(GetOriginIndex(index))];
    auto *sources = TRttiUtil::CastTo<TNItemSourceSetOptions>(FSourceSetOptions);
    sources->ConfigOne(sources->IndexOfItem(item.SourceName));
    // The item is a reference into the map, so the placeholder is replaced for good and later
    // readers of the line see the real name.
    if (item.DestName.compare(QLatin1String("To Be Created"), Qt::CaseInsensitive) == 0)
        item.DestName = sources->GetItemBaseName(item.SourceName);
    TDestItemRefs refs;
    // Set before the call below, so the destination set still gets the name when listing the items
    // raises.
    refs.DestName = item.DestName;
    // A destination that does not exist yet has no items to list; the run creates it.
    try {
        FDestColumnOptions->GetDestItemRefs(item.DestName, refs);
    } catch (const Exception &error) {
        TLog::GetGlobalLogger().Error(error.Message());
    }
    FDestSetOptions->SetItemRefs(refs);
    FDestSetOptions->DestOptions().ItemConfigured = true;
    FDestColumnOptions->SetSourceName(item.SourceName);
}

void TNToNItemMapOptions::AfterConvertOne()
{
    FDestColumnOptions->AfterConvertOne();
}

} // namespace tolvane
