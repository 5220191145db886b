/*
 * Shows the scheduled tasks as rows of text and runs the commands on them. The controller turns
 * scheduler tasks into row texts, and the model keeps only those texts, so a command finds its
 * task again by the name in the first column. Two timers bring rows up to date: one rereads the
 * tasks started here, the other rereads the whole list after the task folder has changed. Commands
 * hold a scope object while they run, which puts off the folder reread, since that would free the
 * task items their dialogs are using.
 */
#include "ui/scheduler/TaskList.h"

#include "platform/UPrompter.h"
#include "ui/scheduler/Props.h"
#include "ui/scheduler/TaskWizard.h"
#include "ui_TaskList.h"

#include <QFileIconProvider>
#include <QFileSystemWatcher>
#include <QFileInfo>
#include <QHeaderView>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItem>

#include <algorithm>

namespace tolvane {

namespace {

// The order is shared by the captions, the widths and the value array in SetRowTexts, so a new
// column goes into all four at the same place. A missing entry still compiles and leaves a null
// caption, a zero width or a null text pointer.
enum TColumn { colName, colSchedule, colNextRun, colLastRun, colStatus, colCreator, colCount };
constexpr std::array<const char *, colCount> kColumnCaptions{
    "Name", "Schedule", "Next Run Time", "Last Run Time", "Status", "Creator"};
constexpr std::array<int, colCount> kColumnWidths{148, 200, 123, 123, 80, 90};

enum class TGlyph { New, Run, Delete, Properties, Refresh };

// The toolbar's pictures, drawn at the size asked for, so they stay crisp at any scale; the
// pen is the palette's text colour (the disabled one for a disabled command).
class TGlyphEngine : public QIconEngine
{
public:
    explicit TGlyphEngine(TGlyph glyph) : FGlyph(glyph) {}
    QIconEngine *clone() const override { return new TGlyphEngine(FGlyph); }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap starts with undefined contents, so it is cleared before the glyph is drawn
        // over it.
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pm;
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        // The pixmap has size times scale real pixels, but once its ratio is set the painter
        // counts in logical units. For 24x24 at scale 2 that is 48x48 pixels, while paint still
        // gets a 24x24 rectangle.
        QPixmap pm(size * scale);
        pm.fill(Qt::transparent);
        pm.setDevicePixelRatio(scale);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pm;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const bool enabled = mode != QIcon::Disabled;
        const QPalette palette;
        const QColor ink = palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                         QPalette::WindowText);
        // A disabled glyph loses its own colour and is drawn wholly in the disabled text colour.
        const QColor accent = enabled ? GlyphColour() : ink;
        // The painter may be the caller's, so the pen, brush and transform changed below are put
        // back by the restore at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // The glyphs are laid out on a 24 by 24 grid. In a 48 pixel rectangle the factor is 2, so
        // the 1.5 pen becomes 3 pixels wide. The translation comes first, otherwise the
        // rectangle's offset would be scaled too.
        painter->scale(rect.width() / 24.0, rect.height() / 24.0);
        painter->setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        switch (FGlyph) {
        case TGlyph::New:
            Page(*painter, palette);
            painter->setPen(QPen(accent, 2.5, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(17, 13), QPointF(17, 21));
            painter->drawLine(QPointF(13, 17), QPointF(21, 17));
            break;
        case TGlyph::Run: {
            QPainterPath path;
            path.moveTo(7, 4);
            path.lineTo(20, 12);
            path.lineTo(7, 20);
            path.closeSubpath();
            painter->setBrush(accent);
            painter->drawPath(path);
            break;
        }
        case TGlyph::Delete:
            painter->setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(6, 6), QPointF(18, 18));
            painter->drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
        case TGlyph::Properties:
            Page(*painter, palette);
            painter->setPen(QPen(accent, 1.5, Qt::SolidLine, Qt::RoundCap));
            for (int y : {9, 13, 17})
                painter->drawLine(QPointF(8, y), QPointF(16, y));
            break;
        case TGlyph::Refresh: {
            painter->setPen(QPen(accent, 2.5, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
            // This one starts at the top (90) and sweeps 270 degrees round to the right, leaving
            // the upper right quarter open; the arrow head sits at the top end, at (12, 5).
            painter->drawArc(QRectF(5, 5, 14, 14), 90 * 16, 270 * 16);
            QPainterPath head;
            head.moveTo(12, 1.5);
            head.lineTo(17, 5);
            head.lineTo(12, 8.5);
            head.closeSubpath();
            painter->setPen(Qt::NoPen);
            painter->setBrush(accent);
            painter->drawPath(head);
            break;
        }
        }
        painter->restore();
    }

private:
    // New, Properties and Refresh share the default blue.
    QColor GlyphColour() const
    {
        switch (FGlyph) {
        case TGlyph::Run: return QColor(0x2e, 0x9d, 0x3f);
        case TGlyph::Delete: return QColor(0xd0, 0x30, 0x30);
        default: return QColor(0x2f, 0x6f, 0xc0);
        }
    }

    // A sheet with a folded corner, in the base colour.
    static void Page(QPainter &painter, const QPalette &palette)
    {
        // The outline uses the pen already set on the painter, so callers draw the page before
        // they switch to the accent pen. The brush set here stays set afterwards.
        QPainterPath path;
        path.moveTo(5, 2);
        path.lineTo(15, 2);
        path.lineTo(19, 6);
        path.lineTo(19, 22);
        path.lineTo(5, 22);
        path.closeSubpath();
        painter.setBrush(palette.color(QPalette::Base));
        painter.drawPath(path);
        painter.drawLine(QPointF(15, 2), QPointF(15, 6));
        painter.drawLine(QPointF(15, 6), QPointF(19, 6));
    }

    TGlyph FGlyph;
};

QIcon GlyphIcon(TGlyph glyph)
{
    // QIcon takes ownership of the engine, so nothing else may delete it.
    return QIcon(new TGlyphEngine(glyph));
}

} // namespace

TTaskListForm::TTaskListForm(QWidget *parent, std::shared_ptr<ITaskService> service)
    : QDialog(parent)
    , Scheduler(std::move(service))
    , FUi(std::make_unique<Ui::TTaskListForm>())
    , FController(Scheduler)
    , FModel(new QStandardItemModel(0, colCount, this))
{
    // The wizard's task pointer is dropped here and only its answer is passed on; the list finds
    // the new task by reading the scheduler again.
    NewTaskWizard = [](TTaskScheduler &scheduler, const QString &appName) {
        TTaskItem *task = nullptr;
        return RunNewTaskWizard(scheduler, task, appName);
    };
    TaskProperties = [](TTaskItem &task) { return ShowTaskProperties(&task); };
    RunTask = [](TTaskItem &task) { TTaskListController::RunTask(task); };
    Scheduler.SetAutoRefresh(false);
    Scheduler.SetDuplicate(tdError);
    // Opening fails with the scheduler's message; the window is then not made.
    Scheduler.SetActive(true);
    FUi->setupUi(this);
    FormCreate();
}

TTaskListForm::~TTaskListForm() = default;

// Runs once, after setupUi and with the scheduler already active, because it ends by reading the
// task list.
void TTaskListForm::FormCreate()
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (int c = 0; c < colCount; ++c)
        FModel->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(kColumnCaptions[size_t(c)]));
    FUi->ListView->setModel(FModel);
    for (int c = 0; c < colCount; ++c)
        FUi->ListView->header()->resizeSection(c, kColumnWidths[size_t(c)]);
    FUi->ListView->setAccessibleName(QStringLiteral("Scheduled tasks"));

    FUi->acNew->setIcon(GlyphIcon(TGlyph::New));
    FUi->acRun->setIcon(GlyphIcon(TGlyph::Run));
    FUi->acDelete->setIcon(GlyphIcon(TGlyph::Delete));
    FUi->acProperties->setIcon(GlyphIcon(TGlyph::Properties));
    FUi->acRefresh->setIcon(GlyphIcon(TGlyph::Refresh));
    // An action's shortcut works only through a widget that holds the action, and neither of the
    // two context menus holds this one.
    addAction(FUi->acClose);
    for (QAction *action : FUi->ToolBar->actions()) {
        // Separators have a widget as well, so they are passed over to keep their own narrow size.
        if (QWidget *button = FUi->ToolBar->widgetForAction(action); !action->isSeparator()) {
            button->setMinimumSize(56, 44);
            button->setAccessibleName(action->text());
        }
    }

    // The bar above the list: bold caption text on the inactive caption's colour.
    QFont bold = FUi->pnlTarget->font();
    bold.setBold(true);
    FUi->pnlTarget->setFont(bold);
    FUi->pnlTarget->setMinimumHeight(26);
    QPalette bar = FUi->pnlTarget->palette();
    // Setting a colour without naming a group writes it for all groups, so the bar looks the same
    // whether or not the window is active.
    bar.setColor(QPalette::Window, bar.color(QPalette::Inactive, QPalette::Highlight));
    bar.setColor(QPalette::WindowText, bar.color(QPalette::Inactive, QPalette::HighlightedText));
    FUi->pnlTarget->setPalette(bar);
    FUi->StatusBar1->setSizeGripEnabled(false);
    CreateMenus();

    connect(FUi->acRefresh, &QAction::triggered, this, &TTaskListForm::TaskSchedulerRefresh);
    connect(FUi->acNew, &QAction::triggered, this, &TTaskListForm::acNewExecute);
    connect(FUi->acRun, &QAction::triggered, this, &TTaskListForm::acRunExecute);
    connect(FUi->acDelete, &QAction::triggered, this, &TTaskListForm::acDeleteExecute);
    connect(FUi->acProperties, &QAction::triggered, this, &TTaskListForm::acPropertiesExecute);
    connect(FUi->acClose, &QAction::triggered, this, &QDialog::close);
    // The selection model came with setModel, so this connection has to follow it. Setting another
    // model later would bring a new selection model without this connection.
    connect(FUi->ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TTaskListForm::UpdateActions);
    // The enabled state is worked out afresh first, so a double click opens the properties only
    // when the command itself would be allowed.
    connect(FUi->ListView, &QAbstractItemView::doubleClicked, this, [this] {
        UpdateActions();
        if (FUi->acProperties->isEnabled())
            acPropertiesExecute();
    });
    connect(FUi->ListView, &QWidget::customContextMenuRequested, this,
            &TTaskListForm::ListViewContextMenu);

    // Repeats until FollowRuns finds nothing left to follow; acRunExecute starts it.
    FFollowTimer = new QTimer(this);
    connect(FFollowTimer, &QTimer::timeout, this, &TTaskListForm::FollowRuns);
    FStoreTimer = new QTimer(this);
    FStoreTimer->setSingleShot(true);
    connect(FStoreTimer, &QTimer::timeout, this, &TTaskListForm::RefreshForStore);
    connect(new QFileSystemWatcher({FController.TaskFolder()}, this),
            &QFileSystemWatcher::directoryChanged, this, &TTaskListForm::StoreChanged);

    // Straight, not through the action: an error here must leave the constructor cleanly.
    TaskSchedulerRefresh();
}

