#include "ui/widgets/VxFileDirEdit.h"

#include "ui/widgets/UVxThemedDrawing.h"
#include "ui/widgets/data/USuFileUtils.h"
#include "ui/widgets/data/UVxSupportUtils.h"
#include "platform/UScopeGuard.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDropEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QUrl>

#include <algorithm>

namespace tolvane {

namespace {

constexpr TColor MaskColor = 0x00FF00FF;

// The default glyphs, 14 x 12 on the mask colour: a page with a folded corner for files, a
// folder for folders; the themed variants are coloured, the plain ones grey.
QImage DefaultGlyph(bool folder, bool themed)
{
    QImage image(14, 12, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    const QColor outline = themed ? QColor(0x40, 0x50, 0x70) : QColor(Qt::black);
    painter.setPen(outline);
    if (folder) {
        painter.setBrush(themed ? QColor(0xF0, 0xC8, 0x50) : QColor(0xC0, 0xC0, 0x80));
        painter.drawRect(1, 3, 11, 7);
        painter.drawRect(1, 1, 4, 2);
    } else {
        painter.setBrush(themed ? QColor(0xF4, 0xF8, 0xFF) : QColor(Qt::white));
        painter.drawPolygon(QPolygon({QPoint(3, 0), QPoint(8, 0), QPoint(11, 3), QPoint(11, 11),
                                      QPoint(3, 11)}));
        painter.drawLine(8, 0, 8, 3);
        painter.drawLine(8, 3, 11, 3);
    }
    return image;
}

// The slot of a default glyph in the shared image list, added on first use.
int DefaultGlyphIndex(const QWidget &edit, bool folder, TCustomImageList *images)
{
    static int glyphSlots[2][2] = {{-1, -1}, {-1, -1}};
    const bool themed = IsThemedStyle(*edit.style());
    int &slot = glyphSlots[folder][themed];
    if (slot < 0)
        slot = images->AddMasked(DefaultGlyph(folder, themed), MaskColor);
    return slot;
}

// How many characters an edit put in between what it kept of the text before it (a key puts
// one; a paste may replace a selection of any length).
qsizetype InsertedLength(const QString &before, const QString &after)
{
    const qsizetype kept = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < kept && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < kept - prefix
           && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;
    return after.size() - prefix - suffix;
}

} // namespace

// ---- TVxFileDirEdit ----

TVxFileDirEdit::TVxFileDirEdit(QWidget *parent) : TVxCustomComboEdit(parent)
{
    SetAlwaysEnableButton(true);
    SetAlwaysShowPopup(true);
    SetAutoCompleteOptions(AutoCompleteOptionBit(acoAutoSuggest));
    setAcceptDrops(true);
    // The keyboard reaches Browse through the edit's click key (Alt+Down).
    Button()->setObjectName(QStringLiteral("btnBrowse"));
    SetButtonName(tr("Browse"));
    // A pasted name cut at its line break changes the text again while its first change is
    // signalled; both are one change here.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (text() == FTextNow)
            return;
        FTextBefore = FTextNow;
        FTextNow = text();
    });
    connect(this, &QLineEdit::textEdited, this, [this] { NameEdited(); });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (FNameUnchecked)
            EnterName();
    });
}

TVxFileDirEdit::~TVxFileDirEdit()
{
    // The completer goes while the edit is whole, and quietly: its list may be the active
    // window, and when that window goes the focus leaves the edit, which would enter the name
    // for a form that is going too.
    const QSignalBlocker quiet(this);
    StopAutoComplete();
}

void TVxFileDirEdit::SetAutoCompleteFileOptions(TVxAutoCompleteFileOptions value)
{
    FAutoCompleteFileOptions = value;
    ApplyAutoCompleteOptions();
}

void TVxFileDirEdit::SetDisplayLocalizedName(bool value)
{
    if (value == FDisplayLocalizedName)
        return;
    if (Focused()) {
        FDisplayLocalizedName = value;
        return;
    }
    const QString physical = PhysicalName();
    FDisplayLocalizedName = value;
    if (value)
        ShowText(LocalizedName(), physical);
    else
        ShowText(physical, physical);
}

void TVxFileDirEdit::ShowText(const QString &shown, const QString &physical)
{
    setText(shown);
    FPhysicalName = physical;
}

