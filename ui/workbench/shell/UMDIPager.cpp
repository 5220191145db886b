/*
 * Ties each MDI child window to a tab by keeping the child's pointer in the tab's data, so the
 * pairing survives when other tabs go and positions shift. AddForm makes the pair, and
 * SyncActiveForm carries the strip's selection over to the area. An accepted close comes back
 * through the Closed signal to ChildClosed, which drops the tab and selects a neighbour. The menu
 * commands work on the tab index that TabContextPopup stored last.
 */
#include "ui/workbench/shell/UMDIPager.h"

#include "ui/base/UPrompter.h"
#include "ui/workbench/shell/UMDIPagerRules.h"
#include "ui/workbench/shell/UTabRenameDlg.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabBar>

#include <exception>

namespace tolvane {

void TMDIChild::closeEvent(QCloseEvent *event)
{
    QMdiSubWindow::closeEvent(event);
    // The base class settles first whether the close is accepted; a refused close emits nothing,
    // so the tab stays.
    if (event->isAccepted())
        emit Closed(this);
}

bool TMDIChild::focusNextPrevChild(bool next)
{
    // The first control along the window's focus chain that Tab can reach; the child's own
    // controls form one stretch of that chain.
    QWidget *from = focusWidget() ? focusWidget() : this;
    // The chain is a ring, so the walk ends at the latest when it comes back to its starting
    // widget.
    for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled())
            continue;
        // The next reachable control is still inside this child, so the base class moves the focus
        // as usual.
        if (w == this || isAncestorOf(w))
            break;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QMdiSubWindow::focusNextPrevChild(next);
}

TMDIPager::TMDIPager(QMdiArea &owner, QTabBar &pages)
    : FOwner(owner), FPages(pages), FPopupMenu(new QMenu(&owner)),
      FRenameDlg(std::make_unique<TTabRenameDlg>())
{
    // Without this policy the strip would not emit customContextMenuRequested.
    FPages.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&FPages, &QTabBar::currentChanged, this, &TMDIPager::SyncActiveForm);
    // The current tab's window may be minimised: a click on its tab brings it back too.
    connect(&FPages, &QTabBar::tabBarClicked, this, [this](int index) {
        // A click on another tab changes the current index and syncs through currentChanged; only
        // a click on the current tab needs the direct call.
        if (index == FPages.currentIndex())
            SyncActiveForm();
    });
    connect(&FPages, &QTabBar::customContextMenuRequested, this, &TMDIPager::TabContextPopup);
    FCloseItem = FPopupMenu->addAction(QStringLiteral("Close"), this, &TMDIPager::CloseClick);
    FRenameItem = FPopupMenu->addAction(QStringLiteral("Rename"), this, &TMDIPager::RenameClick);
}

TMDIPager::~TMDIPager() = default;

TMDIChild *TMDIPager::AddForm(const std::function<QWidget *()> &create, const QString &caption)
{
    QWidget *form = nullptr;
    // A std::exception and a null result end alike, in the message below; other exception types
    // pass through to the caller.
    try {
        form = create();
    } catch (const std::exception &) {
        form = nullptr;
    }
    if (!form) {
        Prompter().MessageBox(FormCreateErrorText(), QStringLiteral("System Error"), mtError, mbOK);
        return nullptr;
    }
    auto *child = new TMDIChild;
    child->setWidget(form);
    // The area becomes the child's parent in addSubWindow, and an accepted close deletes the child
    // together with its form.
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setWindowTitle(caption);
    connect(child, &TMDIChild::Closed, this, &TMDIPager::ChildClosed);
    FOwner.addSubWindow(child);
    child->showMaximized();
    const int page = FPages.addTab(CaptionText(caption));
    // Stored as QObject* because ChildOfPage reads that same type back out of the variant.
    FPages.setTabData(page, QVariant::fromValue(static_cast<QObject *>(child)));
    FPages.setCurrentIndex(page);
    // The first tab becomes current inside addTab, before its data is set, so the sync triggered
    // there finds no child. setCurrentIndex then sees no change and emits nothing, which leaves
    // this call to activate the window.
    SyncActiveForm();
    FPages.show();
    return child;
}

