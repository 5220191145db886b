/*
 * Keeps the destination's items as a list of field names, with their data formats, null texts and
 * key marks in separate lists looked up by name. The index getters first turn an index into its
 * field name, so items that share a name also share these settings.
 */
#include "core/model/UDestOptions.h"

#include "core/base/URttiUtil.h"
#include "core/read/UDateFormatMatcher.h"

namespace tolvane {

void ClearDestItemInfo(TDestItemInfo &info)
{
    info = TDestItemInfo();
}

TDestOptions::TDestOptions() = default;

TDestOptions::~TDestOptions() = default;

bool TDestOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options = *TRttiUtil::CastTo<TDestOptions>(const_cast<TDataConvertModel *>(&other));
    return FItemNames.Text() == options.FItemNames.Text()
           && FItemDataFormats.Text() == options.FItemDataFormats.Text()
           && FItemNullIfs.Text() == options.FItemNullIfs.Text();
}

void TDestOptions::FreeWriters()
{
    FDataWriter = nullptr;
}

bool TDestOptions::WritesData() const
{
    return true;
}

void TDestOptions::PrepareConvert()
{
    Refresh();
    // Comes after Refresh, so that the writer is prepared from the refreshed state.
    PrepareDataWriter();
}

void TDestOptions::AddItem(const TDestItemInfo &info)
{
    AddItem(info, true);
}

void TDestOptions::AddStoredItem(const TDestItemInfo &info)
{
    AddItem(info, false);
}

void TDestOptions::AddItem(const TDestItemInfo &info, bool askMatcher)
{
    FItemNames.Add(info.DestField);
    // With askMatcher, a format is kept only for a column the matcher takes for a date, and
    // dropped when there is no matcher; a stored item keeps its format unasked.
    if (!info.DestField.isEmpty() && !info.DataFormat.isEmpty()
        && (!askMatcher || (FDateFormatMatcher && FDateFormatMatcher->IsDateColumn(info.DestField))))
        FItemDataFormats.SetValue(info.DestField, info.DataFormat);
    if (!info.NullIf.isEmpty())
        FItemNullIfs.SetValue(info.DestField, info.NullIf);
    if (info.IsKey)
        FKeyItemNames.Add(info.DestField);
}

void TDestOptions::ClearItems()
{
    // All four lists go together, or a later item of the same name would pick up an old format,
    // null text or key mark.
    FItemNames.Clear();
    FItemDataFormats.Clear();
    FItemNullIfs.Clear();
    FKeyItemNames.Clear();
}

QString TDestOptions::GetItemDataFormat(int index) const
{
    return FItemDataFormats.Values(FItemNames[index]);
}

QString TDestOptions::GetItemNullIf(int index) const
{
    return FItemNullIfs.Values(FItemNames[index]);
}

bool TDestOptions::IsKeyItem(int index) const
{
    return FKeyItemNames.IndexOf(FItemNames[index]) >= 0;
}

} // namespace tolvane
