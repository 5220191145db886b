#include "core/model/UItemMapOptions.h"

#include "core/model/UDestOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/USourceSetOptions.h"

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
    dest.LastItem = index == GetItemCount() - 1;
}

} // namespace tolvane
