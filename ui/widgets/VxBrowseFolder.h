#pragma once
// The browse-for-folder dialog: a component that asks for a folder below a root, starting at a
// preselected folder, with a status text, and lets handlers accept or reject selections, filter
// the listing and decide about typed names that are no folder. The window runs through the
// prompter, so a scripted prompter answers it in tests.
#include "ui/widgets/UVxFolderBrowserWindow.h"
#include "ui/widgets/VxBaseDlg.h"

#include <QPointer>

#include <functional>

namespace tolvane {

// What the filter answers the browser: show (or done), hide, or a handler failed.
enum TVxFilterResult { frOk, frFalse, frUnexpected };

class TVxBrowseForFolderDialog : public TVxCommonDialog, private IVxFolderBrowserSite
{
public:
    using TNotifyEvent = std::function<void(TVxBrowseForFolderDialog &sender)>;
    using TVxDirChange =
        std::function<void(TVxBrowseForFolderDialog &sender, const QString &directory)>;
    using TVxBrowseAcceptChange = std::function<void(TVxBrowseForFolderDialog &sender,
                                                     const QString &newFolder, bool &accept)>;
    using TVxShouldShowEvent = std::function<void(TVxBrowseForFolderDialog &sender,
                                                  const QString &item, bool &doShow)>;
    using TVxGetEnumFlagsEvent =
        std::function<void(TVxBrowseForFolderDialog &sender, const QString &folder,
                           TVxBrowsableObjectClasses &flags)>;
    using TVxValidateFailedEvent =
        std::function<void(TVxBrowseForFolderDialog &sender, const QString &editText,
                           bool &canCloseDialog)>;

    explicit TVxBrowseForFolderDialog(QObject *owner = nullptr);
    ~TVxBrowseForFolderDialog() override;

    // Runs the browser modally over the parent window; true when a folder was chosen (then
    // Directory, DisplayName and Pidl tell which). Raises "Shell not compatible with
    // BrowseForFolder" before anything else when the browser is too old.
    bool Execute(QWidget *parentWnd = nullptr) override;

    // While the browser runs (otherwise nothing happens).
    void SetSelection(const QString &path);
    void SetStatusText(const QString &text);
    void SetOKEnabled(bool value);

    // The listing filter of the running browser.
    TVxFilterResult ShouldShow(const QString &item);
    TVxFilterResult GetEnumFlags(const QString &folder, uint32_t &flags);

    // The running browser's window, else nullptr.
    TVxFolderBrowserWindow *Handle() const { return FDialogWindow; }
    // The chosen item: its path here, where a path identifies every item the browser lists.
    const QString &Pidl() const { return FPidl; }
    const QString &DisplayName() const { return FDisplayName; }

    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }
    const QString &Title() const { return FTitle; }
    void SetTitle(const QString &value) { FTitle = value; }
    TOptionsDir Options() const { return FOptions; }
    void SetOptions(TOptionsDir value) { FOptions = ConsistentOptions(FOptions, value); }
    TFromDirectory RootDirectory() const { return FRootDirectory; }
    void SetRootDirectory(TFromDirectory value);
    QString RootDirectoryPath() const;
    void SetRootDirectoryPath(const QString &value);
    const QString &Directory() const { return FDirectory; }
    void SetDirectory(const QString &value) { FDirectory = value; }
    TVxFolderPos Position() const { return FPosition; }
    void SetPosition(TVxFolderPos value) { FPosition = value; }
    const QString &StatusText() const { return FStatusText; }
    void SetStatusTextProperty(const QString &value) { FStatusText = value; }

    TNotifyEvent OnInitialized;
    TVxDirChange OnChange;
    TVxBrowseAcceptChange OnAcceptChange;
    TVxShouldShowEvent OnShouldShow;
    TVxGetEnumFlagsEvent OnGetEnumFlags;
    TVxValidateFailedEvent OnValidateFailed;

private:
    void BrowserInitialized() override;
    void BrowserSelChanged(const QString &path) override;
    bool BrowserValidateFailed(const QString &text) override;
    bool Filtering() const override;
    bool ShowsItem(const QString &item) override { return ShouldShow(item) == frOk; }
    TVxBrowsableObjectClasses EnumClasses(const QString &folder,
                                          TVxBrowsableObjectClasses classes) override;
    void UpdateStatusLine(const QString &text);

    QPointer<QWidget> FOwnerWindow;
    TVxFolderBrowserWindow *FDialogWindow = nullptr;
    int FHelpContext = 0;
    QString FTitle;
    TOptionsDir FOptions = DefaultBrowseOptions;
    TOptionsDir FUsedOptions = 0;
    QString FDisplayName;
    TFromDirectory FRootDirectory = fdNoSpecialFolder;
    QString FRootDirectoryPath;
    QString FDirectory;
    TVxFolderPos FPosition = fpScreenCenter;
    QString FPidl;
    QString FStatusText;
};

} // namespace tolvane
