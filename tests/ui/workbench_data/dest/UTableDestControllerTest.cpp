// The destination set of one table destination on real option models and a fake dictionary:
// the models and the source reach the table destination, a schema change only lists that
// schema's tables, a table change reaches the set's listener and the options, a source named
// like a table selects it, and the result opens on the chosen table.
#include "ui/workbench/pages/dest/data/UTableDestController.h"

#include "DestFakes.h"
#include "QStringPrinter.h"
#include "core/db/sql/UTableDestOptions.h"
#include "core/model/UConvertSession.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/USessionModelFactory.h"
#include "core/model/USourceSetOptions.h"
#include "platform/UException.h"
#include "ui/workbench/pages/dest/data/U1ItemDestSetController.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Only what the destination and source sets build of a session.
class TSessionModels : public ISessionModelFactory
{
public:
    // The body runs after all members are built, so Target and Convert can be used here although
    // they are declared at the end of the class.
    TSessionModels() { Convert.SetConnection(&Target.GetConnection()); }
    std::unique_ptr<TDataConvertModel> NewSourceSetOptions(const TConvertTypeOptions &) override { return nullptr; }
    std::unique_ptr<TDataConvertModel> NewDestSetOptions(const TConvertTypeOptions &) override { return nullptr; }
    std::unique_ptr<TDataConvertModel> NewItemMapOptions(const TConvertTypeOptions &) override { return nullptr; }
    std::unique_ptr<TDataConvertModel> NewRowsSelectOptions() override { return nullptr; }
    std::unique_ptr<TDataConvertModel> NewMiscOptions() override { return nullptr; }
    std::unique_ptr<TConvertSession> NewSessionByType(std::unique_ptr<TConvertTypeOptions>) override
    {
        return nullptr;
    }
    QString GetConvertTypeOfExt(const QString &) const override { return QString(); }
    // The type name is ignored: whatever the set asks for, it gets TGivenXmlSourceOptions. The
    // static_cast to that class in the source name test rests on this.
    std::unique_ptr<TSourceOptions> NewSourceOptions(const QString &) override
    {
        return TSourceOptions::Create<TGivenXmlSourceOptions>();
    }
    // Here too the type name plays no part; Options() in the fixture casts without a check because
    // a TTableDestOptions is made every time.
    std::unique_ptr<TDestOptions> NewDestOptions(const QString &) override
    {
        return TDestOptions::Create<TTableDestOptions>(Target, Convert);
    }

    // Convert is handed the address of Target's connection. Declared first, Target is destroyed
    // after Convert.
    TFakeDestTargetFactory Target;
    TDBConvertObjectFactory Convert;
};

class T1ItemDestSetControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // ORDERS is in both schemas and the second table differs, so the schema test can tell a
        // refilled list from a selection that was kept.
        FDictionary.CurrentSchema = QStringLiteral("DB2INST1");
        FDictionary.Tables[QStringLiteral("DB2INST1")] = {QStringLiteral("ORDERS"), QStringLiteral("PEOPLE")};
        FDictionary.Tables[QStringLiteral("SALES")] = {QStringLiteral("ORDERS"), QStringLiteral("REGIONS")};
        auto dest = std::make_unique<TTableDestController>();
        // The raw pointer is taken before the move below. From then on FSet owns the controller,
        // and FDest is good only as long as FSet lives.
        FDest = dest.get();
        // The controller owns a copy made here, so the schemas and tables have to be filled in
        // above this line.
        FDest->SetDictionary(std::make_unique<TFakeDestDictionary>(FDictionary));
        FSet = std::make_unique<T1ItemDestSetController>();
        FSet->SetDestController(std::move(dest));
        FSet->SetModel(&FDestSet);
        FSet->SetSourceSetOptions(&FSourceSet);
        FSet->Init(&FPackage);
        // Hooked up last, so FChanges counts only what a test itself sets off, not the wiring
        // above.
        FSet->OnChange = [this](QObject *) { ++FChanges; };
    }
    TTableDestOptions &Options() { return static_cast<TTableDestOptions &>(FDestSet.DestOptions()); }
    TFakeTableView &Table() { return *FPackage.Table.View; }
    TFakeSchemaView &Schema() { return *FPackage.Schema.View; }

    // Order matters: FModels comes before the two sets built on it, and FSet after all it is given
    // by address, so it is destroyed before them.
    TSessionModels FModels;
    T1ItemDestSetOptions FDestSet{FModels, QStringLiteral("Table")};
    T1ItemSourceSetOptions FSourceSet{FModels, QStringLiteral("Xml")};
    TFakeDestDictionary FDictionary;
    TFakeTableDestPackage FPackage;
    TTableDestController *FDest = nullptr;
    std::unique_ptr<T1ItemDestSetController> FSet;
    int FChanges = 0;
};

