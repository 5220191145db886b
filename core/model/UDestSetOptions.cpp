/*
 * Pairs a session's destination kind with the destination options made for it, and lets one item
 * or many share that object. With one destination, saving, loading, comparing and describing go
 * straight to the destination options. With N destinations those calls go to a container instead,
 * and SetItemRefs must run before each item so that the container can point the shared options at
 * that item's destination.
 */
#include "core/model/UDestSetOptions.h"

#include "core/base/URttiUtil.h"
#include "core/model/UDestOptions.h"
#include "core/model/UDestSetContainOptions.h"
#include "core/model/USessionModelFactory.h"

namespace tolvane {

TDestSetOptions::TDestSetOptions(ISessionModelFactory &factory, const QString &destType)
    : FDestType(destType), FDestOptions(factory.NewDestOptions(destType))
{
}

TDestSetOptions::~TDestSetOptions() = default;

// The context goes to this object and to the owned options, so both work with the same one.
void TDestSetOptions::SetSessionContext(const TSessionContext &context)
{
    TDataConvertModel::SetSessionContext(context);
    FDestOptions->SetSessionContext(context);
}

void TDestSetOptions::SetItemRefs(const TDestItemRefs &)
{
}

void T1ItemDestSetOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    FDestOptions->SaveToFile(ini, section);
}

void T1ItemDestSetOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    FDestOptions->LoadFromFile(ini, section);
    FDestOptions->Refresh();
}

bool T1ItemDestSetOptions::SameAs(const TDataConvertModel &other) const
{
    // The result of the cast is dereferenced at once, so other must be a T1ItemDestSetOptions.
    const auto &options =
        *TRttiUtil::CastTo<T1ItemDestSetOptions>(const_cast<TDataConvertModel *>(&other));
    return FDestOptions->SameAs(*options.FDestOptions);
}

QString T1ItemDestSetOptions::GetDestDescription() const
{
    return FDestOptions->GetDestDescription();
}

TNItemDestSetOptions::TNItemDestSetOptions(ISessionModelFactory &factory, const QString &destType)
    : TDestSetOptions(factory, destType), FContainOptions(factory.NewDestSetContainOptions(destType))
{
}

TNItemDestSetOptions::~TNItemDestSetOptions() = default;

void TNItemDestSetOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    // The destination options are left out on purpose: SetItemRefs sets them up per item, so the
    // container holds what is worth storing.
    FContainOptions->SaveToFile(ini, section);
}

void TNItemDestSetOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    FContainOptions->LoadFromFile(ini, section);
}

bool TNItemDestSetOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TNItemDestSetOptions>(const_cast<TDataConvertModel *>(&other));
    return FContainOptions->SameAs(*options.FContainOptions);
}

void TNItemDestSetOptions::Refresh()
{
    FContainOptions->Refresh();
}

void TNItemDestSetOptions::SetSessionContext(const TSessionContext &context)
{
    // The base call covers the destination options, and the container needs its own call.
    TDestSetOptions::SetSessionContext(context);
    FContainOptions->SetSessionContext(context);
}

void TNItemDestSetOptions::SetItemRefs(const TDestItemRefs &refs)
{
    // Configure before refreshing, as the refresh has to work on the new item's destination and
    // not on the previous item's.
    FContainOptions->ConfigItem(*FDestOptions, refs);
    FDestOptions->Refresh();
}

QString TNItemDestSetOptions::GetDestDescription() const
{
    return FContainOptions->GetDestFolder();
}

} // namespace tolvane
