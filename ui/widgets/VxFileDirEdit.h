#pragma once
// The file-name and folder edit boxes: edits whose button asks for a file through the file
// dialog or for a folder through the folder browser. Both take files dropped from the file
// manager, complete typed paths from the file system, can show a localized name while
// unfocused, and let handlers change or stop the dialog's run before and after it. They tell
// when a name is complete (nameEntered), so that a form checks a path once, not per keystroke.
#include "ui/widgets/UOpenDialog.h"
#include "ui/widgets/VxBrowseFolder.h"
#include "ui/widgets/VxToolEdit.h"
#include "ui/widgets/data/VxFileDirEditRules.h"

#include <memory>

namespace tolvane {

class TVxFileDirEdit : public TVxCustomComboEdit
{
    Q_OBJECT

public:
    explicit TVxFileDirEdit(QWidget *parent = nullptr);
    ~TVxFileDirEdit() override;

    // Files dropped from the file manager are taken.
    bool AcceptFiles() const { return FAcceptFiles; }
    void SetAcceptFiles(bool value) { FAcceptFiles = value; }
    TVxAutoCompleteFileOptions AutoCompleteFileOptions() const { return FAutoCompleteFileOptions; }
    void SetAutoCompleteFileOptions(TVxAutoCompleteFileOptions value);
    // While unfocused the edit shows the localized name; the real one is kept aside.
    bool DisplayLocalizedName() const { return FDisplayLocalizedName; }
    void SetDisplayLocalizedName(bool value);

    virtual QString LongName() const = 0;
    virtual QString ShortName() const = 0;
    virtual QString LocalizedName() const = 0;
    // Takes one dropped name.
    virtual void AcceptDroppedName(const QString &name) = 0;
    virtual void ForgetSelectedFiles() {}

    // Takes the names of a drop, in order: the first only unless several are taken.
    void DropFiles(const QStringList &names);
    // The user typed into the name since it was last entered, or its form found it wanting:
    // Return or leaving the edit enters it (again).
    bool NameUnchecked() const { return FNameUnchecked; }
    void SetNameUnchecked() { FNameUnchecked = true; }

signals:
    void OnDropFiles();
    // The name is complete: typing ended with Return or by leaving the edit, a dialog or a
    // drop gave the name, or a paste made it name an existing entry.
    void nameEntered();
    // Around the dialog: handlers may change the name and stop the run (before) or the taking
    // of the name (after).
    void OnBeforeDialog(QString &name, bool &action);
    void OnAfterDialog(QString &name, bool &action);

protected:
    virtual void FireBeforeDialog(QString &name, bool &action);
    virtual void FireAfterDialog(QString &name, bool &action);
    // The localized name is shown instead of the real one.
    bool ShowsLocalizedName() const { return FDisplayLocalizedName && !Focused(); }
    // The real name: the text, or the one kept aside while the localized name is shown.
    QString PhysicalName() const { return ShowsLocalizedName() ? FPhysicalName : text(); }
    // Shows the text as the edit's; the real name kept aside is the physical one given.
    void ShowText(const QString &shown, const QString &physical);
    // The edit takes the focus when it can (after a dialog).
    void TakeFocus();

    void FireChange() override;
    // The name names an existing file (or folder, for a folder edit).
    virtual bool NamesExistingEntry() const = 0;
    void EnterName();
    void StartAutoComplete() override;
    // The completer offers the entries of the typed folder.
    void ApplyAutoCompleteOptions() override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Return enters the name, then goes on to the form (its default button).
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // Several dropped files are taken.
    bool FMultipleDirs = false;

private:
    // The local files a drag carries; empty when the edit does not take it.
    QStringList DroppedFiles(const QMimeData *mime) const;
    void RefreshCompletions();
    // A typed change; a paste inserts more than one character at once.
    void NameEdited();

    bool FAcceptFiles = true;
    bool FNameUnchecked = false;
    QString FTextBefore; // the text before the latest change
    QString FTextNow;
    TVxAutoCompleteFileOptions FAutoCompleteFileOptions = AutoCompleteFileOptionBit(acfFileSystem);
    bool FDisplayLocalizedName = false;
    QString FPhysicalName;
    QString FListedFolder;
    // The completer is completing: the text it puts in is no new typing.
    bool FCompleting = false;
};

class TVxFilenameEdit : public TVxFileDirEdit
{
    Q_OBJECT

public:
    explicit TVxFilenameEdit(QWidget *parent = nullptr);
    ~TVxFilenameEdit() override;

