#include "core/model/UDestSetOptions.h"

#include "core/base/URttiUtil.h"
#include "core/model/UDestOptions.h"
#include "core/model/USessionModelFactory.h"

namespace tolvane {

TDestSetOptions::TDestSetOptions(ISessionModelFactory &factory, const QString &destType)
    : FDestType(destType), FDestOptions(factory.NewDestOptions(destType))
{
}

TDestSetOptions::~TDestSetOptions() = default;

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
    const auto &options =
        *TRttiUtil::CastTo<T1ItemDestSetOptions>(const_cast<TDataConvertModel *>(&other));
    return FDestOptions->SameAs(*options.FDestOptions);
}

QString T1ItemDestSetOptions::GetDestDescription() const
{
    return FDestOptions->GetDestDescription();
}

} // namespace tolvane
