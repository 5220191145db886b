/*
 * Puts the start-task controller behind a dialog of links, pictures, arrow buttons and
 * recent-session menus. The constructor sets up the look and the connections, then FormCreate
 * loads the controller's data into the widgets. Clicks on links, buttons and menu items run the
 * matching controller method inside Guarded, and a picture's click is passed to its link by the
 * event filter. The controller's OnClose comes back as the dialog's close().
 */
#include "ui/workbench/shell/UStartTaskDlg.h"

#include "platform/UGuard.h"
#include "ui/base/UPrompter.h"
#include "ui/base/UFonts.h"
#include "ui/base/data/UColors.h"
#include "ui/workbench/shell/UDesignProperties.h"
#include "ui/workbench/shell/UIconPixmap.h"
#include "ui/workbench/shell/ULinkLook.h"
#include "ui_UStartTaskDlg.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>

namespace tolvane {

TStartTaskDlg::TStartTaskDlg(IStartTaskHost &host, QWidget *parent)
    : QDialog(parent),
      FUi(std::make_unique<Ui::TStartTaskDlg>()),
      FController(host),
      FFileSessions(new QMenu(this)),
      FFolderSessions(new QMenu(this))
{
    // Creates the widgets behind FUi, so it has to come before every use of them below.
    FUi->setupUi(this);
    FFileSessions->setObjectName(QStringLiteral("pmFileSessions"));
    FFolderSessions->setObjectName(QStringLiteral("pmFolderSessions"));
    ApplyDesignProperties(*this);
    // The cream ground of the dialog, where the palette is a light one: on a dark palette the
    // texts would vanish on it.
    if (palette().color(QPalette::Window).lightness() > 128) {
        QPalette cream = palette();
        cream.setColor(QPalette::Window, ToQColor(clCream, cream));
        setPalette(cream);
        setAutoFillBackground(true);
    }
    for (QLabel *header : {FUi->lbl1, FUi->lbl3}) {
        // Changes a copy of the label's own font, so its family and size stay as they are.
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
    }
    for (TSmAALabel *link : {FUi->alblWizardImportFile, FUi->alblWizardImportFolder,
                                 FUi->alblOpenFileSession, FUi->alblOpenFolderSession})
        ShowAsLink(*link, FontFromHeight(QStringLiteral("Tahoma"), 0));
    // The menus are still empty here; FormCreate fills these same objects at the end of the
    // constructor.
    FUi->btnFileSessions->SetDropDown(FFileSessions);
    FUi->btnFolderSessions->SetDropDown(FFolderSessions);
    ShowPictures();
    ConnectLinks();
    FController.OnClose = [this] { close(); };
    FormCreate();
}

TStartTaskDlg::~TStartTaskDlg() = default;

void TStartTaskDlg::Execute(IStartTaskHost &host, QWidget *parent)
{
    // The dialog lives on the stack, so it is destroyed as soon as the modal showing returns.
    TStartTaskDlg dialog(host, parent);
    Prompter().ShowModal(dialog);
}

void TStartTaskDlg::FormCreate()
{
    FController.FormCreate();
    setWindowTitle(FController.Caption());
    FillMenu(*FFileSessions, FController.FileSessions(), &TStartTaskController::FileSessionClick);
    FillMenu(*FFolderSessions, FController.FolderSessions(),
             &TStartTaskController::FolderSessionClick);
    FUi->chkNotShow->setChecked(FController.NotShow());
}

void TStartTaskDlg::FillMenu(QMenu &menu, const QStringList &files,
                             void (TStartTaskController::*handler)(const QString &))
{
    // Also deletes the old items that belong to the menu, and their connections with them.
    menu.clear();
    for (const QString &file : files) {
        // A file name's "&" is no hotkey.
        QAction *item = menu.addAction(QString(file).replace(u'&', QStringLiteral("&&")));
        // Keeps the plain name beside the escaped text: "a&b" is shown through "a&&b", but the
        // data and the handler get "a&b".
        item->setData(file);
        // The handler and the file name are captured by value, since the click comes long after
        // this loop has ended.
        connect(item, &QAction::triggered, this,
                [this, handler, file] { Guarded([&] { (FController.*handler)(file); }); });
    }
}

void TStartTaskDlg::ConnectLinks()
{
    // Sender and signal are generic because labels, arrow buttons and the push button are
    // different classes; the controller methods share one signature without parameters.
    const auto link = [this](auto *sender, auto signal, void (TStartTaskController::*handler)()) {
        connect(sender, signal, this, [this, handler] { Guarded([&] { (FController.*handler)(); }); });
    };
    link(FUi->alblWizardImportFile, &TSmAALabel::OnClick,
         &TStartTaskController::alblWizardImportFileClick);
    link(FUi->alblWizardImportFolder, &TSmAALabel::OnClick,
         &TStartTaskController::alblWizardImportFolderClick);
    link(FUi->alblOpenFileSession, &TSmAALabel::OnClick,
         &TStartTaskController::alblOpenFileSessionClick);
    link(FUi->alblOpenFolderSession, &TSmAALabel::OnClick,
         &TStartTaskController::alblOpenFolderSessionClick);
    // The arrow button's own click does the same as the link for opening a session; the recent
    // files come from its drop-down menu.
    link(FUi->btnFileSessions, &TVxArrowButton::OnClick,
         &TStartTaskController::alblOpenFileSessionClick);
    link(FUi->btnFolderSessions, &TVxArrowButton::OnClick,
         &TStartTaskController::alblOpenFolderSessionClick);
    link(FUi->btnClose, &QPushButton::clicked, &TStartTaskController::btnCloseClick);
    // Uses clicked, which setChecked does not emit, so showing the stored state in FormCreate does
    // not save the setting again.
    connect(FUi->chkNotShow, &QCheckBox::clicked, this,
            [this](bool checked) { Guarded([&] { FController.chkNotShowClick(checked); }); });
}

void TStartTaskDlg::ShowPictures()
{
    // Our own pictures: the desktop theme's icons, the style's where the theme has none.
    const struct
    {
        QLabel *Picture;
        const char *ThemeName;
        QStyle::StandardPixmap Fallback;
    } pictures[] = {
        {FUi->Image2, "document-new", QStyle::SP_FileIcon},
        {FUi->Image3, "folder-new", QStyle::SP_DirIcon},
        {FUi->Image1, "document-open", QStyle::SP_DialogOpenButton},
        {FUi->Image6, "folder-open", QStyle::SP_DirOpenIcon},
    };
    // Scales the pictures with the dialog's font: a text height of 16 gives pictures of 32.
    const int size = fontMetrics().height() * 2;
    for (const auto &p : pictures) {
        // The style's icon is used only where the theme lacks the named one.
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(p.ThemeName),
                                            style()->standardIcon(p.Fallback));
        p.Picture->setPixmap(IconPixmap(icon, size, devicePixelRatioF()));
        p.Picture->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so the dialog watches the picture's mouse events in
        // eventFilter.
        p.Picture->installEventFilter(this);
    }
}

// Acts when the left button is released over one of the four pictures; other events go on to
// QDialog.
bool TStartTaskDlg::eventFilter(QObject *watched, QEvent *event)
{
    // A picture does what its link does.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The same pictures as in ShowPictures, each beside its link; a picture added there needs
        // a pair here to react to a click.
        const std::pair<QObject *, TSmAALabel *> pairs[] = {
            {FUi->Image2, FUi->alblWizardImportFile},
            {FUi->Image3, FUi->alblWizardImportFolder},
            {FUi->Image1, FUi->alblOpenFileSession},
            {FUi->Image6, FUi->alblOpenFolderSession},
        };
        for (const auto &[picture, link] : pairs) {
            if (picture == watched) {
                // Going through the link keeps its connection in ConnectLinks the single place
                // that chooses the controller method.
                link->Click();
                // Marks the release as handled, so the label does not get it as well.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tolvane
