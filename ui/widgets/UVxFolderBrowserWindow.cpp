/*
 * Lets the user pick a folder, or a file when the options include files, from a tree that reads
 * the disk as it is opened. Populate lists a folder on first need, whether the user expands it,
 * SetSelection walks through it or a new folder is made in it, and lets the site filter the
 * result. A change of the current item flows through SelectionChanged to the edit box and the
 * site. OK goes through TryAccept, which settles FChosen, and Answer hands that out after the run.
 * Start is to be called after construction, once the site can take calls.
 */
#include "ui/widgets/UVxFolderBrowserWindow.h"

#include "platform/UFolders.h"
#include "platform/UGuard.h"
#include "platform/UPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tolvane {

namespace {

// Each item carries its full path, since the shown text is a display name, and a flag telling that
// its children need no more reading.
constexpr int PathRole = Qt::UserRole;
constexpr int PopulatedRole = Qt::UserRole + 1;

QString ItemPath(const QTreeWidgetItem *item)
{
    return item ? item->data(0, PathRole).toString() : QString();
}

} // namespace

TVxFolderBrowserWindow::TVxFolderBrowserWindow(const TVxFolderBrowserSetup &setup,
                                               IVxFolderBrowserSite &site, QWidget *owner)
    : QDialog(owner), FSetup(setup), FSite(site)
{
    setWindowTitle(QStringLiteral("Browse for Folder"));
    setAccessibleName(QStringLiteral("Browse for Folder"));
    // The shell's browser disables every other window of the program while it runs.
    setWindowModality(Qt::ApplicationModal);
    BuildControls();
    // The tree must exist before the root is added. Listing the root may already consult a
    // filtering site, so such calls come before BrowserInitialized.
    QTreeWidgetItem *root = AddItem(nullptr, FSetup.RootPath);
    Populate(root);
    // Expanding fires itemExpanded and so Populate once more, which returns at once because of the
    // flag.
    root->setExpanded(true);
}

void TVxFolderBrowserWindow::BuildControls()
{
    const bool newStyle = HasOption(FSetup.Options, odNewDialogStyle);
    auto *layout = new QVBoxLayout(this);
    // Carriage returns in the title become line feeds, the line break a label draws.
    FTitleLabel = new QLabel(QString(FSetup.Title).replace(u'\r', u'\n'), this);
    FTitleLabel->setObjectName(QStringLiteral("lblTitle"));
    FTitleLabel->setWordWrap(true);
    FTitleLabel->setVisible(!FSetup.Title.isEmpty());
    layout->addWidget(FTitleLabel);

    // Only the old style has a status line; the new one shows the status text in the title.
    FStatusLabel = new QLabel(this);
    FStatusLabel->setObjectName(QStringLiteral("lblStatus"));
    FStatusLabel->setAccessibleName(QStringLiteral("Status"));
    // The label is hidden, not left out, so SetStatusText, StatusText and StatusWidth have one to
    // work on in either style.
    FStatusLabel->setVisible(HasOption(FSetup.Options, odStatusAvailable) && !newStyle);
    layout->addWidget(FStatusLabel);

    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("tvFolders"));
    FTree->setAccessibleName(QStringLiteral("Folders"));
    FTree->setHeaderHidden(true);
    FTree->setUniformRowHeights(true);
    const QFontMetrics metrics(font());
    // Room for about 40 average characters by 14 text lines, so the minimum follows the font.
    FTree->setMinimumSize(metrics.averageCharWidth() * 40, metrics.height() * 14);
    layout->addWidget(FTree, 1);
    connect(FTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { Guarded([&] { Populate(item); }); });
    connect(FTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { Guarded([&] { SelectionChanged(item); }); });

    // Without this option FEdit stays null, which SelectionChanged and TryAccept test for.
    if (HasOption(FSetup.Options, odEditBox)) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(QStringLiteral("F&older:"), this);
        FEdit = new QLineEdit(this);
        FEdit->setObjectName(QStringLiteral("edtFolder"));
        label->setBuddy(FEdit);
        FEdit->setAccessibleName(QStringLiteral("Folder"));
        row->addWidget(label);
        row->addWidget(FEdit, 1);
        layout->addLayout(row);
    }

    auto *buttons = new QHBoxLayout;
    if (FSetup.HelpButton) {
        auto *help = new QPushButton(QStringLiteral("&Help"), this);
        help->setObjectName(QStringLiteral("btnHelp"));
        connect(help, &QPushButton::clicked, this, &TVxFolderBrowserWindow::helpRequested);
        buttons->addWidget(help);
    }
    if (newStyle && !HasOption(FSetup.Options, odNoNewButtonFolder)) {
        auto *make = new QPushButton(QStringLiteral("&Make New Folder"), this);
        make->setObjectName(QStringLiteral("btnNewFolder"));
        // In a dialog, an auto-default button takes over the Enter key when it gets the focus;
        // switching that off keeps Enter from making folders by way of this button.
        make->setAutoDefault(false);
        connect(make, &QPushButton::clicked, this, [this] { Guarded([&] { MakeNewFolder(); }); });
        buttons->addWidget(make);
    }
    buttons->addStretch(1);
    FOkButton = new QPushButton(QStringLiteral("OK"), this);
    FOkButton->setObjectName(QStringLiteral("btnOK"));
    FOkButton->setDefault(true);
    // The button is not wired to accept() directly, because a typed name may have to keep the
    // window open.
    connect(FOkButton, &QPushButton::clicked, this, [this] { Guarded([&] { TryAccept(); }); });
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(FOkButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The old style is a fixed dialog; the new one can be resized.
    setSizeGripEnabled(newStyle);
    if (!newStyle)
        layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TVxFolderBrowserWindow::IncludeFiles() const
{
    return HasOption(FSetup.Options, odIncludeFiles);
}

QTreeWidgetItem *TVxFolderBrowserWindow::AddItem(QTreeWidgetItem *parent, const QString &path)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTree);
    const bool folder = QFileInfo(path).isDir();
    item->setText(0, BrowseDisplayName(path));
    item->setData(0, PathRole, path);
    item->setIcon(0, style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    item->setChildIndicatorPolicy(folder ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicator);
    // A file is marked as populated from the start, so Populate never tries to list it. A folder
    // gets its expand arrow before anyone knows whether it has children.
    item->setData(0, PopulatedRole, !folder);
    return item;
}

