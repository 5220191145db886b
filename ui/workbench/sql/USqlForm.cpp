/*
 * Turns the user's clicks and keys into calls on FController, which runs the SQL, and on the
 * grid's model, which edits the rows. The controller answers through callbacks that repaint the
 * message pane, the cursors and the grid. Grid and controller share one query, so a run takes it
 * away from the grid first and hands it back when a result opens or the run ends. FRun marks the
 * window as busy between BeginRun and EndRun, and it guards the actions that must not start
 * meanwhile. The methods named May... put the questions before work is lost: a false answer tells
 * the caller to stop there.
 */
#include "ui/workbench/sql/USqlForm.h"

#include "core/base/UUtils.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "platform/UFileIO.h"
#include "platform/UGuard.h"
#include "platform/UPrompter.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDataSet.h"
#include "ui/base/data/UCursors.h"
#include "ui/editor/SxEditView.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxHighlighterSQL.h"
#include "ui/workbench/sql/UNavigatorImages.h"
#include "ui/workbench/sql/UPanDBGrid.h"
#include "ui/workbench/sql/USqlMruList.h"
#include "ui/workbench/sql/UTextViewerForm.h"
#include "ui/workbench/sql/data/USqlRunRules.h"
#include "ui_USqlForm.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace tolvane {

namespace {

const QString SqlFilter = QStringLiteral("Sql file (*.sql)");

// The dialog a window runs in modally: Escape and the close button ask first, as closing the
// window does, so that neither a running script nor grid edits not posted go without a word.
class TAskingDialog : public QDialog
{
public:
    TAskingDialog(QWidget *parent, std::function<bool()> mayClose)
        : QDialog(parent), FMayClose(std::move(mayClose))
    {
    }
    // Qt sends both Escape and the title bar's close button through reject(), so one override
    // covers them. Returning without the base call leaves the dialog open.
    void reject() override
    {
        if (FMayClose())
            QDialog::reject();
    }

private:
    // Called without a check, so it must hold a function: an empty one would throw on the first
    // Escape.
    std::function<bool()> FMayClose;
};

// On entry value is the proposed text, on success the answer. Cancelling leaves it untouched and
// returns false, while an empty answer that is accepted still returns true.
bool AskText(QWidget *parent, const QString &caption, const QString &prompt, QString &value)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SetValueDialog"));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    if (Prompter().ShowModal(dialog) != mrOk)
        return false;
    value = dialog.textValue();
    return true;
}

} // namespace

