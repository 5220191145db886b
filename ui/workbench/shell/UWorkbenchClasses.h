#pragma once
// The windows that the workbench opens by class name: the import wizards, the SQL window, the
// log viewer and the task list. The units that build them make them known here (as the engine's
// classes are made known to TRttiUtil); a command whose window is not known stays disabled, so
// making a window known is all it takes to wire its commands.
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace tolvane {

class TConvertTypeOptions;
class TDBObjectFactory;

// An import wizard made for its convert-type options.
class IConvertWizard
{
public:
    virtual ~IConvertWizard() = default;
    // Runs the wizard modally from its first page.
    virtual void ShowModal() = 0;
    // Runs the wizard modally on the session of the file, from its summary page.
    virtual void LoadSessionFile(const QString &fileName) = 0;
};

// What the form manager asks of an SQL window.
class ISqlForm
{
public:
    virtual ~ISqlForm() = default;
    // The database the window works on.
    virtual void SetDBObjectFactory(TDBObjectFactory *factory) = 0;
    virtual void LoadSqlFile(const QString &fileName) = 0;
    // Shows the statement in the editor and runs it.
    virtual void RunSqlStatement(const QString &sql) = 0;
    // Asks about a running statement, a changed script and the result grid's edits that are not
    // posted as closing the window does, stopping, saving or posting them when the user says
    // so; false when the user keeps them.
    virtual bool MayDiscardScript() = 0;
    // Closing would ask or refuse: a run or a fetch goes on, or the script or the grid's edits
    // have changes that would be lost.
    virtual bool WouldAskBeforeClosing() = 0;
    // Forgets the changes the user agreed to lose, so the window then closes without asking.
    virtual void DiscardScript() = 0;
    // Called after a run that may have made, dropped or changed tables or views.
    virtual void SetCatalogChangedHandler(std::function<void()> handler) = 0;
};

// The log viewer shows a text it is given.
class ILogViewer
{
public:
    virtual ~ILogViewer() = default;
    virtual void SetLogText(const QString &text) = 0;
};

class TWorkbenchClasses
{
public:
    static constexpr QLatin1String OneToOneWizard{"U1To1Wizard.T1To1Wizard"};
    static constexpr QLatin1String NToOneWizard{"UNTo1Wizard.TNTo1Wizard"};
    static constexpr QLatin1String SqlForm{"USqlForm.TSqlForm"};
    static constexpr QLatin1String LogViewerForm{"ULogViewerForm.TLogViewerForm"};
    static constexpr QLatin1String TaskListForm{"TaskList.TTaskListForm"};
    static constexpr QLatin1String BatchFileDialog{
        "ULogonBatchFileCreateDlg.TLogonBatchFileCreateDlg"};

    // The wizard's windows belong to the owner's window and stay over it.
    using TWizardCreator = std::function<std::unique_ptr<IConvertWizard>(
        std::unique_ptr<TConvertTypeOptions>, QWidget *owner)>;
    // A new window, owned by the caller; a parent only for dialogs.
    using TFormCreator = std::function<QWidget *(QWidget *parent)>;

    // Makes the class known under the name; again with the same name replaces it.
    static void KeepWizard(const QString &name, TWizardCreator creator);
    static void KeepForm(const QString &name, TFormCreator creator);
    // Forgets the class (tests).
    static void Forget(const QString &name);
    static bool IsKnown(const QString &name);

    // Raise "Can not find class type: " + the name for a name that is not known.
    static std::unique_ptr<IConvertWizard>
    CreateWizard(const QString &name, std::unique_ptr<TConvertTypeOptions> options,
                 QWidget *owner = nullptr);
    static QWidget *CreateForm(const QString &name, QWidget *parent = nullptr);
};

} // namespace tolvane
