/*
 * Builds the application's shared objects in Wire and releases them in BeforeDestruction.
 * WireOrAbort runs Wire and turns a standard exception into a report followed by Abort.
 */
#include "core/app/UConvertApp.h"

#include "core/app/UBatchFileCreator.h"
#include "core/app/USessionManager.h"

namespace tolvane {

namespace {

// Stays false until Wire stores the answer of the virtual UseStandardDateTimeText, so the static
// getter needs no instance.
bool GStandardDateTimeText = false;

} // namespace

TConvertApp::TConvertApp() = default;

TConvertApp::~TConvertApp() = default;

TConvertApp &TConvertApp::GetConvertApp()
{
    return InstanceAs<TConvertApp>(QStringLiteral("TConvertApp not create."));
}

bool TConvertApp::StandardDateTimeText()
{
    return GStandardDateTimeText;
}

TSessionContext TConvertApp::SessionContext()
{
    return TSessionContext{IsGUI(), this};
}

bool TConvertApp::UseStandardDateTimeText() const
{
    return false;
}

void TConvertApp::WireOrAbort(TConvertApp &app)
{
    try {
        app.Wire();
    } catch (const std::exception &error) {
        // The report is made through app, so it comes before FreeInstance.
        app.TryShowExceptionReport(ErrorMessage(error));
        FreeInstance();
        Abort();
    }
}

void TConvertApp::Wire()
{
    FSessionObjectFactory = CreateSessionObjectFactory();
    CreateDBFactories();
    GStandardDateTimeText = UseStandardDateTimeText();
    FBatchFileCreator = std::make_unique<TLogonBatchFileCreator>(GetSourceLogonOption(),
                                                                 GetTargetLogonOption());
    FSessionManager = std::make_unique<TSessionManager>();
    // The manager gets a bare pointer; FBatchFileCreator keeps the ownership.
    FSessionManager->SetBatchFileCreator(FBatchFileCreator.get());
}

void TConvertApp::BeforeDestruction()
{
    FSessionObjectFactory.reset();
    FreeDBFactories();
    // Goes before the batch file creator, whose bare pointer it was given.
    FSessionManager.reset();
    FBatchFileCreator.reset();
    TApp::BeforeDestruction();
}

} // namespace tolvane