// The order of the steps matters: widgets first, then the actions, then the two Create methods
// that use both, then the callbacks, and ShowState last, since it writes to StatusPanel and
// memInfo.
TSqlForm::TSqlForm(QWidget *parent)
    : QWidget(parent), FUi(std::make_unique<Ui::TSqlForm>()),
      FMruList(std::make_unique<TSqlMruList>()), FHighlighter(std::make_unique<TSxSQLSx>())
{
    FUi->setupUi(this);
    // These pointers are shortcuts to widgets that belong to the window as its children; nothing
    // here may delete them.
    ToolBar2 = FUi->ToolBar2;
    SqlStatusBar = FUi->SqlStatusBar;
    Splitter = FUi->Splitter;
    edtSql = FUi->edtSql;
    LowerArea = FUi->LowerArea;
    pnlGrid = FUi->pnlGrid;
    ToolBar1 = FUi->ToolBar1;
    SqlGrid = FUi->SqlGrid;
    pnlInfo = FUi->pnlInfo;
    memInfo = FUi->memInfo;
    // Closing just hides the window. ShowStatementModal keeps one on its stack, which Qt must not
    // delete.
    setAttribute(Qt::WA_DeleteOnClose, false);

    actRunSql = AddAction(QStringLiteral("actRunSql"), QStringLiteral("Run"),
                          QStringLiteral("Execute"), "media-playback-start", QStyle::SP_MediaPlay,
                          &TSqlForm::actRunSqlExecute);
    actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
    actClear = AddAction(QStringLiteral("actClear"), QStringLiteral("Clear"),
                         QStringLiteral("Clear Text"), "edit-clear", QStyle::SP_DialogResetButton, &TSqlForm::actClearExecute);
    actPause = AddAction(QStringLiteral("actPause"), QStringLiteral("Stop Execute"),
                         QStringLiteral("Stop Fetch"), "process-stop", QStyle::SP_MediaStop,
                         &TSqlForm::actPauseExecute);
    // Off until a run begins; FRun switches it, as it is registered below as a stop control.
    actPause->setEnabled(false);
    actCopyGrid = AddAction(QStringLiteral("actCopyGrid"), QStringLiteral("Copy"),
                            QStringLiteral("Copy From Grid"), "edit-copy", QStyle::SP_FileDialogContentsView,
                            &TSqlForm::actCopyGridExecute);
    actPasteGrid = AddAction(QStringLiteral("actPasteGrid"), QStringLiteral("Paste"),
                             QStringLiteral("Paste To Grid"), "edit-paste", QStyle::SP_DialogApplyButton,
                             &TSqlForm::actPasteGridExecute);
    tbLoad = AddAction(QStringLiteral("tbLoad"), QStringLiteral("Open"),
                       QStringLiteral("Open Sql File"), "document-open", QStyle::SP_DialogOpenButton, &TSqlForm::tbLoadClick);
    tbSave = AddAction(QStringLiteral("tbSave"), QStringLiteral("Save"), QStringLiteral("Save Sql"),
                       "document-save", QStyle::SP_DialogSaveButton, &TSqlForm::tbSaveClick);
    btnWrap = AddAction(QStringLiteral("btnWrap"), QStringLiteral("Word Wrap"),
                        QStringLiteral("Word Wrap"), "format-justify-fill", QStyle::SP_ToolBarHorizontalExtensionButton,
                        &TSqlForm::btnWrapClick);
    // Qt flips the check mark before it emits triggered, so btnWrapClick reads the new state from
    // isChecked().
    btnWrap->setCheckable(true);
    actFont = AddAction(QStringLiteral("Font1"), QStringLiteral("Font"), QStringLiteral("Font"),
                        "preferences-desktop-font", QStyle::SP_FileDialogDetailedView, &TSqlForm::Font1Click);

    ToolBar2->addActions({tbLoad, tbSave, actClear, actRunSql, actPause, btnWrap});
    // The buttons of the tool bar carry the names of their actions' buttons.
    const std::pair<QAction *, const char *> buttons[] = {{tbLoad, "tbLoad"}, {tbSave, "tbSave"},
                                                          {actClear, "tbClear"}, {actRunSql, "tbRun"},
                                                          {actPause, "tbBreak"}, {btnWrap, "btnWrap"}};
    // widgetForAction gives null for an action that is not on the bar, so an entry in this table
    // must also be in the addActions call above.
    for (const auto &[action, name] : buttons)
        ToolBar2->widgetForAction(action)->setObjectName(QLatin1String(name));
    // Has to follow the AddAction calls: CreateLowerArea puts actFont, actCopyGrid and
    // actPasteGrid into the grid's menu.
    CreateEditor();
    CreateLowerArea();
    StatusPanel = new QLabel(SqlStatusBar);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setMinimumWidth(50);
    SqlStatusBar->addWidget(StatusPanel, 1);

    TextViewer = new TTextViewerForm(this);
    // The parser asks for values it needs through this hook; false tells it that the user
    // cancelled.
    FController.Parser().InputQuery = [this](const QString &caption, const QString &prompt,
                                             QString &value) {
        return AskText(this, caption, prompt, value);
    };
    // The callbacks hold a bare pointer to this window, so one that touches its widgets has to be
    // cleared in the destructor before the controller is stopped.
    FController.OnChanged = [this] { ShowState(); };
    FController.OnBusy = [this](bool running) { SetBusy(running); };
    // Serving events from inside a controller call lets clicks arrive while that call is still on
    // the stack. This is why actions that would start a second run are guarded by FRun.
    FController.OnProcessMessages = [] { QCoreApplication::processEvents(); };
    // Counterpart of the SetDataSet(nullptr) in actRunSqlExecute: the grid gets the query back
    // once it is open with the new rows.
    FController.OnResultOpened = [this] {
        SqlGrid->Model().SetDataSet(&FController.Query());
        SqlGrid->DataSetChanged();
    };
    FRun.AddGuarded(actRunSql);
    // The query belongs to the run while it goes on: nothing edits or posts its rows meanwhile.
    for (QAction *action : ToolBar1->actions())
        FRun.AddGuarded(action);
    FRun.AddGuarded(actCopyGrid);
    FRun.AddGuarded(actPasteGrid);
    FRun.AddStopControl(actPause);
    FRun.OnStop = [this] { FController.Break(); };
    SqlGrid->Model().SetDataSet(&FController.Query());
    // Tells the model whether the query still has rows to fetch. It reads FController, so the
    // destructor clears it before the members go.
    SqlGrid->Model().MoreRows = [this] { return !FController.Query().IsFetched(); };
    ShowState();
}

