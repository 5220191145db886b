#pragma once
// A memory dataset over a test record list, and a data link that records what it hears.
#include "TestRecordSet.h"

#include "data/memory/UMemDS.h"

#include <string>

namespace tolvane::test {

class TTestMemDataSet : public TMemDataSet
{
public:
    TTestMemDataSet(std::vector<TColumn> columns, std::vector<std::vector<Variant>> rows = {},
                    QString name = QStringLiteral("Test"))
        : TMemDataSet(std::move(name))
    {
        auto data = std::make_unique<TTestRecordSet>(std::move(columns), std::move(rows));
        Data = data.get();
        SetRecordSet(std::move(data));
    }
    ~TTestMemDataSet() override { Close(); }

    TTestRecordSet *Data;
    using TMemDataSet::FIRecordSet;
    using TMemDataSet::LocateRecord;
    using TMemDataSet::SetRecordSet;
    using TMemDataSet::TempBuffer;

    // The values of a field over all visible records, from the first; the position is kept.
    std::vector<QString> Column(const QString &name)
    {
        std::vector<QString> values;
        const TBookmark bookmark = GetBookmark();
        DisableControls();
        First();
        for (; !Eof(); Next())
            values.push_back(FieldByName(name)->IsNull() ? QStringLiteral("null")
                                                         : FieldByName(name)->AsString());
        if (!bookmark.isEmpty() && BookmarkValid(bookmark))
            GotoBookmark(bookmark);
        EnableControls();
        return values;
    }
};

// The message of the error an action raises, or "no error".
template<typename F>
QString ErrorOf(F action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

class TRecordingLink : public TDataLink
{
public:
    std::vector<std::string> Events;

protected:
    void ActiveChanged() override { Events.push_back(Active() ? "active" : "inactive"); }
    void DataSetChanged() override { Events.push_back("changed"); }
    void DataSetScrolled(int distance) override
    {
        Events.push_back("scrolled " + std::to_string(distance));
    }
    void RecordChanged(TField *field) override
    {
        Events.push_back(field ? "field " + field->FieldName.toStdString() : "record");
    }
};

} // namespace tolvane::test
