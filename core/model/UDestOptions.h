#pragma once
#include "core/model/UDataConvertModel.h"
#include "platform/UStringList.h"

#include <QString>

#include <memory>
#include <utility>

namespace tolvane {

class TDataWriter;
class TDateFormatMatcher;

// One entry of the field map: the destination column, its date format, the source value that
// stands for NULL, and whether the column is a key.
struct TDestItemInfo
{
    QString DestField;
    QString DataFormat;
    QString NullIf;
    bool IsKey = false;
};
void ClearDestItemInfo(TDestItemInfo &info);

// Where the rows of an import go: the field map (destination columns with their date formats,
// NULL-if texts and key marks), the writer chosen for the run and the matcher that decides which
// columns take a date format.
//
// Built by Create: the set-up makes the writers through the overridable CreateWriters, so a
// subclass's override must apply. A subclass frees its writers itself.
class TDestOptions : public TDataConvertModel
{
public:
    template <class T, class... TArgs> static std::unique_ptr<T> Create(TArgs &&...args)
    {
        std::unique_ptr<T> options(new T(std::forward<TArgs>(args)...));
        options->CreateWriters();
        return options;
    }
    ~TDestOptions() override;

    bool SameAs(const TDataConvertModel &other) const override;

    virtual void CreateWriters() = 0;
    // Forgets the chosen writer.
    virtual void FreeWriters();
    // Chooses the writer of the run and gives it what it needs.
    virtual void PrepareDataWriter() = 0;
    virtual bool WritesData() const;
    virtual QString GetDestDescription() const = 0;
    virtual QString GetDestName() const = 0;
    // One item for each column of the destination.
    virtual void InitDefaultItems() = 0;

    // Refresh, then PrepareDataWriter: run before every conversion.
    void PrepareConvert();

    // An item from the field-map page: the date format is kept only for a column the matcher
    // takes as a date column.
    void AddItem(const TDestItemInfo &info);
    // An item from a session file: the date format is kept as stored.
    void AddStoredItem(const TDestItemInfo &info);
    void ClearItems();
    int GetItemCount() const { return FItemNames.Count(); }
    QString GetItemName(int index) const { return FItemNames[index]; }
    QString GetItemDataFormat(int index) const;
    QString GetItemNullIf(int index) const;
    bool IsKeyItem(int index) const;

    const TStringList &ItemNames() const { return FItemNames; }
    const TColumnValueList &ItemDataFormats() const { return FItemDataFormats; }
    const TColumnValueList &ItemNullIfs() const { return FItemNullIfs; }
    TDataWriter *DataWriter() const { return FDataWriter; }
    TDateFormatMatcher *DateFormatMatcher() const { return FDateFormatMatcher; }

    // Set by the item maps before each item: whether this item was configured (N to N), and
    // for a set of sources into one destination whether it is the first or the last.
    bool ItemConfigured = false;
    bool MultiItem = false;
    bool FirstItem = false;
    bool LastItem = false;

protected:
    TDestOptions();
    void AddItem(const TDestItemInfo &info, bool askMatcher);

    TStringList FItemNames;
    TColumnValueList FItemDataFormats;
    TColumnValueList FItemNullIfs;
    TStringList FKeyItemNames;
    // One of the writers the subclass owns.
    TDataWriter *FDataWriter = nullptr;
    // Set by the subclass, which owns it.
    TDateFormatMatcher *FDateFormatMatcher = nullptr;
};

} // namespace tolvane
