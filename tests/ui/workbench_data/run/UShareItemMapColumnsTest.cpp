// The run part of a set takes the item map's column positions; other run parts take nothing.
#include "ui/workbench/run/data/UConvertExecuteUIPackage.h"

#include "QStringPrinter.h"
#include "platform/UException.h"
#include "core/run/UOutputer.h"
#include "ui/workbench/pages/other/data/UNullItemMapUIPackage.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The methods return null or do nothing because no run is started; only the class of the part and
// its GridBatch matter.
class TFakeSetRunPart : public TNItemConvertExecuteUIPackage
{
public:
    void Bind(QObject *) override {}
    std::unique_ptr<TConvertOutputer> NewOutputer() override { return nullptr; }
    void SetApplicationTitle(const QString &) override {}
    std::unique_ptr<TBatchOutputer> NewBatchOutputer(const QString &) override { return nullptr; }
};

class TFakeRunPart : public TConvertExecuteUIPackage
{
public:
    void Bind(QObject *) override {}
    std::unique_ptr<TConvertOutputer> NewOutputer() override { return nullptr; }
    void SetApplicationTitle(const QString &) override {}
};

class TOtherPart : public TPartUIPackage
{
};

TEST(ShareItemMapColumns, OnlyTheRunPartOfASetTakesTheItemMapsColumns)
{
    TNullItemMapUIPackage itemMap;
    itemMap.ColumnConfig().ResultColumn = 4;

    TFakeSetRunPart setRunPart;
    ShareItemMapColumns(setRunPart, itemMap);
    // Compares addresses: the run part points to the map's own configuration, not to a copy. The
    // map must therefore outlive the part, and it is declared first.
    ASSERT_EQ(setRunPart.GridBatch().ColumnConfig, &itemMap.ColumnConfig());
    EXPECT_EQ(setRunPart.GridBatch().ColumnConfig->ResultColumn, 4);

    TFakeRunPart runPart;
    TOtherPart notAnItemMap;
    // The first argument decides. This part is not one of a set, so the second is not cast and may
    // be a package of any class.
    EXPECT_NO_THROW(ShareItemMapColumns(runPart, notAnItemMap)); // nothing asked of the map

    TFakeSetRunPart another;
    try {
        // With a part of a set the second argument is cast, and a package that is no item map
        // raises the error.
        ShareItemMapColumns(another, notAnItemMap);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cast Error: "))) << e.Message().toStdString();
    }
    // The cast fails before anything is assigned, so the pointer keeps its null.
    EXPECT_EQ(another.GridBatch().ColumnConfig, nullptr);
}

} // namespace