void TVxFileDirEdit::TakeFocus()
{
    if (isVisible() && isEnabled())
        setFocus(Qt::OtherFocusReason);
}

void TVxFileDirEdit::FireBeforeDialog(QString &name, bool &action)
{
    emit OnBeforeDialog(name, action);
}

void TVxFileDirEdit::FireAfterDialog(QString &name, bool &action)
{
    emit OnAfterDialog(name, action);
}

void TVxFileDirEdit::FireChange()
{
    // A pasted name followed by a line break keeps only the name; the cut is a change of its
    // own.
    const qsizetype cut = LineBreakCut(text());
    if (cut >= 0) {
        setText(text().left(cut));
        return;
    }
    FPhysicalName = text();
    RefreshCompletions();
    TVxCustomComboEdit::FireChange();
}

void TVxFileDirEdit::DropFiles(const QStringList &names)
{
    if (names.isEmpty())
        return;
    ForgetSelectedFiles();
    for (const QString &name : names) {
        AcceptDroppedName(name);
        if (!FMultipleDirs)
            break;
    }
    emit OnDropFiles();
    EnterName();
}

void TVxFileDirEdit::EnterName()
{
    FNameUnchecked = false;
    // The name is complete: the list of completions has nothing more to offer. (An inline
    // completion has no list.)
    if (QAbstractItemView *list = AutoCompleteIntf() ? AutoCompleteIntf()->popup() : nullptr)
        list->hide();
    emit nameEntered();
}

void TVxFileDirEdit::NameEdited()
{
    FNameUnchecked = true;
    // The edit may be signalled before or after its change: the text before it is the one kept
    // last, unless the change was taken already.
    const QString &before = text() == FTextNow ? FTextBefore : FTextNow;
    if (InsertedLength(before, text()) > 1 && NamesExistingEntry())
        EnterName();
}

void TVxFileDirEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter =
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !PopupVisible();
    TVxCustomComboEdit::keyPressEvent(event);
    // The line edit has entered the name (editingFinished) and taken an inline completion; the
    // key goes on to the form, whose default button then sees the entered name.
    if (enter)
        event->ignore();
}

QStringList TVxFileDirEdit::DroppedFiles(const QMimeData *mime) const
{
    QStringList names;
    if (!FAcceptFiles || !mime || !mime->hasUrls())
        return names;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            names.append(url.toLocalFile());
    return names;
}

void TVxFileDirEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (DroppedFiles(event->mimeData()).isEmpty())
        return TVxCustomComboEdit::dragEnterEvent(event);
    event->acceptProposedAction();
}

void TVxFileDirEdit::dragMoveEvent(QDragMoveEvent *event)
{
    if (DroppedFiles(event->mimeData()).isEmpty())
        return TVxCustomComboEdit::dragMoveEvent(event);
    event->acceptProposedAction();
}

void TVxFileDirEdit::dropEvent(QDropEvent *event)
{
    const QStringList names = DroppedFiles(event->mimeData());
    if (names.isEmpty())
        return TVxCustomComboEdit::dropEvent(event);
    event->acceptProposedAction();
    DropFiles(names);
}

void TVxFileDirEdit::focusInEvent(QFocusEvent *event)
{
    if (FDisplayLocalizedName && text() != FPhysicalName)
        setText(FPhysicalName);
    TVxCustomComboEdit::focusInEvent(event);
}

void TVxFileDirEdit::focusOutEvent(QFocusEvent *event)
{
    TVxCustomComboEdit::focusOutEvent(event);
    if (FDisplayLocalizedName && event->reason() != Qt::PopupFocusReason) {
        const QString physical = text();
        ShowText(LocalizedName(), physical);
    }
}

void TVxFileDirEdit::StartAutoComplete()
{
    TVxCustomComboEdit::StartAutoComplete();
    if (QCompleter *completer = AutoCompleteIntf())
        completer->setCaseSensitivity(Qt::CaseSensitive); // as the file system compares names
}

void TVxFileDirEdit::ApplyAutoCompleteOptions()
{
    // The flags first: they decide whether the entries listed next are shown, and how.
    ApplyAutoCompleteFlags();
    FListedFolder.clear();
    RefreshCompletions();
}