TSqlForm::~TSqlForm()
{
    // A statement still running is cancelled; its end shows nothing any more.
    FController.OnChanged = nullptr;
    FController.OnBusy = nullptr;
    FController.OnResultOpened = nullptr;
    FController.OnCatalogChanged = nullptr;
    // Comes after the callbacks are cleared and before the grid lets go: from here on no run uses
    // the query, so it can be detached and closed.
    FController.StopAndWait();
    // The grid and the editor outlive the members they show (Qt frees children after them).
    SqlGrid->Model().MoreRows = nullptr;
    SqlGrid->Model().SetDataSet(nullptr);
    edtSql->SetHighlighter(nullptr);
    FController.Query().Close();
}

// Builds an action owned by the window whose handler runs inside Guarded. fallbackIcon is a
// QStyle::StandardPixmap passed as an int and cast back here.
QAction *TSqlForm::AddAction(const QString &name, const QString &text, const QString &hint,
                             const char *icon, int fallbackIcon, void (TSqlForm::*handler)())
{
    // The theme's icon, else a standard one of the style.
    const QIcon ours = style()->standardIcon(QStyle::StandardPixmap(fallbackIcon));
    auto *action = new QAction(QIcon::fromTheme(QString::fromLatin1(icon), ours), text, this);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    // The shortcut works while the focus is on the window or on a child such as the editor, so F8
    // runs the script being typed without reaching other widgets of the same top-level window.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    // A shortcut needs a widget that carries its action. Adding it to the window makes this true
    // also for actions that are not on the tool bar.
    addAction(action);
    return action;
}

void TSqlForm::CreateEditor()
{
    edtSql->SetHighlighter(FHighlighter.get());
    auto *pmEdit = new QMenu(this);
    pmEdit->setObjectName(QStringLiteral("pmEdit"));
    const struct
    {
        const char *text;
        QKeySequence::StandardKey key;
        TSxEdit::TEditAction kind;
    } entries[] = {
        {"Cu&t", QKeySequence::Cut, TSxEdit::eaCut},
        {"&Copy", QKeySequence::Copy, TSxEdit::eaCopy},
        {"&Paste", QKeySequence::Paste, TSxEdit::eaPaste},
        {"&Undo", QKeySequence::Undo, TSxEdit::eaUndo},
        {"Select &All", QKeySequence::SelectAll, TSxEdit::eaSelectAll},
    };
    for (const auto &entry : entries) {
        QAction *action = pmEdit->addAction(QString::fromUtf8(entry.text));
        action->setShortcut(entry.key);
        // Copied by value, because the lambdas run long after this local table is gone.
        const TSxEdit::TEditAction kind = entry.kind;
        connect(action, &QAction::triggered, this,
                [this, kind] { Guarded([&] { edtSql->ExecuteEditAction(kind); }); });
        // Each item offers what the editor can do at the moment the menu opens.
        connect(pmEdit, &QMenu::aboutToShow, action,
                [this, action, kind] { action->setEnabled(edtSql->EditActionEnabled(kind)); });
    }
    edtSql->SetPopupMenu(pmEdit);
}