void TMDIPager::ActivatePage(int index)
{
    FPages.setCurrentIndex(index);
    // Needed when the index is already current, since setCurrentIndex then emits no signal.
    SyncActiveForm();
}

void TMDIPager::SyncActiveForm()
{
    TMDIChild *child = ChildOfPage(FPages.currentIndex());
    if (!child)
        return;
    // After Window > Minimize All: back as the pager shows every window (Qt's area forgets
    // that a minimised window was maximised).
    if (child->isMinimized())
        child->showMaximized();
    FOwner.setActiveSubWindow(child);
}

void TMDIPager::CloseAll()
{
    // The list is a copy, so windows leaving the area during the loop do not disturb it. A child
    // that refuses to close stays, and the loop goes on.
    const QList<QMdiSubWindow *> children = FOwner.subWindowList();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        (*it)->close();
}

void TMDIPager::MinimizeAll()
{
    // Minimising the active maximised window activates the next one, which the area would
    // maximise while it shows the one before as a normal window again.
    const bool maximizes = !FOwner.testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    FOwner.setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    for (QMdiSubWindow *child : FOwner.subWindowList())
        child->showMinimized();
    FOwner.setOption(QMdiArea::DontMaximizeSubWindowOnActivation, !maximizes);
}

int TMDIPager::PageCount() const
{
    return FPages.count();
}

TMDIChild *TMDIPager::ChildOfPage(int index) const
{
    // An empty strip has current index -1, and so has the popup index before the first right
    // click.
    if (index < 0 || index >= FPages.count())
        return nullptr;
    return qobject_cast<TMDIChild *>(FPages.tabData(index).value<QObject *>());
}

int TMDIPager::PageOf(const TMDIChild *child) const
{
    for (int i = 0; i < FPages.count(); ++i) {
        if (ChildOfPage(i) == child)
            return i;
    }
    return -1;
}

// Removes the tab first, so that TabAfterClose gets the count of those left: closing tab 2 of 4
// leaves 3 and selects tab 1.
void TMDIPager::ChildClosed(TMDIChild *child)
{
    const int page = PageOf(child);
    if (page >= 0) {
        {
            // The strip would pick its own next tab; the pager's rule picks it below.
            const QSignalBlocker blocker(FPages);
            FPages.removeTab(page);
        }
        const int next = TabAfterClose(page, FPages.count());
        if (next >= 0) {
            const QSignalBlocker blocker(FPages);
            FPages.setCurrentIndex(next);
        }
        // The signals were blocked above, so the area is brought into line here, once.
        SyncActiveForm();
    }
    if (FPages.count() == 0)
        FPages.hide();
}

void TMDIPager::TabContextPopup(const QPoint &pos)
{
    // Beside the tabs this is -1: the menu still opens, but both of its commands then find no
    // child and do nothing.
    FPopupIndex = FPages.tabAt(pos);
    if (FPopupIndex >= 0)
        ActivatePage(FPopupIndex);
    FPopupMenu->popup(FPages.mapToGlobal(pos));
}

void TMDIPager::CloseClick()
{
    if (TMDIChild *child = ChildOfPage(FPopupIndex))
        child->close();
}

void TMDIPager::RenameClick()
{
    TMDIChild *child = ChildOfPage(FPopupIndex);
    if (!child)
        return;
    FRenameDlg->Prepare(child->windowTitle());
    Prompter().ShowModal(*FRenameDlg);
    const QString name = FRenameDlg->NewName();
    if (!RenameAccepted(FRenameDlg->Confirmed(), name))
        return;
    // The tab gets the escaped text and the window the plain one: "A&B" is "A&&B" on the tab,
    // while the next rename starts from "A&B" again.
    FPages.setTabText(FPopupIndex, CaptionText(name));
    child->setWindowTitle(name);
}

} // namespace tolvane