// Marks a command of the window as under way; when the last one ends, a change of the task
// folder seen meanwhile is read.
class TTaskListForm::TCommandScope
{
public:
    explicit TCommandScope(TTaskListForm &form) : FForm(form) { ++FForm.FCommands; }
    ~TCommandScope()
    {
        if (--FForm.FCommands == 0 && FForm.FStoreChanged)
            FForm.FStoreTimer->start(FForm.StoreSettleMsecs);
    }
    // A copy would lower the count a second time without having raised it.
    TCommandScope(const TCommandScope &) = delete;
    TCommandScope &operator=(const TCommandScope &) = delete;

private:
    TTaskListForm &FForm;
};

void TTaskListForm::StoreChanged()
{
    // The flag outlives the timer: when the timer fires during a command, the change stays noted
    // until the command scope starts the timer again.
    FStoreChanged = true;
    // Starting a running timer begins its wait anew, so a burst of changes gives one read. With a
    // settle time of 200 ms, changes at 0, 150 and 300 ms lead to a single read at 500 ms.
    FStoreTimer->start(StoreSettleMsecs);
}

void TTaskListForm::RefreshForStore()
{
    if (FCommands > 0 || !FStoreChanged)
        return;
    // Cleared before the read, so that a change reported from here on asks for another one.
    FStoreChanged = false;
    TaskSchedulerRefresh();
}

