#pragma once
#include "core/app/UApp.h"
#include "core/app/USessionObjectFactory.h"
#include "core/model/USessionContext.h"
#include "platform/UException.h"

#include <memory>

namespace tolvane {

class TDBLogonOption;
class TLogonBatchFileCreator;
class TSessionManager;

// The application object of a conversion program: it owns the session object factory and
// the database side for the whole run. Create builds and wires it in two steps, since wiring
// calls the operations that each product overrides.
class TConvertApp : public TApp
{
public:
    ~TConvertApp() override;

    // The application object as a TConvertApp; raises "TConvertApp not create." when there
    // is none or it is of another kind.
    static TConvertApp &GetConvertApp();
    // Whether database readers give dates and times as standard texts; set at wiring.
    static bool StandardDateTimeText();

    TSessionObjectFactory *SessionObjectFactory() const { return FSessionObjectFactory.get(); }
    // Writes batch files with the logons of both database sides.
    TLogonBatchFileCreator &BatchFileCreator() const { return *FBatchFileCreator; }
    // Made at start-up in both modes, with the batch-file creator.
    TSessionManager &SessionManager() const { return *FSessionManager; }
    // What the sessions made now hand their models: whether the window runs, and this object
    // as the sink of the run's result.
    TSessionContext SessionContext();

    // Builds T, publishes it and wires it. A second creation raises the silent abort; a
    // failure while wiring shows the exception report, frees the object and raises the
    // silent abort.
    template <class T> static T &Create()
    {
        if (HasInstance())
            Abort();
        auto owned = std::make_unique<T>();
        T &app = *owned;
        Publish(std::move(owned));
        WireOrAbort(app);
        return app;
    }

protected:
    TConvertApp();

    virtual std::unique_ptr<TSessionObjectFactory> CreateSessionObjectFactory() = 0;
    virtual void CreateDBFactories() = 0;
    virtual void FreeDBFactories() = 0;
    virtual bool UseStandardDateTimeText() const;
    // The logon option of each database side; none for a side without a database.
    virtual TDBLogonOption *GetSourceLogonOption() const = 0;
    virtual TDBLogonOption *GetTargetLogonOption() const = 0;
    // Frees the session object factory first, then the database side, the session manager
    // and the batch-file creator.
    void BeforeDestruction() override;

private:
    static void WireOrAbort(TConvertApp &app);
    void Wire();

    std::unique_ptr<TSessionObjectFactory> FSessionObjectFactory;
    std::unique_ptr<TLogonBatchFileCreator> FBatchFileCreator;
    std::unique_ptr<TSessionManager> FSessionManager;
};

} // namespace tolvane
