#pragma once
#include "ui/workbench/pages/data/UDataConvertView.h"
#include "ui/workbench/pages/data/UNotifyEventMap.h"

#include <QList>

#include <memory>

namespace tolvane {

class TDataConvertModel;
class TPartUIPackage;

// Copies values between the controls of one page part and one option model of the session,
// checks the page and reports changes. Controllers nest: the load, save and check operations
// walk the whole tree of sub-controllers.
//
// A subclass makes its sub-controllers in its constructor (after the base's list exists) and
// frees them in its destructor; the base's list does not own them.
class TDataConvertController : public TObject
{
public:
    TDataConvertController() = default;
    ~TDataConvertController() override;

    // The listener of this controller's changes: its parent or the view configuration.
    TNotifyEvent OnChange;

    // Once per controller: keeps the package, makes the view and hands the sub-controllers
    // their parts of the package.
    void Init(TPartUIPackage *package);
    // The view's change handler: saves the view into the model and tells the listener.
    void ViewChanged(QObject *sender);
    // Only with a listener: the model rebuilds what it derives, then the listener hears.
    void NotifyChange(QObject *sender);

    // This controller, then its sub-controllers, depth first. A failure is logged on "Global"
    // at every level and raised as "Can not load session"; a cancel (EAbort) goes on as it is.
    void LoadAllSessionOptions();
    // Sub-controllers first, then this one; "Can not save session" (a cancel as above).
    void SaveAllSessionOptions();
    // The view's checks, this controller's, then the sub-controllers'; false at the first
    // that fails (which has told the user).
    bool ValidateAll();
    void SaveAllAndNotify();

    virtual void SaveSessionOptions();
    virtual void LoadSessionOptions();
    virtual void CreateView();
    virtual void InitUIForSubControllers();
    virtual bool Validate();
    virtual void SetModel(TDataConvertModel *model);

    // The declared type through which a controller receives its part of the page.
    TPartUIPackage *UIPackage() const { return FUIPackage; }
    TDataConvertModel *Model() const { return FModel; }
    TDataConvertView *View() const { return FView.get(); }

protected:
    void SetView(std::unique_ptr<TDataConvertView> view);
    void AddSubController(TDataConvertController *controller);
    const QList<TDataConvertController *> &SubControllers() const { return FSubControllers; }

private:
    TPartUIPackage *FUIPackage = nullptr;
    TDataConvertModel *FModel = nullptr;
    std::unique_ptr<TDataConvertView> FView;
    QList<TDataConvertController *> FSubControllers;
};

} // namespace tolvane
