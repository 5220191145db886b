/*
 * Checks where a file writer takes its column names from: a source's selected columns, in the
 * order they were selected, replace names set earlier by hand, and a null source clears them.
 */
#include "core/write/UFileWriter.h"

#include "core/model/USourceOptions.h"

#include <QStringPrinter.h>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A source of the columns A, B and C; nothing is read.
class TColumnsSource : public TSourceOptions
{
    // Create makes the object from the base class, which needs this to reach the protected
    // constructor.
    friend class TSourceOptions;

public:
    std::unique_ptr<TDataReader> CreateDataReader() override { return nullptr; }
    void ConfigDataReader() override {}
    QString GetSourceName() const override { return QString(); }
    QString GetShortName() const override { return QString(); }
    void SetSourceName(const QString &) override {}
    void SetParam(const QString &, const QString &) override {}
    QString GetParam(const QString &) const override { return QString(); }

protected:
    // The indexes passed to AddSelectedColumn count from 0 in this list, so 2 is C and 0 is A.
    TColumnsSource() { FOriginColumnNames = {"A", "B", "C"}; }
};

} // namespace

TEST(TFileWriter, SetSourceColumnsTakesTheSelectedColumnsInSelectionOrder)
{
    auto source = TSourceOptions::Create<TColumnsSource>();
    source->AddSelectedColumn(2, QStringLiteral("C"));
    source->AddSelectedColumn(0, QStringLiteral("A"));
    TFileWriter writer;
    // X is set first to show that the source's names replace it and are not added to it.
    writer.SetColumns({QStringLiteral("X")});
    writer.SetSourceColumns(source.get());
    EXPECT_EQ(writer.SourceOptions(), source.get());
    EXPECT_EQ(writer.GetFieldNames(), (QStringList{"C", "A"}));

    // Columns set from the source are not replaced by a table structure's.
    TTableStruct tableStruct;
    tableStruct.SetFieldNames({QStringLiteral("B")});
    writer.InitBySourceTableStruct(tableStruct);
    EXPECT_EQ(writer.GetFieldNames(), (QStringList{"C", "A"}));

    writer.SetSourceColumns(nullptr);
    EXPECT_EQ(writer.SourceOptions(), nullptr);
    EXPECT_TRUE(writer.GetFieldNames().isEmpty());
}