void TVxFolderBrowserWindow::Populate(QTreeWidgetItem *item)
{
    if (item->data(0, PopulatedRole).toBool())
        return;
    // Set before the listing starts, so a nested call finds the work done. A folder is read once;
    // entries that appear on disk later are not picked up.
    item->setData(0, PopulatedRole, true);
    const QString folder = ItemPath(item);
    TVxBrowsableObjectClasses classes = ObjectClassBit(ocFolders);
    if (IncludeFiles())
        classes |= ObjectClassBit(ocNonFolders);
    const bool filtering = FSite.Filtering();
    // The site receives the default classes and its answer replaces them: it can add hidden
    // entries, which the default leaves out, or drop folders.
    if (filtering)
        classes = FSite.EnumClasses(folder, classes);
    // Only the folder, non-folder and hidden classes mean something to a file-system listing.
    QDir::Filters filters = QDir::NoDotAndDotDot;
    if (classes & ObjectClassBit(ocFolders))
        filters |= QDir::Dirs;
    if (classes & ObjectClassBit(ocNonFolders))
        filters |= QDir::Files;
    if (classes & ObjectClassBit(ocIncludeHidden))
        filters |= QDir::Hidden;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        filters, QDir::Name | QDir::DirsFirst | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        // Cleaned absolute paths are stored because ChildWithPath compares them as plain strings.
        const QString path = QDir::cleanPath(entry.absoluteFilePath());
        if (!filtering || FSite.ShowsItem(path))
            AddItem(item, path);
    }
    // The arrow was shown on trust; a folder that turned out empty, or entirely filtered, loses
    // it.
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

QTreeWidgetItem *TVxFolderBrowserWindow::ChildWithPath(QTreeWidgetItem *item, const QString &path)
{
    // Reads the folder first, so the search also works below items the user has not expanded.
    Populate(item);
    for (int i = 0; i < item->childCount(); ++i) {
        if (ItemPath(item->child(i)) == path)
            return item->child(i);
    }
    return nullptr;
}

void TVxFolderBrowserWindow::Start()
{
    // The site goes first so that it can choose a selection; the root becomes current only if
    // there is still none. Setting it reports the root to the site through SelectionChanged.
    FSite.BrowserInitialized();
    if (!FTree->currentItem())
        FTree->setCurrentItem(FTree->topLevelItem(0));
}

