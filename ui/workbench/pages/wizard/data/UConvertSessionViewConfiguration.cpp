/*
 * Creates the controllers of a session, connects them to its options and to the page parts, and
 * relays changes between them. The constructor fixes the order: create and register the
 * controllers, bind their models, then initialise them with their UI parts. Afterwards a change of
 * the source set, destination set or field map reaches the dependent controllers through the
 * OnChange handlers. Saving and loading go through the save and load agent, which shares the form
 * mapper, and runs go through the execute controller. The item map controller is optional, so its
 * uses are guarded.
 */
#include "ui/workbench/pages/wizard/data/UConvertSessionViewConfiguration.h"

#include "core/base/URttiUtil.h"
#include "core/model/UConvertMiscOptions.h"
#include "core/model/UConvertRowsSelectOptions.h"
#include "core/model/UConvertSession.h"
#include "core/model/UItemMapOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/USourceSetOptions.h"
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/session/data/UConvertSessionSaveLoadAgent.h"
#include "ui/workbench/pages/wizard/data/UConvertSessionFormMapper.h"
#include "ui/workbench/pages/wizard/data/UConvertUIPackage.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"
#include "ui/workbench/run/data/UConvertExecuteUIPackage.h"

namespace tolvane {

namespace {

// Reaches a role interface that the base controller type does not offer. The result is
// dereferenced at once, so call it only for a controller whose class has that role.
template <class TRole> TRole &RoleOf(TDataConvertController &controller)
{
    return *TRttiUtil::CastTo<TRole>(static_cast<TObject *>(&controller));
}

} // namespace

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(
    const TSessionWindowFactory &factory, TConvertSession &session, TConvertUIPackage &package)
    : FSession(session), FUIPackage(package),
      FFormMapper(std::make_unique<TConvertSessionFormMapper>()),
      FSaveLoadAgent(std::make_unique<TConvertSessionSaveLoadAgent>(*FFormMapper))
{
    // Only the item map controller may be missing; the other seven are dereferenced without a
    // test, so the factory has to supply them.
    const TConvertTypeOptions &options = session.ConvertTypeOptions();
    FSourceSetController = Add(factory.NewSourceSetController(options));
    FSourceSetController->OnChange = [this](QObject *sender) { SourceSetChanged(sender); };
    FDestSetController = Add(factory.NewDestSetController(options));
    FDestSetController->OnChange = [this](QObject *sender) { DestSetChanged(sender); };
    FItemMapController = Add(factory.NewItemMapController(options));
    FFieldMapController = Add(factory.NewFieldMapController(options));
    FFieldMapController->OnChange = [this](QObject *sender) { FieldMapChanged(sender); };
    FPreviewController = Add(factory.NewPreviewController(options));
    FRowsSelectController = Add(factory.NewRowsSelectController());
    FExecuteController = Add(factory.NewExcuteController(options));
    FMiscController = Add(factory.NewMiscController());
    // The order of creation becomes the order in which the mapper loads, saves and validates. A
    // missing item map controller was never stored, so the mapper then gets seven controllers
    // instead of eight and no null pointer.
    for (const auto &controller : FControllers)
        FFormMapper->AddController(*controller);
    // The controllers all exist by now, so a change raised while binding or initialising finds its
    // receivers in place.
    BindModels();
    InitControllers();
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

TDataConvertController *
TConvertSessionViewConfiguration::Add(std::unique_ptr<TDataConvertController> controller)
{
    // Null means that this kind of session has no such controller; it is passed on to the field
    // and left out of the list.
    if (!controller)
        return nullptr;
    FControllers.push_back(std::move(controller));
    // The plain pointer stays valid when the vector grows, because only the owning pointers move,
    // not the controllers.
    return FControllers.back().get();
}

// Hands out pointers to option objects inside the session, so the session has to outlive the
// controllers' use of them. LoadSessionFile does not bind again: the controllers go on with the
// pointers given here.
void TConvertSessionViewConfiguration::BindModels()
{
    TSourceSetOptions &sourceSet = FSession.SourceSetOptions();
    TDestSetOptions &destSet = FSession.DestSetOptions();
    FSaveLoadAgent->Session = &FSession;
    FSourceSetController->SetModel(&sourceSet);
    FDestSetController->SetModel(&destSet);
    RoleOf<IDestSetControllerRole>(*FDestSetController).SetSourceSetOptions(&sourceSet);
    if (FItemMapController)
        FItemMapController->SetModel(&FSession.ItemMapOptions());
    // These two work on both sides of the conversion, so they get the source and the destination
    // options instead of a single model.
    for (TDataConvertController *wrapped : {FFieldMapController, FPreviewController}) {
        auto &role = RoleOf<IWrappedOptionsRole>(*wrapped);
        role.SetSourceOptions(&sourceSet.SourceOptions());
        role.SetDestOptions(&destSet.DestOptions());
    }
    FRowsSelectController->SetModel(&FSession.RowsSelectOptions());
    RoleOf<IExecuteControllerRole>(*FExecuteController).SetSession(&FSession);
    FMiscController->SetModel(&FSession.MiscOptions());
}

void TConvertSessionViewConfiguration::InitControllers()
{
    FSourceSetController->Init(&FUIPackage.SourceArea());
    FDestSetController->Init(&FUIPackage.DestArea());
    if (FItemMapController)
        FItemMapController->Init(&FUIPackage.ItemMap());
    FFieldMapController->Init(&FUIPackage.FieldMap());
    FPreviewController->Init(&FUIPackage.Preview());
    FRowsSelectController->Init(&FUIPackage.RowsSelect());
    // The item map package is used here even when there is no item map controller, so it must
    // exist for every kind of session. This comes before the execute controller is initialised
    // with the run part.
    ShareItemMapColumns(FUIPackage.RunPart(), FUIPackage.ItemMap());
    FExecuteController->Init(&FUIPackage.RunPart());
    FMiscController->Init(&FUIPackage.Misc());
}

// The destination set hears of the change first, then the item map if there is one, the field map
// and the preview. The rows select, execute and misc controllers are not told.
void TConvertSessionViewConfiguration::SourceSetChanged(QObject *)
{
    RoleOf<IDestSetControllerRole>(*FDestSetController).SourceSetChanged();
    if (FItemMapController)
        RoleOf<IItemMapControllerRole>(*FItemMapController).SourceSetChanged();
    RoleOf<IFieldMapControllerRole>(*FFieldMapController).SourceSetChanged();
    RoleOf<IPreviewControllerRole>(*FPreviewController).SourceSetChanged();
}

// The preview is not told from here; it hears of a destination change only if the field map
// controller raises its own OnChange in turn.
void TConvertSessionViewConfiguration::DestSetChanged(QObject *)
{
    if (FItemMapController)
        RoleOf<IItemMapControllerRole>(*FItemMapController).DestSetChanged();
    RoleOf<IFieldMapControllerRole>(*FFieldMapController).DestSetChanged();
}

void TConvertSessionViewConfiguration::FieldMapChanged(QObject *)
{
    RoleOf<IPreviewControllerRole>(*FPreviewController).FieldMapChanged();
}

void TConvertSessionViewConfiguration::ShowResult()
{
    RoleOf<IDestSetControllerRole>(*FDestSetController).ShowResult();
}

bool TConvertSessionViewConfiguration::QuerySaveOnClose()
{
    return FSaveLoadAgent->QuerySaveOnClose();
}

bool TConvertSessionViewConfiguration::SaveSession()
{
    return FSaveLoadAgent->SaveSession();
}

// The agent works on the session set in BindModels and reaches the controllers through the form
// mapper it was constructed with.
void TConvertSessionViewConfiguration::LoadSessionFile(const QString &fileName)
{
    FSaveLoadAgent->LoadSession(fileName);
}

// Nothing is validated here; callers that need checked input run the checks first.
void TConvertSessionViewConfiguration::SaveAllViews()
{
    FFormMapper->SaveAllControllers();
}

void TConvertSessionViewConfiguration::RunSession()
{
    RoleOf<IExecuteControllerRole>(*FExecuteController).Run();
}

void TConvertSessionViewConfiguration::StopRun()
{
    RoleOf<IExecuteControllerRole>(*FExecuteController).Stop();
}

} // namespace tolvane
