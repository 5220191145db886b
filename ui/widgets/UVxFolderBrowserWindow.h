#pragma once
// The folder browser's window: a tree of the file system below a root, an optional status
// line, edit box, Help and New Folder buttons, and OK and Cancel. It stands in for the shell's
// folder browser and tells its site what the shell tells its callback (initialised, selection
// changed, a typed name failed validation) and asks it which items to list.
#include "ui/widgets/data/VxBrowseFolderRules.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tolvane {

class IVxFolderBrowserSite
{
public:
    virtual ~IVxFolderBrowserSite() = default;
    virtual void BrowserInitialized() = 0;
    virtual void BrowserSelChanged(const QString &path) = 0;
    // A typed name that is no folder, with validation asked for; true closes the browser
    // without a choice, false keeps it open.
    virtual bool BrowserValidateFailed(const QString &text) = 0;
    // Whether the site filters the listing (then every listed item and folder goes through the
    // next two).
    virtual bool Filtering() const = 0;
    virtual bool ShowsItem(const QString &item) = 0;
    virtual TVxBrowsableObjectClasses EnumClasses(const QString &folder,
                                                  TVxBrowsableObjectClasses classes) = 0;
};

struct TVxFolderBrowserSetup
{
    QString Title;     // shown above the tree; a carriage return breaks the line
    QString RootPath;  // a clean absolute folder
    TOptionsDir Options = 0; // the used options
    bool HelpButton = false;
    TVxFolderPos Position = fpScreenCenter;
};

class TVxFolderBrowserWindow : public QDialog
{
    Q_OBJECT

public:
    TVxFolderBrowserWindow(const TVxFolderBrowserSetup &setup, IVxFolderBrowserSite &site,
                           QWidget *owner = nullptr);

    // Tells the site the browser is up, then selects the root unless the site selected a folder.
    void Start();
    // Selects the path when it is listed below the root; false (selection kept) otherwise.
    bool SetSelection(const QString &path);
    void SetStatusText(const QString &text);
    void SetOKEnabled(bool enabled);
    // The width the status line has for a text.
    int StatusWidth() const;
    QString StatusText() const;
    QString Title() const { return FSetup.Title; }
    QString SelectedPath() const;
    // The folder chosen by a run that ended with the modal result: empty unless it is mrOk.
    QString Answer(int modalResult) const;
    // Moves the window where the setup's position says (done once, when first shown).
    void PositionWindow();

signals:
    void helpRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    QTreeWidgetItem *AddItem(QTreeWidgetItem *parent, const QString &path);
    void Populate(QTreeWidgetItem *item);
    QTreeWidgetItem *ChildWithPath(QTreeWidgetItem *item, const QString &path);
    void SelectionChanged(QTreeWidgetItem *item);
    void TryAccept();
    void MakeNewFolder();
    bool IncludeFiles() const;

    const TVxFolderBrowserSetup FSetup;
    IVxFolderBrowserSite &FSite;
    QLabel *FTitleLabel = nullptr;
    QLabel *FStatusLabel = nullptr;
    QTreeWidget *FTree = nullptr;
    QLineEdit *FEdit = nullptr;
    QPushButton *FOkButton = nullptr;
    QString FChosen;
    bool FPositioned = false;
};

} // namespace tolvane
