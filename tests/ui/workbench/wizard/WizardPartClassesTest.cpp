// Every part the window's session factory makes for this product's two session kinds comes
// from the page classes made known at start, under the name it asks for, and takes the role
// the wizard casts it to.
#include "core/app/UTolvane2.h"
#include "core/app/UTolvaneSessionObjectFactory.h"
#include "core/base/URttiUtil.h"
#include "core/model/UConvertTypeOptions.h"
#include "platform/UException.h"
#include "ui/workbench/pages/UPageClasses.h"
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/pages/other/data/UBatchConvertUIPackage.h"
#include "ui/workbench/pages/other/data/UItemMapUIPackage.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"
#include "ui/workbench/run/data/UConvertExecuteUIPackage.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

template <class TRole, class T> bool Takes(const std::unique_ptr<T> &part)
{
    return dynamic_cast<TRole *>(static_cast<TObject *>(part.get())) != nullptr;
}

TEST(WizardPartClasses, EveryPartOfBothSessionKindsIsMadeWithItsRole)
{
    KeepPageClasses();
    auto objects = TConvertSessionObjectFactory::Create<TTolvaneSessionObjectFactory>();
    const TSessionWindowFactory factory(*objects);
    for (const char *convertType : {"XmlToTable", "XmlSetToTable"}) {
        SCOPED_TRACE(convertType);
        const auto options = TConvertTypeOptions::CreateFromType(QLatin1String(convertType));
        const bool set = options->IsNTo1();
        EXPECT_TRUE(Takes<ISourceSetControllerRole>(factory.NewSourceSetController(*options)));
        EXPECT_EQ(Takes<INItemSourceSetControllerRole>(factory.NewSourceSetController(*options)), set);
        EXPECT_TRUE(Takes<IDestSetControllerRole>(factory.NewDestSetController(*options)));
        EXPECT_TRUE(Takes<IItemMapControllerRole>(factory.NewItemMapController(*options)));
        EXPECT_TRUE(Takes<IFieldMapControllerRole>(factory.NewFieldMapController(*options)));
        EXPECT_TRUE(Takes<IPreviewControllerRole>(factory.NewPreviewController(*options)));
        EXPECT_TRUE(Takes<IExecuteControllerRole>(factory.NewExcuteController(*options)));
        EXPECT_TRUE(factory.NewRowsSelectController());
        EXPECT_TRUE(factory.NewMiscController());
        const auto sourceArea = factory.NewSourceAreaUIPackage(*options);
        EXPECT_EQ(Takes<ISourceSetUIPackageRole>(sourceArea), set);
        for (const auto &package :
             {factory.NewDestAreaUIPackage(*options), factory.NewItemMapUIPackage(*options),
              factory.NewFieldMapUIPackage(*options), factory.NewPreviewUIPackage(*options),
              factory.NewExecuteUIPackage(*options), factory.NewRowsSelectUIPackage(),
              factory.NewMiscUIPackage()})
            EXPECT_TRUE(package);
    }
    // An N-to-N item map takes its columns from the factory, which has none in this program.
    const auto nToN = TConvertTypeOptions::CreateFromType(QStringLiteral("XmlSetToTableSet"));
    ASSERT_TRUE(nToN->IsNToN());
    EXPECT_THROW(factory.NewItemMapController(*nToN), EAbstractError);
    // A null preview for a destination without a grid is made by its name too.
    auto options = TConvertTypeOptions::CreateFromType(QStringLiteral("XmlToTable"));
    options->SetDestType(QStringLiteral("File"));
    EXPECT_TRUE(Takes<IPreviewControllerRole>(factory.NewPreviewController(*options)));
}

// The parts of a session of N sources into N destinations come as the batch package, whose run
// part lays its item grid out by the item map's columns from the start; other kinds get the
// plain package.
TEST(WizardPartClasses, OnlyNSourcesIntoNDestinationsGetTheBatchPackage)
{
    KeepPageClasses();
    auto objects = TConvertSessionObjectFactory::Create<TTolvaneSessionObjectFactory>();
    // This product registers no part for a set of tables: an empty part stands in.
    objects->RegisterDestTypeClass(QStringLiteral("Table"), QStringLiteral("DestSetContainUIPackage"),
                                   QStringLiteral("NullItemMapUIPackage"));
    const TSessionWindowFactory factory(*objects);
    const struct { const char *convertType, *destType; bool batch; } cases[] = {
        {"XmlToTable", "", false},
        {"XmlSetToTable", "", false},
        {"XmlSetToTable", "TableSet", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.convertType) + " " + c.destType);
        auto options = TConvertTypeOptions::CreateFromType(QLatin1String(c.convertType));
        if (*c.destType)
            options->SetDestType(QLatin1String(c.destType));
        const auto package = factory.NewConvertUIPackage(*options);
        ASSERT_TRUE(package);
        EXPECT_EQ(dynamic_cast<TBatchConvertUIPackage *>(package.get()) != nullptr, c.batch);
        if (c.batch)
            EXPECT_EQ(dynamic_cast<TNItemConvertExecuteUIPackage &>(package->RunPart())
                          .GridBatch()
                          .ColumnConfig,
                      &dynamic_cast<TItemMapUIPackage &>(package->ItemMap()).ColumnConfig());
    }
}

// The window's factory follows the application: one made after another was freed gets its own.
TEST(WizardPartClasses, TheGlobalFactoryIsThatOfTheCurrentApplication)
{
    KeepPageClasses();
    for (int i = 0; i < 2; ++i) {
        TDBConvertApp &app = TTolvane2::Instance();
        EXPECT_EQ(static_cast<TObject *>(&TSessionWindowFactory::Global().ObjectFactory()),
                  static_cast<TObject *>(app.SessionObjectFactory()));
        EXPECT_TRUE(TSessionWindowFactory::Global().NewSourceController(QStringLiteral("Xml")));
        TApp::FreeInstance();
    }
}

} // namespace