TEST_F(T1ItemDestSetControllerTest, ModelsAndSourceReachTheTableDestination)
{
    // Addresses are compared: the controller must work on the set's own option objects, not on
    // equal ones.
    EXPECT_EQ(FDest->TableDestOptions(), &Options());
    EXPECT_EQ(FDest->SourceOptions(), &FSourceSet.SourceOptions());
    EXPECT_EQ(Schema().SchemaName(), QStringLiteral("DB2INST1"));
    EXPECT_EQ(Table().Table.Items, (QStringList{QStringLiteral("ORDERS"), QStringLiteral("PEOPLE")}));
}

TEST_F(T1ItemDestSetControllerTest, SchemaChangeListsItsTablesAndTableChangeReachesTheSet)
{
    Table().SelectTable(QStringLiteral("ORDERS"));
    // Setting Index only prepares the fake combo; the event fired next plays the user's pick.
    Schema().Schema.Index = int(Schema().Schema.Items.indexOf(QStringLiteral("SALES")));
    Schema().FireEvent(Schema().SchemaCombo, QStringLiteral("OnChange"));
    EXPECT_EQ(Options().GetSchema(), QStringLiteral("SALES"));
    EXPECT_EQ(Table().Schema(), QStringLiteral("SALES"));
    EXPECT_EQ(Table().Table.Items, (QStringList{QStringLiteral("ORDERS"), QStringLiteral("REGIONS")}));
    // The table chosen before stays chosen when the new schema has it.
    EXPECT_EQ(Table().TableText(), QStringLiteral("ORDERS"));
    EXPECT_EQ(FChanges, 0);

    // Index 1 is REGIONS only because the list is now that of SALES; in DB2INST1 it would be
    // PEOPLE.
    Table().Table.Index = 1;
    Table().FireEvent(Table().TableCombo, QStringLiteral("OnChange"));
    EXPECT_EQ(FChanges, 1);
    EXPECT_EQ(Options().GetTableName(), QStringLiteral("REGIONS"));
}

TEST_F(T1ItemDestSetControllerTest, SourceNamedLikeATableSelectsItAndTheResultOpensOnIt)
{
    // The file's base name "people" matches PEOPLE although the case differs. Selecting it counts
    // as one change and reaches the options, as a pick by hand does.
    static_cast<TGivenXmlSourceOptions &>(FSourceSet.SourceOptions()).SetSourceFile(QStringLiteral("/in/people.xml"));
    FSet->SourceSetChanged();
    EXPECT_EQ(Table().TableText(), QStringLiteral("PEOPLE"));
    EXPECT_EQ(FChanges, 1);
    EXPECT_EQ(Options().GetTableName(), QStringLiteral("PEOPLE"));

    QStringList opened;
    // The opener is static and outlives this test, while the lambda holds a reference to the local
    // list. It must be reset before the list goes out of scope.
    TTableDestController::SetSqlWindowOpener(
        [&opened](TDBObjectFactory &factory, const QString &sql) {
            // Connection name and statement are joined by a space, so one string checks both, and
            // the list's length shows that the window opened once.
            opened << factory.GetConnectionName() + u' ' + sql;
        });
    FSet->ShowResult();
    TTableDestController::SetSqlWindowOpener({});
    // The table picked from the list, named as the catalog has it.
    EXPECT_EQ(opened,
              QStringList{QStringLiteral("db2inst1@SAMPLE select * from [DB2INST1.PEOPLE]")});
}

TEST(TTableDestControllerTest, AModelOfAnotherClassIsACastError)
{
    TDestSchemaOptions schema;
    TTableDestController controller;
    try {
        // The model is refused at run time by its real class, and the message has to name both the
        // class wanted and the one given.
        controller.SetModel(&schema);
        // Reached only when SetModel does not throw; without it the test would pass with no check
        // made.
        FAIL() << "took a schema model";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Cast Error: TDataConvertModel to TTableDestOptions, Real type: TDestSchemaOptions"));
    }
}

} // namespace