    TOpenDialog &Dialog() const { return *FDialog; }
    TFileDialogKind DialogKind() const { return FDialogKind; }
    // A new dialog of the kind, keeping the settings of the old one.
    void SetDialogKind(TFileDialogKind value);
    // Names with blanks are shown quoted, and a quoted text is read as a command line.
    bool AddQuotes() const { return FAddQuotes; }
    void SetAddQuotes(bool value) { FAddQuotes = value; }

    // The name the text holds (see ResolveFileName). Setting it raises EComboEditError
    // "Invalid file name - %s" for a name that fails the file-name test; empty clears.
    QString FileName() const;
    void SetFileName(const QString &value);

    const QString &DefaultExt() const { return FDialog->DefaultExt; }
    void SetDefaultExt(const QString &value) { FDialog->DefaultExt = value; }
    const QString &DialogTitle() const { return FDialog->Title; }
    void SetDialogTitle(const QString &value) { FDialog->Title = value; }
    TFileEditStyle FileEditStyle() const { return FDialog->FileEditStyle; }
    void SetFileEditStyle(TFileEditStyle value) { FDialog->FileEditStyle = value; }
    const QString &Filter() const { return FDialog->Filter; }
    void SetFilter(const QString &value) { FDialog->Filter = value; }
    int FilterIndex() const { return FDialog->FilterIndex; }
    void SetFilterIndex(int value) { FDialog->FilterIndex = value; }
    const QStringList &HistoryList() const { return FDialog->HistoryList; }
    void SetHistoryList(const QStringList &value) { FDialog->HistoryList = value; }
    const QString &InitialDir() const { return FDialog->InitialDir; }
    void SetInitialDir(const QString &value) { FDialog->InitialDir = value; }
    TOpenOptions DialogOptions() const { return FDialog->Options; }
    void SetDialogOptions(TOpenOptions value);
    const QStringList &DialogFiles() const { return FDialog->Files; }

    QString LongName() const override;
    QString ShortName() const override;
    QString LocalizedName() const override;
    void AcceptDroppedName(const QString &name) override;
    void ForgetSelectedFiles() override;
    void OpenPopup(bool disableEdit) override;

protected:
    int DefaultImageIndex() const override;
    bool NamesExistingEntry() const override;

private:
    std::unique_ptr<TOpenDialog> FDialog;
    TFileDialogKind FDialogKind = dkOpen;
    bool FAddQuotes = true;
};

class TVxDirectoryEdit : public TVxFileDirEdit
{
    Q_OBJECT

public:
    explicit TVxDirectoryEdit(QWidget *parent = nullptr);

    // The folder the text holds (the real one while a localized name is shown). Not checked.
    QString Directory() const { return PhysicalName(); }
    void SetDirectory(const QString &value);

    TSelectDirOpts DialogOptions() const { return FOptions; }
    void SetDialogOptions(TSelectDirOpts value) { FOptions = value; }
    const QString &InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString &value) { FInitialDir = value; }
    // The folder browser's status text.
    const QString &DialogText() const { return FDialogText; }
    void SetDialogText(const QString &value) { FDialogText = value; }
    TDirDialogKind DialogKind() const { return FDialogKind; }
    void SetDialogKind(TDirDialogKind value) { FDialogKind = value; }
    TOptionsDir DialogOptionsWin32() const { return FOptionsWin32; }
    void SetDialogOptionsWin32(TOptionsDir value) { FOptionsWin32 = value; }
    // The text holds several folders separated by ";".
    bool MultipleDirs() const { return FMultipleDirsText; }
    void SetMultipleDirs(bool value) { FMultipleDirsText = value; }

    QString LongName() const override;
    QString ShortName() const override;
    QString LocalizedName() const override;
    void AcceptDroppedName(const QString &name) override;
    void OpenPopup(bool disableEdit) override;

protected:
    int DefaultImageIndex() const override;
    bool NamesExistingEntry() const override;

private:
    QString ConvertedDirectory(QString (*convert)(const QString &)) const;

    TSelectDirOpts FOptions = SelectDirOptBit(sdAllowCreate);
    QString FInitialDir;
    QString FDialogText;
    TDirDialogKind FDialogKind = dkWin32;
    TOptionsDir FOptionsWin32 = DefaultBrowseOptions;
    bool FMultipleDirsText = false;
};

} // namespace tolvane