void TVxFileDirEdit::RefreshCompletions()
{
    // The entries are listed again only when the typed folder changes. A name the completer
    // appends inline changes the text too: completing again from there would append the next
    // level, and the next (a folder linked into itself never ends).
    QCompleter *autoComplete = AutoCompleteIntf();
    if (!autoComplete || FCompleting)
        return;
    const QString typed = text();
    const QString folder = typed.left(typed.lastIndexOf(u'/') + 1);
    if (folder == FListedFolder && !folder.isEmpty())
        return;
    FListedFolder = folder;
    const bool fileSystem =
        FAutoCompleteFileOptions
        & (AutoCompleteFileOptionBit(acfFileSystem) | AutoCompleteFileOptionBit(acfFileSysDirs));
    const bool foldersOnly = FAutoCompleteFileOptions & AutoCompleteFileOptionBit(acfFileSysDirs);
    SetCompletions(fileSystem ? FileSystemCompletions(typed, foldersOnly) : QStringList());
    // Only a completer that completes in the edit (one that suggests or appends) shows them.
    if (hasFocus() && !typed.isEmpty() && completer() == autoComplete) {
        FCompleting = true;
        const TScopeExit done([this] { FCompleting = false; });
        autoComplete->setCompletionPrefix(typed);
        autoComplete->complete();
    }
}

// ---- TVxFilenameEdit ----

TVxFilenameEdit::TVxFilenameEdit(QWidget *parent)
    : TVxFileDirEdit(parent), FDialog(std::make_unique<TOpenDialog>(this))
{
    FDialog->Title = tr("Browse");
    FDialog->Filter = tr("All files (*.*)|*.*");
    SetImageKind(TVxImageKind::ikDefault);
}

TVxFilenameEdit::~TVxFilenameEdit() = default;

void TVxFilenameEdit::SetDialogKind(TFileDialogKind value)
{
    if (value == FDialogKind)
        return;
    std::unique_ptr<TOpenDialog> dialog;
    switch (value) {
    case dkOpen:
        dialog = std::make_unique<TOpenDialog>(this);
        break;
    case dkSave:
        dialog = std::make_unique<TSaveDialog>(this);
        break;
    case dkOpenPicture:
        dialog = std::make_unique<TOpenPictureDialog>(this);
        break;
    case dkSavePicture:
        dialog = std::make_unique<TSavePictureDialog>(this);
        break;
    }
    dialog->DefaultExt = FDialog->DefaultExt;
    dialog->FileEditStyle = FDialog->FileEditStyle;
    dialog->FileName = FDialog->FileName;
    dialog->Filter = FDialog->Filter;
    dialog->FilterIndex = FDialog->FilterIndex;
    dialog->InitialDir = FDialog->InitialDir;
    dialog->HistoryList = FDialog->HistoryList;
    dialog->Files = FDialog->Files;
    dialog->Options = FDialog->Options;
    dialog->Title = FDialog->Title;
    dialog->HelpContext = FDialog->HelpContext;
    FDialog = std::move(dialog);
    FDialogKind = value;
}

void TVxFilenameEdit::SetDialogOptions(TOpenOptions value)
{
    if (value == FDialog->Options)
        return;
    FDialog->Options = value;
    FMultipleDirs = value & OpenOptionBit(ofAllowMultiSelect);
    if (!FMultipleDirs)
        ForgetSelectedFiles();
}

void TVxFilenameEdit::ForgetSelectedFiles()
{
    FDialog->Files.clear();
}

QString TVxFilenameEdit::FileName() const
{
    return ResolveFileName(PhysicalName(), FAddQuotes);
}

void TVxFilenameEdit::SetFileName(const QString &value)
{
    if (value.isEmpty()) {
        ShowText(QString(), QString());
        ForgetSelectedFiles();
        return;
    }
    if (!IsValidPathName(ResolveFileName(value, FAddQuotes)))
        throw EComboEditError(tr("Invalid file name - %1").arg(value));
    const QString shown = FAddQuotes ? QuoteIfSpaced(value) : value;
    ShowText(ShowsLocalizedName() ? LocalizedDisplayPath(shown) : shown, shown);
    ForgetSelectedFiles();
}

QString TVxFilenameEdit::LongName() const
{
    return ToLongFileName(FileName());
}