void TSqlForm::CreateLowerArea()
{
    // A row ties a member pointer to its name, caption, icon and button kind. A new button needs a
    // row here and a case in dbnvgr1Click.
    const struct
    {
        QAction **action;
        const char *name, *text, *icon;
        TNavigateBtn kind;
    } buttons[] = {
        {&actFirst, "nbFirst", "First record", "go-first", TNavigateBtn::First},
        {&actPrior, "nbPrior", "Prior record", "go-previous", TNavigateBtn::Prior},
        {&actNext, "nbNext", "Next record", "go-next", TNavigateBtn::Next},
        {&actLast, "nbLast", "Last record", "go-last", TNavigateBtn::Last},
        {&actInsert, "nbInsert", "Insert record", "list-add", TNavigateBtn::Insert},
        {&actDelete, "nbDelete", "Delete record", "list-remove", TNavigateBtn::Delete},
        {&actEdit, "nbEdit", "Edit record", "document-edit", TNavigateBtn::Edit},
        {&actPost, "nbPost", "Post edit", "dialog-ok-apply", TNavigateBtn::Post},
        {&actCancel, "nbCancel", "Cancel edit", "dialog-cancel", TNavigateBtn::Cancel},
        {&actRefresh, "nbRefresh", "Refresh data", "view-refresh", TNavigateBtn::Refresh},
    };
    for (const auto &button : buttons) {
        *button.action = ToolBar1->addAction(NavigatorIcon(button.kind, button.icon),
                                             QString::fromLatin1(button.text));
        (*button.action)->setObjectName(QString::fromLatin1(button.name));
        const TNavigateBtn kind = button.kind;
        connect(*button.action, &QAction::triggered, this,
                [this, kind] { Guarded([&] { dbnvgr1Click(kind); }); });
    }
    actLast->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    // The grid's copy and paste are its own edit keys: they take its selection, and reach it
    // only while it has the focus.
    actCopyGrid->setShortcut(QKeySequence::Copy);
    actPasteGrid->setShortcut(QKeySequence::Paste);
    // Replaces the wider context that AddAction set: with it, Ctrl+C in the editor could copy grid
    // cells instead of the selected text. Ctrl+End stays free for the editor in the same way.
    for (QAction *action : {actLast, actCopyGrid, actPasteGrid}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        SqlGrid->addAction(action);
    }
    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
    pmGrid->addActions({actFont, actCopyGrid, actPasteGrid});
    SqlGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view Qt reports the position relative to the viewport, so that is the widget
    // to map from; the grid itself would shift the menu by its headers.
    connect(SqlGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmGrid->popup(SqlGrid->viewport()->mapToGlobal(pos)); });
    connect(SqlGrid, &TPanDBGrid::cellClicked, this,
            [this](int column) { Guarded([&] { SqlGridCellClick(column); }); });

    LowerArea->setCurrentWidget(pnlInfo);
}

void TSqlForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    edtSql->setFocus();
}

void TSqlForm::SetDBObjectFactory(TDBObjectFactory *factory)
{
    SetFactory(factory);
}

// Set the factory before the text: SetSqlText passes the factory's database type to SqlTextFor,
// and does not convert the text again when the factory changes later.
void TSqlForm::SetFactory(TDBObjectFactory *factory)
{
    FController.SetFactory(factory);
}

// What the program puts into the editor is no change of the user's: closing asks about none.
void TSqlForm::SetSqlText(const QString &text)
{
    edtSql->SetText(TSqlRunRules::SqlTextFor(
        FController.Factory() ? FController.Factory()->GetDBTypeName() : QString(), text));
    edtSql->SetModified(false);
}

// Asks nothing about a changed script; that is up to the caller, as in tbLoadClick. The flag and
// the name change after the load, so a load that throws leaves both as they were.
void TSqlForm::LoadSqlFile(const QString &fileName)
{
    edtSql->Lines().LoadFromFile(fileName);
    edtSql->SetModified(false);
    FFileName = fileName;
}

// Replaces the editor's text without a question, then goes the same way as the Run button.
void TSqlForm::RunSqlStatement(const QString &sql)
{
    SetSqlText(sql);
    RunSql();
}

void TSqlForm::RunSql()
{
    actRunSqlExecute();
}

// Runs the selection or the whole text. The question about grid edits comes before BeginRun,
// because answering Yes posts through the same query the run is about to take over.
void TSqlForm::actRunSqlExecute()
{
    if (!MayLoseGridEdits())
        return;
    const QString text = edtSql->SelAvail() ? edtSql->GetSelText() : edtSql->Text();
    // From here on the run has to be ended exactly where it finishes: in the scope guard below if
    // nothing started, otherwise in SetBusy(false).
    if (!FRun.BeginRun()) {
        Prompter().MessageDlg(TRunController::InProgressText(), mtInformation, mbOK);
        return;
    }
    // The run's thread opens the query again: the grid lets go of it until a result is there.
    SqlGrid->Model().SetDataSet(nullptr);
    // Stays false when RunSql returns false and also when it throws, so the guard below undoes
    // BeginRun and the detached grid in both cases.
    bool started = false;
    const TScopeExit end([&] {
        if (started)
            return;
        // Nothing ran (a blank text, a refusal): the grid shows its last result again.
        FRun.EndRun();
        SqlGrid->Model().SetDataSet(&FController.Query());
    });
    started = FController.RunSql(text);
}

