#pragma once
// The SQL window: an editor with the SQL highlighter, a result grid and a message pane. It runs
// the editor's text or selection on the database it is bound to (TSqlFormController holds the
// run and its state; this class shows it), loads and saves SQL files and records them in the
// recent list, shows long cells in the text viewer, and applies the grid's edits on Post. A run
// goes on while the window stays live, under a run controller (Run off, Stop on): closing asks
// before it stops a running statement, and before a changed script or the grid's edits that are
// not posted are discarded. A fetch to the end serves the event loop, and the window refuses to
// close meanwhile.
#include "ui/workbench/run/data/URunController.h"
#include "ui/workbench/shell/UWorkbenchClasses.h"
#include "ui/workbench/sql/UNavigatorImages.h"
#include "ui/workbench/sql/data/USqlFormController.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QLabel;
class QToolBar;
class QMenu;

namespace Ui {
class TSqlForm;
}

namespace tolvane {

class TPanDBGrid;
class TSqlMruList;
class TSxEdit;
class TSxSQLSx;
class TTextViewerForm;

class TSqlForm : public QWidget, public ISqlForm
{
    Q_OBJECT

public:
    explicit TSqlForm(QWidget *parent = nullptr);
    ~TSqlForm() override;

    // ISqlForm.
    void SetDBObjectFactory(TDBObjectFactory *factory) override;
    void LoadSqlFile(const QString &fileName) override;
    void RunSqlStatement(const QString &sql) override;
    bool MayDiscardScript() override;
    bool WouldAskBeforeClosing() override;
    void DiscardScript() override;
    void SetCatalogChangedHandler(std::function<void()> handler) override;

    void SetFactory(TDBObjectFactory *factory);
    void SetSqlText(const QString &text);
    // Runs the selection, or the whole text without one.
    void RunSql();
    // Runs the text in a modal window of its own; the caller frees this window afterwards.
    void RunModal();
    // A modal SQL window on the factory that runs the statement (the destination page's result).
    static void ShowStatementModal(TDBObjectFactory &factory, const QString &sql);

    void actRunSqlExecute();
    void actClearExecute();
    void actCopyGridExecute();
    void actPasteGridExecute();
    void actPauseExecute();
    void Font1Click();
    void tbLoadClick();
    void tbSaveClick();
    void btnWrapClick();
    // A button of the navigator: moves, edits, or posts (which applies the cached edits).
    void dbnvgr1Click(TNavigateBtn button);
    // The navigator's post applies the cached edits.
    void dbnvgr1Post();
    // The navigator's cancel: the text being typed and the current row's edits not yet applied
    // go; the other rows keep theirs.
    void dbnvgr1Cancel();
    // The navigator's insert opens a new record before the current one for the user to fill
    // (Post adds it); its delete asks first.
    void dbnvgr1Insert();
    void dbnvgr1Delete();
    // The navigator's last (and Ctrl+End in the grid): fetches to the end with progress; Break
    // stops it with the rows fetched so far.
    void dbnvgr1Last();
    void SqlGridCellClick(int column);

    TSqlFormController &Controller() { return FController; }
    TSqlMruList &MruList() { return *FMruList; }

    QToolBar *ToolBar2;
    QStatusBar *SqlStatusBar;
    QLabel *StatusPanel;
    QSplitter *Splitter;
    TSxEdit *edtSql;
    QStackedWidget *LowerArea;
    QWidget *pnlGrid;
    QToolBar *ToolBar1;
    TPanDBGrid *SqlGrid;
    QWidget *pnlInfo;
    QPlainTextEdit *memInfo;
    TTextViewerForm *TextViewer;
    QAction *actRunSql, *actClear, *actPause, *actCopyGrid, *actPasteGrid, *tbLoad, *tbSave,
        *btnWrap, *actFont;
    QAction *actFirst, *actPrior, *actNext, *actLast, *actInsert, *actDelete, *actEdit, *actPost,
        *actCancel, *actRefresh;
    QMenu *pmGrid;

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing the window ends here: a running statement is stopped when the user
    // agrees, and a changed script kept when the user wants it; refused during a fetch to the
    // end (it is on the stack below).
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *AddAction(const QString &name, const QString &text, const QString &hint,
                       const char *icon, int fallbackIcon, void (TSqlForm::*handler)());
    void CreateEditor();
    void CreateLowerArea();
    void ShowState();
    // Asks before the grid's edits that are not posted are lost: Yes posts them, No lets them
    // go, Cancel keeps them (false).
    bool MayLoseGridEdits();
    // A new record open in the grid, a record in edit, or cached changes not applied.
    bool GridEditsPending();
    void SetBusy(bool running);
    // True when no statement runs, or the user agreed to stop it and it has ended.
    bool MayStopRun();
    // Asks the question before a changed script is replaced: Yes saves it, No lets it go,
    // Cancel keeps it (false).
    bool MayReplaceChangedScript(const QString &question);
    // Runs work that serves the event loop under the run controller; false, with the user told,
    // when another run goes on.
    bool RunGuarded(const std::function<void()> &work);
    // Saves the editor's text to a file the user picks, the window's own file proposed; false
    // when none was picked.
    bool SaveSqlFile();
    // The file to save to; empty when cancelled. Replacing a file other than the window's own
    // is asked first: No picks again, Cancel saves nothing.
    QString PickSaveFile();
    // A file name picked in an open or save dialog; empty when cancelled. The save dialog
    // proposes the window's own file.
    QString PickFile(bool save);

    std::unique_ptr<Ui::TSqlForm> FUi;
    TSqlFormController FController;
    std::unique_ptr<TSqlMruList> FMruList;
    std::unique_ptr<TSxSQLSx> FHighlighter;
    TRunController FRun{TRunController::TScope::Window};
    // The file the editor's text was loaded from or last saved to.
    QString FFileName;
};

} // namespace tolvane
