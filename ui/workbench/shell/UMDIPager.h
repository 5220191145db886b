#pragma once
// Keeps one tab per child window of the main window's MDI area: a new child gets a tab, a
// closing child takes its tab along, choosing a tab brings its child to the front, and the tabs
// offer Close and Rename on a right click. The strip is shown only while a child exists.
#include <QMdiSubWindow>
#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QMdiArea;
class QMenu;
class QTabBar;

namespace tolvane {

class TTabRenameDlg;

// A child window that tells its pager when it has closed (its close was not refused). Tab from
// its last control (Shift+Tab from its first) goes on to the main window's next control instead
// of going round inside the child, so the tree and the tab strip stay reachable by keyboard.
class TMDIChild : public QMdiSubWindow
{
    Q_OBJECT

public:
    using QMdiSubWindow::QMdiSubWindow;

signals:
    void Closed(TMDIChild *child);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;
};

class TMDIPager : public QObject
{
    Q_OBJECT

public:
    TMDIPager(QMdiArea &owner, QTabBar &pages);
    ~TMDIPager() override;

    // Makes the widget a maximised child with its own tab, which becomes active. When making the
    // widget fails, the user is told "Form create error, ..." and nothing is added (nullptr).
    TMDIChild *AddForm(const std::function<QWidget *()> &create, const QString &caption);
    void ActivatePage(int index);
    // Brings the child of the active tab to the front.
    void SyncActiveForm();
    // Closes every child, the last first.
    void CloseAll();
    // Minimises every child (Window > Minimize All).
    void MinimizeAll();
    int PageCount() const;
    TMDIChild *ChildOfPage(int index) const;

    // The tab at the point (in the strip) becomes active and the Close/Rename menu opens.
    void TabContextPopup(const QPoint &pos);
    void CloseClick();
    void RenameClick();

    QMdiArea &Owner() const { return FOwner; }
    QMenu &PopupMenu() const { return *FPopupMenu; }
    TTabRenameDlg &RenameDlg() const { return *FRenameDlg; }

private:
    void ChildClosed(TMDIChild *child);
    int PageOf(const TMDIChild *child) const;

    QMdiArea &FOwner;
    QTabBar &FPages;
    QMenu *FPopupMenu;
    QAction *FRenameItem;
    QAction *FCloseItem;
    std::unique_ptr<TTabRenameDlg> FRenameDlg;
    int FPopupIndex = -1;
};

} // namespace tolvane
