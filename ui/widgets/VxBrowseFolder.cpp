/*
 * Runs a modal folder browser and keeps the chosen folder for the next run. Execute resolves the
 * options, title and root into a setup, shows the window and stores its answer; meanwhile the
 * window calls back into this object, which passes filtering, selection and validation on to the
 * optional handlers. The setters and the status line act through the pointer to the running
 * window, so outside a run they do nothing.
 */
#include "ui/widgets/VxBrowseFolder.h"

#include "platform/UGuard.h"
#include "platform/UPrompter.h"

#include <QApplication>
#include <QFontMetrics>

#include <utility>

namespace tolvane {

TVxBrowseForFolderDialog::TVxBrowseForFolderDialog(QObject *owner) : TVxCommonDialog(owner)
{
}

TVxBrowseForFolderDialog::~TVxBrowseForFolderDialog() = default;

bool TVxBrowseForFolderDialog::Execute(QWidget *parentWnd)
{
    FOwnerWindow = parentWnd;
    // The browser is our own window, not the shell's (whose version reads 0 here): the rules get
    // the version of the browser it re-creates.
    FUsedOptions = UsedBrowseOptions(FOptions, FolderBrowserVersion);
    bool result = false;
    // A cancelled run thus leaves this empty, while the directory and display name keep the
    // previous choice.
    FPidl.clear();
    try {
        const TVxFolderBrowserSetup setup{BrowseTitle(FTitle, FStatusText, FUsedOptions),
                                          BrowseRootPath(RootDirectoryPath()), FUsedOptions,
                                          FHelpContext != 0, FPosition};
        // The window may be destroyed while the browser runs; the QPointer then turns null and no
        // activation is tried.
        const QPointer<QWidget> active = QApplication::activeWindow();
        TVxFolderBrowserWindow window(setup, *this, parentWnd);
        // Set before Start, since a handler calling SetSelection or SetOKEnabled reaches the
        // window only through this pointer.
        FDialogWindow = &window;
        Guarded([&] { window.Start(); });
        const QString chosen = window.Answer(Prompter().ShowModal(window));
        FDialogWindow = nullptr;
        if (active)
            active->activateWindow();
        if (!chosen.isEmpty()) {
            FPidl = chosen;
            FDisplayName = BrowseDisplayName(chosen);
            FDirectory = chosen;
            result = true;
        }
    } catch (const std::exception &) {
        // A failure while the browser runs ends the run with what was reached; the caller
        // learns only whether a folder was chosen.
    }
    // Needed after an exception: unwinding has destroyed the local window, and the pointer would
    // otherwise dangle.
    FDialogWindow = nullptr;
    FOwnerWindow = nullptr;
    return result;
}

void TVxBrowseForFolderDialog::SetSelection(const QString &path)
{
    if (FDialogWindow)
        FDialogWindow->SetSelection(path);
}

void TVxBrowseForFolderDialog::SetStatusText(const QString &text)
{
    if (FDialogWindow)
        FDialogWindow->SetStatusText(text);
}

void TVxBrowseForFolderDialog::SetOKEnabled(bool value)
{
    if (FDialogWindow)
        FDialogWindow->SetOKEnabled(value);
}

// Without a handler every item is shown; an exception from the handler becomes a result code and
// does not reach the caller.
TVxFilterResult TVxBrowseForFolderDialog::ShouldShow(const QString &item)
{
    try {
        bool doShow = true;
        if (OnShouldShow)
            OnShouldShow(*this, item, doShow);
        return doShow ? frOk : frFalse;
    } catch (const std::exception &) {
        return frUnexpected;
    }
}

TVxFilterResult TVxBrowseForFolderDialog::GetEnumFlags(const QString &folder, uint32_t &flags)
{
    try {
        TVxBrowsableObjectClasses classes = ObjectClassesFromFlags(flags);
        if (OnGetEnumFlags)
            OnGetEnumFlags(*this, folder, classes);
        // Written only after the handler has returned, so a handler that throws leaves the
        // caller's flags as they were.
        flags = FlagsFromObjectClasses(classes);
        return frOk;
    } catch (const std::exception &) {
        return frUnexpected;
    }
}

void TVxBrowseForFolderDialog::SetRootDirectory(TFromDirectory value)
{
    if (value == FRootDirectory)
        return;
    // Leaving a special folder keeps where it was as the root path.
    if (value == fdNoSpecialFolder)
        FRootDirectoryPath = SpecialFolderPath(FRootDirectory);
    FRootDirectory = value;
}

QString TVxBrowseForFolderDialog::RootDirectoryPath() const
{
    // A special folder's path is looked up on each call; the stored path counts only when no
    // special folder is set.
    return FRootDirectory == fdNoSpecialFolder ? FRootDirectoryPath
                                               : SpecialFolderPath(FRootDirectory);
}

void TVxBrowseForFolderDialog::SetRootDirectoryPath(const QString &value)
{
    FRootDirectoryPath = value;
    // An explicit path, even an empty one, ends the use of a special folder.
    FRootDirectory = fdNoSpecialFolder;
}

void TVxBrowseForFolderDialog::BrowserInitialized()
{
    // The directory from an earlier run is preselected. The handler comes last, so it can still
    // change the selection and status set here.
    if (!FDirectory.isEmpty())
        SetSelection(FDirectory);
    UpdateStatusLine(FDirectory);
    if (OnInitialized)
        OnInitialized(*this);
}

void TVxBrowseForFolderDialog::BrowserSelChanged(const QString &path)
{
    // Handlers see the selected item as Pidl while they run.
    struct TRestore
    {
        QString &Field;
        QString Saved;
        // Runs on every way out, so the old value returns even when a handler throws.
        ~TRestore() { Field = std::move(Saved); }
    } restore{FPidl, std::exchange(FPidl, path)};
    // Without this handler the OK button keeps its state.
    if (OnAcceptChange) {
        bool accept = true;
        OnAcceptChange(*this, path, accept);
        SetOKEnabled(accept);
    }
    UpdateStatusLine(path);
    if (OnChange)
        OnChange(*this, path);
}

bool TVxBrowseForFolderDialog::BrowserValidateFailed(const QString &text)
{
    // With no handler, the browser is allowed to close on invalid text.
    bool canCloseDialog = true;
    if (OnValidateFailed)
        OnValidateFailed(*this, text, canCloseDialog);
    return canCloseDialog;
}

bool TVxBrowseForFolderDialog::Filtering() const
{
    return OnShouldShow || OnGetEnumFlags;
}

TVxBrowsableObjectClasses TVxBrowseForFolderDialog::EnumClasses(const QString &folder,
                                                                TVxBrowsableObjectClasses classes)
{
    uint32_t flags = FlagsFromObjectClasses(classes);
    // The result is ignored on purpose: after a failure the flags still hold the classes passed
    // in.
    GetEnumFlags(folder, flags);
    return ObjectClassesFromFlags(flags);
}

void TVxBrowseForFolderDialog::UpdateStatusLine(const QString &text)
{
    if (!FDialogWindow)
        return;
    const auto line = StatusLineText(FUsedOptions, FStatusText, text,
                                     QFontMetrics(FDialogWindow->font()),
                                     FDialogWindow->StatusWidth());
    // No line means the status text already shown stays.
    if (line)
        SetStatusText(*line);
}

} // namespace tolvane