void TTaskListForm::CreateMenus()
{
    popSelected = new QMenu(this);
    popSelected->setObjectName(QStringLiteral("popSelected"));
    popSelected->addAction(FUi->acRun);
    popSelected->addSeparator();
    popSelected->addAction(FUi->acDelete);
    popSelected->addAction(FUi->acProperties);
    popSelected->addAction(QStringLiteral("Test"))->setVisible(false);
    popView = new QMenu(this);
    popView->setObjectName(QStringLiteral("popView"));
    popView->addAction(FUi->acNew);
    popView->addSeparator();
    popView->addAction(FUi->acRefresh);
}

bool TTaskListForm::event(QEvent *event)
{
    // The commands' long hints go to the status bar, as a main window's would.
    if (event->type() == QEvent::StatusTip) {
        FUi->StatusBar1->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

// Rebuilds all rows and carries the selection and the current row over by name, as row numbers may
// shift. Task pointers obtained earlier must not be used after this call.
void TTaskListForm::TaskSchedulerRefresh()
{
    QStringList selected;
    for (int row : SelectedRows())
        selected << FModel->item(row, colName)->text();
    const QModelIndex current = FUi->ListView->currentIndex();
    const QString currentName = current.isValid() ? FModel->item(current.row(), colName)->text() : QString();
    FModel->removeRows(0, FModel->rowCount());
    const std::vector<TTaskRow> rows = FController.Refresh();
    for (const TTaskRow &row : rows) {
        // The cells go into the model empty because SetRowTexts reaches them through the model;
        // the same method can then also update a row in place.
        QList<QStandardItem *> items;
        for (int c = 0; c < colCount; ++c)
            items.append(new QStandardItem);
        FModel->appendRow(items);
        SetRowTexts(FModel->rowCount() - 1, row);
    }
    FUi->pnlTarget->setText(FController.TargetText());
    const QString problem = Scheduler.SchedulerProblem();
    FUi->lblSchedulerProblem->setText(problem);
    FUi->lblSchedulerProblem->setVisible(!problem.isEmpty());
    const QString notMoved = FController.NotMovedText();
    FUi->lblNotMoved->setText(notMoved);
    FUi->lblNotMoved->setVisible(!notMoved.isEmpty());
    SelectTasks(selected, currentName);
    // Called directly as well, since no selection signal comes when the selection was empty and
    // stays so.
    UpdateActions();
}

// Gives -1 when no row has the name, which callers take as a task that is gone. The comparison is
// case sensitive.
int TTaskListForm::RowOfTask(const QString &name) const
{
    for (int row = 0; row < FModel->rowCount(); ++row)
        if (FModel->item(row, colName)->text() == name)
            return row;
    return -1;
}

void TTaskListForm::SelectTasks(const QStringList &names, const QString &current)
{
    QItemSelectionModel &selection = *FUi->ListView->selectionModel();
    // NoUpdate moves only the current cell and leaves the selection alone; the loop below then
    // adds the remembered rows one by one. Names no longer in the list are skipped.
    if (const int row = RowOfTask(current); row >= 0)
        selection.setCurrentIndex(FModel->index(row, 0), QItemSelectionModel::NoUpdate);
    for (const QString &name : names)
        if (const int row = RowOfTask(name); row >= 0)
            selection.select(FModel->index(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TTaskListForm::ShowTaskDetails(int row, TTaskItem &task)
{
    SetRowTexts(row, TTaskListController::ShowTaskDetails(task));
}

void TTaskListForm::SetRowTexts(int row, const TTaskRow &texts)
{
    const std::array<const QString *, colCount> values{&texts.Name, &texts.Schedule,
                                                       &texts.NextRunTime, &texts.LastRunTime,
                                                       &texts.Status, &texts.Creator};
    for (int c = 0; c < colCount; ++c) {
        // The row must already have an item in each column, as the item is used without a check.
        FModel->item(row, c)->setText(*values[size_t(c)]);
        // what is wrong with a task that cannot be read, in full over its whole row
        FModel->item(row, c)->setToolTip(texts.Problem);
    }
    // a failed last run makes the status longer than its column
    if (texts.Problem.isEmpty())
        FModel->item(row, colStatus)->setToolTip(texts.Status);
    // One icon per program; the file need not exist.
    static const QFileIconProvider icons;
    FModel->item(row, colName)->setIcon(icons.icon(QFileInfo(texts.ApplicationName)));
}

// The pointer holds only until the scheduler next reads its list, so callers fetch it for one
// command and do not store it.
TTaskItem *TTaskListForm::RowTask(int row)
{
    // A row names its task and the item is looked up when used: the scheduler frees all its
    // items whenever it reads its list again, as the wizard makes it do to drop a task it never
    // saved.
    return Scheduler.ActivateTask(FModel->item(row, colName)->text());
}

std::vector<int> TTaskListForm::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : FUi->ListView->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no order, and acDeleteExecute relies on ascending rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TTaskListForm::UpdateActions()
{
    const TTaskListEnabling enabling = TTaskListEnabling::For(int(SelectedRows().size()));
    FUi->acProperties->setEnabled(enabling.Properties);
    FUi->acRun->setEnabled(enabling.Run);
    FUi->acDelete->setEnabled(enabling.Delete);
}

QString TTaskListForm::GetCurPath(const QTreeWidgetItem *node, const QString &text)
{
    // The names run from the node up to the top: a node B under A gives B, A. A null node gives an
    // empty list.
    QStringList nodeToRoot;
    for (; node; node = node->parent())
        nodeToRoot.append(node->text(0));
    // The qualified name is needed, since a plain GetCurPath would find this member instead of the
    // namespace's function.
    return tolvane::GetCurPath(nodeToRoot, text);
}

void TTaskListForm::NewTaskForApplication(const QString &AppName)
{
    const TCommandScope command(*this);
    if (NewTaskWizard(Scheduler, AppName))
        FUi->acRefresh->trigger();
}

void TTaskListForm::acNewExecute()
{
    NewTaskForApplication({});
}

void TTaskListForm::acRunExecute()
{
    const TCommandScope command(*this);
    for (int row : SelectedRows()) {
        TTaskItem *task = RowTask(row);
        if (!task)
            continue;
        // Both texts are taken before the start, because ShowTaskDetails rewrites the row. The old
        // last run time is what FollowRuns later compares with to see whether the run has shown
        // up.
        const QString name = FModel->item(row, colName)->text();
        const QString lastRun = FModel->item(row, colLastRun)->text();
        try {
            RunTask(*task);
        } catch (const ETaskError &refused) {
            // A task that may not start now (disabled, no demand start) is no fault of the
            // program: said as a message, and the command ends there.
            Prompter().MessageDlg(refused.Message(), mtError, mbOK);
            // Only the loop ends. If the second of three tasks is refused, the first is still
            // followed below and the third is not started.
            break;
        }
        // Starting a task again replaces its earlier entry, so a name is followed once and its
        // ticks count from zero.
        std::erase_if(FFollowed, [&](const TFollowedRun &run) { return run.Name == name; });
        FFollowed.push_back({name, lastRun, 0});
        ShowTaskDetails(row, *task);
    }
    if (!FFollowed.empty())
        FFollowTimer->start(FollowMsecs);
}

void TTaskListForm::FollowRuns()
{
    std::erase_if(FFollowed, [&](TFollowedRun &run) {
        // The row is looked up by name at each tick, as a refresh may have moved or removed it
        // since the run began.
        const int row = RowOfTask(run.Name);
        TTaskItem *task = row < 0 ? nullptr : RowTask(row);
        if (!task)
            return true; // deleted meanwhile
        const TTaskRow texts = TTaskListController::ShowTaskDetails(*task);
        // The row is updated before the test for the end, so the last state read stays on show
        // when following stops.
        SetRowTexts(row, texts);
        return RunFollowDone(run.LastRunBefore, texts, ++run.Ticks, FollowMaxTicks);
    });
    if (FFollowed.empty())
        FFollowTimer->stop();
}

void TTaskListForm::acDeleteExecute()
{
    const TCommandScope command(*this);
    if (Prompter().MessageDlg(QStringLiteral("Are you sure you want to delete the selected task(s)?"),
                              mtWarning, mbYes | mbNo)
        != mrYes)
        return;
    // Read after the question is answered, so the rows are those selected at that moment.
    const std::vector<int> rows = SelectedRows();
    // Goes from the bottom up, because removing a row shifts those below it. With rows 1 and 3
    // selected, 3 goes first and 1 still names the right task. A row stays when DeleteTask answers
    // false.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (FController.DeleteTask(FModel->item(*it, colName)->text()))
            FModel->removeRow(*it);
    UpdateActions();
}

void TTaskListForm::acPropertiesExecute()
{
    const TCommandScope command(*this);
    const std::vector<int> rows = SelectedRows();
    // Properties work on exactly one task; with none or several selected the command does nothing.
    TTaskItem *task = rows.size() == 1 ? RowTask(rows.front()) : nullptr;
    if (!task)
        return;
    // After a save only this row is rewritten. Otherwise the whole list is read again, which also
    // frees the item, so the task pointer is not used after that.
    if (TaskProperties(*task))
        ShowTaskDetails(rows.front(), *task);
    else
        TaskSchedulerRefresh();
}

void TTaskListForm::ListViewContextMenu(const QPoint &pos)
{
    UpdateActions();
    QMenu *menu = SelectedRows().empty() ? popView : popSelected;
    // The position is in viewport coordinates, hence the mapping through the viewport and not the
    // view. popup returns at once, without waiting for a choice.
    menu->popup(FUi->ListView->viewport()->mapToGlobal(pos));
}

} // namespace tolvane