bool TVxFolderBrowserWindow::SetSelection(const QString &path)
{
    const QString target = SelectablePath(FSetup.RootPath, path, IncludeFiles());
    if (target.isEmpty())
        return false;
    QTreeWidgetItem *item = FTree->topLevelItem(0);
    // Cuts the root and its slash off the target: with root /srv, /srv/a/b gives a/b and the walk
    // visits /srv/a, then /srv/a/b. Root / is its own slash, so one character goes and the walk
    // starts from an empty string, avoiding //srv. A target equal to the root leaves no parts and
    // selects the root item.
    const QString below = FSetup.RootPath == u"/" ? target.mid(1)
                                                  : target.mid(FSetup.RootPath.size() + 1);
    QString walked = FSetup.RootPath == u"/" ? QString() : FSetup.RootPath;
    for (const QString &part : below.split(u'/', Qt::SkipEmptyParts)) {
        walked += u'/' + part;
        item = ChildWithPath(item, walked);
        if (!item)
            return false; // hidden or filtered out of the listing
    }
    // Only the ancestors are expanded; the selected folder itself keeps its state.
    for (QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    FTree->setCurrentItem(item);
    FTree->scrollToItem(item);
    return true;
}

void TVxFolderBrowserWindow::SetStatusText(const QString &text)
{
    FStatusLabel->setText(text);
}

QString TVxFolderBrowserWindow::StatusText() const
{
    return FStatusLabel->text();
}

int TVxFolderBrowserWindow::StatusWidth() const
{
    return StatusLineWidth(0, width(), FStatusLabel->x());
}

void TVxFolderBrowserWindow::SetOKEnabled(bool enabled)
{
    FOkButton->setEnabled(enabled);
}

QString TVxFolderBrowserWindow::SelectedPath() const
{
    return ItemPath(FTree->currentItem());
}

QString TVxFolderBrowserWindow::Answer(int modalResult) const
{
    if (modalResult != mrOk)
        return {};
    // Filled by TryAccept, and possibly a typed path that differs from the tree's selection, so it
    // takes precedence.
    if (!FChosen.isEmpty())
        return FChosen;
    // A run answered without pressing OK (a scripted one) chooses what OK would have.
    return FOkButton->isEnabled() ? SelectedPath() : QString();
}

void TVxFolderBrowserWindow::SelectionChanged(QTreeWidgetItem *item)
{
    // The tree reports a null item when nothing is current any more; the edit box then keeps its
    // text and the site is not called.
    if (!item)
        return;
    // The item's text is the display name, the same string TryAccept compares with to tell an
    // untouched box from a typed name.
    if (FEdit)
        FEdit->setText(item->text(0));
    FSite.BrowserSelChanged(ItemPath(item));
}

void TVxFolderBrowserWindow::TryAccept()
{
    if (!FOkButton->isEnabled())
        return;
    const QString selected = SelectedPath();
    const QString typed = FEdit ? FEdit->text().trimmed() : QString();
    if (typed.isEmpty() || typed == BrowseDisplayName(selected)) {
        FChosen = selected;
        accept();
        return;
    }
    // A typed name is a path, or a name in the selected folder.
    const QString named = QFileInfo(typed).isAbsolute() ? typed : selected + u'/' + typed;
    // A typed name passes the same check as SetSelection, against the root and the kind of entry
    // allowed. With /srv selected, typing a tests /srv/a, while typing /opt tests /opt itself.
    const QString path = SelectablePath(FSetup.RootPath, named, IncludeFiles());
    if (!path.isEmpty()) {
        FChosen = path;
        accept();
    } else if (!HasOption(FSetup.Options, odValidate)) {
        FChosen = selected; // without validation a name that is no folder is ignored
        accept();
    } else if (FSite.BrowserValidateFailed(typed)) {
        // The site answered true, so the window closes with no choice; on false it stays open and
        // the user can correct the name.
        FChosen.clear();
        reject();
    }
}

void TVxFolderBrowserWindow::MakeNewFolder()
{
    QTreeWidgetItem *parent = FTree->currentItem();
    if (!parent || !QFileInfo(ItemPath(parent)).isDir())
        return;
    // The root gives an empty base, so the new path reads /New Folder and not //New Folder.
    const QString base = ItemPath(parent) == u"/" ? QString() : ItemPath(parent);
    QString path = base + QStringLiteral("/New Folder");
    // Numbering starts at 2: if New Folder and New Folder (2) exist, the result is New Folder (3).
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral("/New Folder (%1)").arg(n);
    ForceFolders(path);
    // The folder is made before this, so a parent read now for the first time lists it. A parent
    // read earlier is not read again, and the item is then added by hand at the end of its
    // children.
    Populate(parent);
    QTreeWidgetItem *item = ChildWithPath(parent, path);
    if (!item)
        item = AddItem(parent, path);
    parent->setExpanded(true);
    FTree->setCurrentItem(item);
}

void TVxFolderBrowserWindow::PositionWindow()
{
    QScreen *screen = QApplication::primaryScreen();
    if (!screen)
        return;
    // The frame measures of the window manager stand in for the dialog frame and caption.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // Left border, bottom border and caption height, taken as differences: a frame at 100,100
    // around contents at 104,128 gives 4 for the left and 28 for the top.
    const TDialogFrameMetrics metrics{inner.x() - frame.x(), frame.bottom() - inner.bottom(),
                                      inner.y() - frame.y()};
    // The owner's whole top-level window counts, not just the parent widget; without a parent the
    // rectangle is empty.
    const QRect owner = parentWidget() ? parentWidget()->window()->geometry() : QRect();
    if (const auto at = FolderWindowPosition(FSetup.Position, size(), screen->availableGeometry(),
                                             owner, metrics))
        move(*at);
}

void TVxFolderBrowserWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Placed on the first show only, so a window shown again stays where the user moved it. The
    // base handler runs first because QDialog may position the window itself there.
    if (!FPositioned) {
        FPositioned = true;
        PositionWindow();
    }
}

} // namespace tolvane