void TSqlForm::actPauseExecute()
{
    FRun.Stop();
}

// True means the work was let through. On false nothing ran, so the caller must not go on as if
// its rows had been fetched.
bool TSqlForm::RunGuarded(const std::function<void()> &work)
{
    if (FRun.Run(work))
        return true;
    Prompter().MessageDlg(TRunController::InProgressText(), mtInformation, mbOK);
    return false;
}

// Called by the controller through OnBusy, with true at the start of a run and false at its end.
// The second call is what matches the BeginRun of a started run.
void TSqlForm::SetBusy(bool running)
{
    const QCursor cursor = tolvane::Cursor(running ? crHourGlass : crIBeam);
    // The cursor goes to the editor and to its viewport, since the viewport is the widget the
    // mouse is over.
    edtSql->SetCursor(running ? crHourGlass : crIBeam);
    edtSql->viewport()->setCursor(cursor);
    if (running)
        return;
    FRun.EndRun();
    // A run that opened no result gives the grid its last one back.
    if (!SqlGrid->Model().DataSet())
        SqlGrid->Model().SetDataSet(&FController.Query());
}

// Three cases: a running statement may be stopped after a question, a fetch to the end is refused
// outright, and an idle window passes at once.
bool TSqlForm::MayStopRun()
{
    if (!FController.StatementRunning()) {
        // A fetch to the end serves the event loop from below this window's close.
        if (FRun.CanClose())
            return true;
        Prompter().MessageDlg(TRunController::InProgressText(), mtInformation, mbOK);
        return false;
    }
    if (Prompter().MessageDlg(TSqlRunRules::StopRunQuestion(), mtConfirmation, mbYes | mbNo)
        != mrYes)
        return false;
    // Waits for the end of the statement, so a caller that gets true may use or close the query
    // straight away.
    FController.StopAndWait();
    return true;
}

