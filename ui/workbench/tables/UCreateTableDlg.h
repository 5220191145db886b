#pragma once
#include "ui/workbench/tables/data/UCreateTableCommand.h"
#include "ui/workbench/tables/data/UCreateTableController.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TCreateTableDlg;
}

namespace tolvane {

class TGrCustomGridControl;
class TGrReportGrid;
class TSqlMessageForm;

// "Create Table": a table's name, schema, columns and indexes, the SQL they make, and OK, which
// checks them, creates the table and shows the result with its SQL.
class TCreateTableDlg : public QDialog, public ICreateTableDialog
{
    Q_OBJECT

public:
    explicit TCreateTableDlg(QWidget *parent = nullptr);
    ~TCreateTableDlg() override;

    void SetViewOnly() override;
    void SetTableCreator(TTableCreator *creator) override;
    void SetDictionary(TDBDictionary *dictionary) override;
    void SetTableName(const QString &name) override;
    QString GetTableName() const override;
    void SetFieldList(const TStringList *list) override;
    void LoadFieldList() override;
    void LoadTableInfo(const TTableInfo &info) override;
    bool ShowModalCreated() override;

    void SelectSchema(const QString &schema) override;
    bool Validate();
    void ShowSql();
    bool CreateTable();
    void ApplyFieldTypeMode();
    bool Created() const { return FCreated; }
    TCreateTableController &Controller() { return FController; }
    TSqlMessageForm &MessageForm() const { return *FMessageForm; }

    void OKBtnClick();
    // The field type mode changed: every column takes the mode's type (not while showing).
    void cbbFieldTypeModeChange();
    // A cell of either grid was edited.
    void grdColumnsAfterEdit(TGrCustomGridControl &sender, int column, const QString &value, int row);
    void CancelBtnClick();
    void pmiViewSQLClick();
    void pmiViewFormClick();
    void btnInsertColumnClick();
    void btnDeleteColumnClick();
    void btnInsertIndexClick();
    void btnDeleteIndexClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetUpGrids();
    // The controller's content into the controls, and back.
    void ShowLoadedContent();
    void ShowContent();
    void ReadContent();
    void ShowSchemas();
    void ActivateTabs();
    void FocusCheck(const TCreateTableCheck &check);
    void InsertRow(TGrReportGrid &grid);
    void DeleteRow(TGrReportGrid &grid, TCreateTableController::TDeleteFrom from);

    std::unique_ptr<Ui::TCreateTableDlg> FUi;
    TCreateTableController FController;
    TSqlMessageForm *FMessageForm = nullptr;
    QWidget *FSql = nullptr;
    bool FViewOnly = false;
    bool FCreated = false;
    bool FShowing = false;
};

} // namespace tolvane