QString TVxFilenameEdit::ShortName() const
{
    return ToShortFileName(FileName());
}

QString TVxFilenameEdit::LocalizedName() const
{
    return LocalizedDisplayPath(FileName());
}

void TVxFilenameEdit::AcceptDroppedName(const QString &name)
{
    if (!FMultipleDirs) {
        SetFileName(name);
        return;
    }
    if (FDialog->Files.isEmpty())
        SetFileName(name);
    FDialog->Files.append(name);
}

void TVxFilenameEdit::OpenPopup(bool)
{
    QString name = FileName();
    bool action = true;
    FireBeforeDialog(name, action);
    if (!action)
        return;
    const TFileDialogStart start = FileDialogStart(name);
    if (start.Apply) {
        if (!start.InitialDir.isEmpty())
            FDialog->InitialDir = start.InitialDir;
        FDialog->FileName = start.FileName;
    }
    FDialog->HelpContext = 0;
    action = FDialog->Execute(window());
    if (action)
        name = FDialog->FileName;
    TakeFocus();
    FireAfterDialog(name, action);
    if (!action)
        return;
    const QString shown = FAddQuotes ? QuoteIfSpaced(name) : name;
    ShowText(shown, shown);
    FDialog->InitialDir = FolderPart(FDialog->FileName);
    EnterName();
}

int TVxFilenameEdit::DefaultImageIndex() const
{
    return DefaultGlyphIndex(*this, false, DefaultImages());
}

bool TVxFilenameEdit::NamesExistingEntry() const
{
    return QFileInfo(FileName()).isFile();
}

// ---- TVxDirectoryEdit ----

TVxDirectoryEdit::TVxDirectoryEdit(QWidget *parent) : TVxFileDirEdit(parent)
{
    SetAutoCompleteFileOptions(AutoCompleteFileOptionBit(acfFileSystem)
                               | AutoCompleteFileOptionBit(acfFileSysDirs));
    SetImageKind(TVxImageKind::ikDefault);
}

void TVxDirectoryEdit::SetDirectory(const QString &value)
{
    ShowText(ShowsLocalizedName() ? LocalizedDisplayPath(value) : value, value);
}

QString TVxDirectoryEdit::ConvertedDirectory(QString (*convert)(const QString &)) const
{
    return ConvertFolders(Directory(), FMultipleDirsText, convert);
}

QString TVxDirectoryEdit::LongName() const
{
    return ConvertedDirectory(ToLongPath);
}

QString TVxDirectoryEdit::ShortName() const
{
    return ConvertedDirectory(ToShortPath);
}

QString TVxDirectoryEdit::LocalizedName() const
{
    return ConvertedDirectory(LocalizedDisplayPath);
}

void TVxDirectoryEdit::AcceptDroppedName(const QString &name)
{
    const QString folder = AddFolder(text(), DroppedFolderName(name), FMultipleDirsText);
    ShowText(folder, folder);
}

void TVxDirectoryEdit::OpenPopup(bool)
{
    QString folder = Directory();
    bool action = true;
    FireBeforeDialog(folder, action);
    if (!action)
        return;
    folder = FolderDialogStart(folder, FInitialDir);
    if (FDialogKind == dkVCL) {
        action = SelectDirectory(folder, FOptions, 0, window());
    } else {
        TVxBrowseForFolderDialog dialog(this);
        dialog.SetOptions(FOptionsWin32);
        dialog.SetDirectory(folder);
        dialog.SetStatusTextProperty(FDialogText);
        action = dialog.Execute(window());
        folder = dialog.Directory();
    }
    TakeFocus();
    FireAfterDialog(folder, action);
    if (!action)
        return;
    QString current = text();
    if (hasSelectedText())
        current.remove(selectionStart(), selectedText().size());
    const QString newText = AddFolder(current, folder, FMultipleDirsText);
    ShowText(newText, newText);
    if (FolderExists(folder))
        FInitialDir = folder;
    EnterName();
}

int TVxDirectoryEdit::DefaultImageIndex() const
{
    return DefaultGlyphIndex(*this, true, DefaultImages());
}

bool TVxDirectoryEdit::NamesExistingEntry() const
{
    return QFileInfo(Directory()).isDir();
}

} // namespace tolvane