void TSqlForm::closeEvent(QCloseEvent *event)
{
    if (!MayDiscardScript()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Holds one handler: a later call replaces the earlier one, and an empty function removes it.
void TSqlForm::SetCatalogChangedHandler(std::function<void()> handler)
{
    FController.OnCatalogChanged = std::move(handler);
}

// Drops the work without asking, for a caller that has already asked. The text stays in the
// editor; clearing its flag keeps later checks from counting it as changed.
void TSqlForm::DiscardScript()
{
    FController.DiscardGridEdits();
    SqlGrid->DataSetChanged();
    edtSql->SetModified(false);
}

// Looks without acting: no question appears and an open cell editor is not committed, which is why
// GridEditsPending tests EditorChanged for itself.
bool TSqlForm::WouldAskBeforeClosing()
{
    // A run or a fetch to the end goes on: closing asks, or refuses.
    return !FRun.CanClose() || FController.StatementRunning() || edtSql->Modified()
           || GridEditsPending();
}

// Edits can sit in three places: text still in the cell editor, a new row in the model, and
// records held by the controller. A new row counts once something was typed into it.
bool TSqlForm::GridEditsPending()
{
    return SqlGrid->EditorChanged() || SqlGrid->Model().NewRowTyped()
           || FController.GridEditsPending();
}

bool TSqlForm::MayLoseGridEdits()
{
    // A cell still being typed into counts: a key such as F5 leaves its editor open, so its
    // text goes to its cell before the question (an editor nobody typed into just closes).
    SqlGrid->CommitEditor();
    if (!GridEditsPending())
        return true;
    switch (Prompter().MessageDlg(TSqlRunRules::PostGridEditsQuestion(), mtConfirmation,
                                  mbYes | mbNo | mbCancel)) {
    case mrYes:
        // A new row nothing was typed into is no edit: it goes, and is not posted empty. A
        // post the database refuses is shown, and the edits stay with the window.
        if (!SqlGrid->Model().NewRowTyped())
            SqlGrid->Model().CancelNewRow();
        Guarded([this] { dbnvgr1Post(); });
        // Success is read from the state, not assumed: edits still pending mean that the post
        // failed, and false stops the close or the run that asked.
        return !GridEditsPending();
    // Nothing is dropped here. The edits stay until the caller goes on, so a caller that does not
    // close or rerun must let them go itself, as Refresh does with the new row.
    case mrNo:
        return true;
    default:
        return false;
    }
}

// The running statement comes first, since posting grid edits needs the query it occupies. A false
// answer skips the remaining questions: refusing to stop the statement means that nothing is asked
// about the edits or the script.
bool TSqlForm::MayDiscardScript()
{
    return MayStopRun() && MayLoseGridEdits()
           && MayReplaceChangedScript(TSqlRunRules::SaveChangesQuestion());
}

bool TSqlForm::MayReplaceChangedScript(const QString &question)
{
    if (!edtSql->Modified())
        return true;
    switch (Prompter().MessageDlg(question, mtConfirmation, mbYes | mbNo | mbCancel)) {
    case mrYes:
        // Passes on the result of the save, so cancelling the file dialog after Yes also keeps the
        // changed script in the editor.
        return SaveSqlFile();
    case mrNo:
        return true;
    default:
        return false;
    }
}

// Repaints everything from the controller's current state and keeps none of its own, so it can be
// called at any time and in any order with the other callbacks.
void TSqlForm::ShowState()
{
    memInfo->setPlainText(FController.InfoLines().join(u'\n'));
    QPalette palette = memInfo->palette();
    palette.setColor(QPalette::Text, FController.InfoRed() ? QColor(Qt::red) : QColor(Qt::black));
    memInfo->setPalette(palette);
    LowerArea->setCurrentWidget(FController.GridShown() ? pnlGrid : pnlInfo);
    StatusPanel->setText(FController.Status());
}

void TSqlForm::RunModal()
{
    // Asks about a run and the grid's edits, but not about a changed script, which closeEvent does
    // ask about. The parent is read here, before addWidget moves this window into the dialog.
    TAskingDialog dialog(parentWidget(), [this] { return MayStopRun() && MayLoseGridEdits(); });
    dialog.setObjectName(QStringLiteral("SqlDialog"));
    dialog.setWindowTitle(windowTitle());
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    dialog.resize(size());
    // Escape closes the window from the editor too, which otherwise keeps the key for itself
    // (the other controls pass it on to the window).
    QAction close(&dialog);
    close.setShortcut(Qt::Key_Escape);
    close.setShortcutContext(Qt::WidgetShortcut);
    connect(&close, &QAction::triggered, &dialog, &QDialog::reject);
    edtSql->addAction(&close);
    // Must come before ShowModal, which does not return until the dialog is closed.
    RunSql();
    Prompter().ShowModal(dialog);
    edtSql->removeAction(&close);
    // Back out of the dialog before it goes: the creator frees this window.
    layout->removeWidget(this);
    // Removing the widget from the layout does not change its parent. Without this line the
    // dialog's destructor would delete the window, which ShowStatementModal holds on its stack.
    setParent(nullptr);
}

// Blocks until the window is closed, so the factory has to live just as long as this call. The
// factory goes in before the text, which is fitted to its database type.
void TSqlForm::ShowStatementModal(TDBObjectFactory &factory, const QString &sql)
{
    TSqlForm form;
    form.SetFactory(&factory);
    form.SetSqlText(sql);
    form.RunModal();
}

void TSqlForm::actClearExecute()
{
    edtSql->ClearAll();
}

void TSqlForm::actCopyGridExecute()
{
    SqlGrid->setCursor(Qt::WaitCursor);
    // Its destructor gives the cursor back on leaving the method, also when CopySelection throws.
    struct TRestore
    {
        QWidget *Grid;
        ~TRestore() { Grid->unsetCursor(); }
    } restore{SqlGrid};
    SqlGrid->CopySelection();
}

void TSqlForm::actPasteGridExecute()
{
    SqlGrid->Model().PasteText(SqlGrid->currentIndex(), QGuiApplication::clipboard()->text());
}

void TSqlForm::Font1Click()
{
    QFontDialog dialog(SqlGrid->font(), this);
    dialog.setObjectName(QStringLiteral("GridFontDialog"));
    if (Prompter().ShowModal(dialog) == mrOk)
        SqlGrid->setFont(dialog.selectedFont());
}

QString TSqlForm::PickFile(bool save)
{
    QFileDialog dialog(this);
    dialog.setObjectName(save ? QStringLiteral("SqlSaveDialog") : QStringLiteral("SqlOpenDialog"));
    dialog.setNameFilter(SqlFilter);
    // A name typed without an extension gets this one: "report" comes back as report.sql, and that
    // is the name PickSaveFile checks for an existing file.
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) {
        // The window's own file is proposed, so Return saves it again; replacing another one
        // is asked by SaveSqlFile.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!FFileName.isEmpty())
            dialog.selectFile(FFileName);
    }
    // Cancel gives an empty name, which the callers take as the sign to do nothing.
    if (Prompter().ShowModal(dialog) != mrOk || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// Grid edits are not asked about, because loading a file changes the editor alone. The file joins
// the recent list after the load, so one that fails to load is not recorded.
void TSqlForm::tbLoadClick()
{
    if (!MayReplaceChangedScript(TSqlRunRules::SaveChangesBeforeOpenQuestion()))
        return;
    const QString fileName = PickFile(false);
    if (fileName.isEmpty())
        return;
    LoadSqlFile(fileName);
    FMruList->AddFile(fileName);
}

// An empty editor is not worth a file here. Yes in MayReplaceChangedScript calls SaveSqlFile
// directly, so a script the user has emptied can still be saved from there.
void TSqlForm::tbSaveClick()
{
    if (!edtSql->Text().isEmpty())
        SaveSqlFile();
}

// Loops until there is a name or a cancel. With a.sql as the window's file, picking a.sql or a
// name not yet used returns at once; picking an existing b.sql asks, and No opens the dialog
// again.
QString TSqlForm::PickSaveFile()
{
    for (;;) {
        const QString fileName = PickFile(true);
        if (fileName.isEmpty() || !QFileInfo::exists(fileName)
            || IsSameFile(fileName, FFileName))
            return fileName;
        switch (Prompter().MessageDlg(TSqlRunRules::ReplaceFileQuestion(fileName), mtConfirmation,
                                      mbYes | mbNo | mbCancel)) {
        case mrYes:
            return fileName;
        case mrNo:
            continue;
        default:
            return QString();
        }
    }
}

bool TSqlForm::SaveSqlFile()
{
    const QString fileName = PickSaveFile();
    if (fileName.isEmpty())
        return false;
    TSxEditStringList &lines = edtSql->Lines();
    // Checked before anything is written: if the text does not fit the file's encoding, the user
    // agrees to UTF-8 or the save ends with the file untouched.
    if (!lines.CanSave(lines.Encoding())) {
        if (Prompter().MessageDlg(TSqlRunRules::SaveAsUtf8Question(), mtConfirmation,
                                  mbYes | mbNo) != mrYes)
            return false;
        lines.SetEncoding(teUtf8);
    }
    // The flag, the window's file name and the recent list follow the write. If it throws, the
    // script still counts as changed and the next close asks again.
    lines.SaveToFile(fileName);
    edtSql->SetModified(false);
    FFileName = fileName;
    FMruList->AddFile(fileName);
    Prompter().MessageDlg(TSqlRunRules::SavedMessage(fileName), mtInformation, mbOK);
    return true;
}

void TSqlForm::btnWrapClick()
{
    edtSql->SetWordWrap(btnWrap->isChecked());
}

void TSqlForm::dbnvgr1Click(TNavigateBtn button)
{
    // The button takes no focus: a cell still being typed into would keep its text otherwise.
    if (button != TNavigateBtn::Cancel)
        SqlGrid->CommitEditor();
    switch (button) {
    case TNavigateBtn::First:
        SqlGrid->MoveToRow(0);
        break;
    // Prior and Next do not check the ends: on row 0 Prior passes -1, and on the last row Next
    // passes one past it, so MoveToRow has to cope with rows out of range.
    case TNavigateBtn::Prior:
        SqlGrid->MoveToRow(SqlGrid->currentIndex().row() - 1);
        break;
    case TNavigateBtn::Next:
        SqlGrid->MoveToRow(SqlGrid->currentIndex().row() + 1);
        break;
    case TNavigateBtn::Last:
        dbnvgr1Last();
        break;
    case TNavigateBtn::Insert:
        dbnvgr1Insert();
        break;
    case TNavigateBtn::Delete:
        dbnvgr1Delete();
        break;
    case TNavigateBtn::Edit:
        SqlGrid->edit(SqlGrid->currentIndex());
        break;
    case TNavigateBtn::Post:
        dbnvgr1Post();
        break;
    case TNavigateBtn::Cancel:
        dbnvgr1Cancel();
        break;
    case TNavigateBtn::Refresh:
        // Reading the records again lets go of what is not posted: asked first, as a new run is.
        if (!MayLoseGridEdits())
            break;
        SqlGrid->Model().CancelNewRow(); // posted by Yes, or let go by No
        if (TDataSet *dataSet = SqlGrid->Model().DataSet(); dataSet && dataSet->Active())
            dataSet->Refresh();
        SqlGrid->DataSetChanged();
        break;
    }
}

// Works from the grid inwards: the typed new row, then a record still in edit, then the cached
// changes to the database. ApplyUpdates comes last so that it includes what the first two steps
// posted; an error in one step skips the rest.
void TSqlForm::dbnvgr1Post()
{
    const int posted = SqlGrid->Model().PostNewRow();
    TUniQuery &query = FController.Query();
    // Post belongs to a record being edited or inserted; in other states there is nothing to post,
    // but cached changes may still wait for ApplyUpdates.
    if (query.Active() && (query.State() == dsEdit || query.State() == dsInsert))
        query.Post();
    FController.ApplyUpdates();
    SqlGrid->MoveToRow(posted);
}

// dbnvgr1Click does not commit the cell editor for this button, as that would first store the very
// text being cancelled.
void TSqlForm::dbnvgr1Cancel()
{
    SqlGrid->CancelCurrentRecord();
}

void TSqlForm::dbnvgr1Insert()
{
    TResultGridModel &model = SqlGrid->Model();
    // An earlier new row is left first, so at most one is open. This can move the rows, which is
    // why the current row is read afterwards.
    model.LeaveNewRow();
    // With no current cell the row is -1; max turns it into 0, so an empty grid gets its new row
    // at the top.
    const int row = std::max(SqlGrid->currentIndex().row(), 0);
    model.InsertNewRow(row);
    SqlGrid->MoveToRow(model.NewRow());
    // What the user types next fills the new row (the button takes no focus).
    if (model.NewRow() >= 0)
        SqlGrid->setFocus();
}

void TSqlForm::dbnvgr1Last()
{
    if (!RunGuarded([&] { FController.FetchToEnd(); }))
        return;
    // The model has to learn of the fetched rows before rowCount is read below, or the grid would
    // move to the old last row.
    SqlGrid->Model().RowsFetched();
    // The grid's last row: a new row not yet posted is a row of the grid but no record yet.
    SqlGrid->MoveToRow(SqlGrid->Model().rowCount() - 1);
}

// The question is the last condition, so without an open dataset or a current row the user is not
// asked at all.
void TSqlForm::dbnvgr1Delete()
{
    TResultGridModel &model = SqlGrid->Model();
    TDataSet *dataSet = model.DataSet();
    if (!dataSet || !dataSet->Active() || SqlGrid->currentIndex().row() < 0
        || !Confirm(QStringLiteral("Delete record?")))
        return;
    int row = SqlGrid->currentIndex().row();
    // A new row is no record of the dataset yet, so it is just dropped from the model;
    // DeleteRecord would hit a real record instead.
    if (row == model.NewRow()) {
        model.CancelNewRow();
    } else {
        // The new record is left first, as the dataset would; the rows may move up.
        model.LeaveNewRow();
        row = SqlGrid->currentIndex().row();
        model.DeleteRecord(row);
    }
    // Keeps the cursor in place unless the last row went: deleting row 4 of rows 0 to 4 leaves
    // four rows, and min(4, 3) moves to row 3. When the only row goes, the result is -1.
    SqlGrid->MoveToRow(std::min(row, model.rowCount() - 1));
}

// Opens the text viewer for long values: memos as text, variable bytes as hex. Clicks on other
// types do nothing more than select the cell.
void TSqlForm::SqlGridCellClick(int column)
{
    TField *field = SqlGrid->Model().Field(column);
    // The field reads from the dataset's current record, so the dataset has to move to the clicked
    // row before the value is taken; if it can't, nothing is shown.
    if (!field || !SqlGrid->Model().MoveTo(SqlGrid->currentIndex().row()))
        return;
    switch (field->DataType()) {
    case ftMemo:
    case ftWideMemo:
        TextViewer->ShowText(field->AsString());
        break;
    case ftVarBytes:
        TextViewer->ShowText(BytesToHex(field->GetAsBytes()));
        break;
    default:
        break;
    }
}

} // namespace tolvane
