#pragma once
#include "ui/workbench/pages/source/data/UPreviewGrid.h"
#include "ui/workbench/pages/source/data/UXmlSourceView.h"

class QTableWidget;

namespace tolvane {

class TXmlSourceFormPackage;

// The string grid of the preview over a table widget. Its widths are those of a column's text:
// the cell's margins come on top.
class TTablePreviewGrid : public IPreviewGrid
{
public:
    explicit TTablePreviewGrid(QTableWidget &table) : FTable(table) {}
    void SetSize(int columnCount, int rowCount) override;
    void SetCell(int column, int row, const QString &text) override;
    int ColumnWidth(int column) const override;
    void SetColumnWidth(int column, int width) override;
    int FontSize() const override;
    int TextWidth(const QString &text) const override;

private:
    QTableWidget &FTable;
};

// The XML source part over the controls of a page form: the controls' signals fire the view's
// events (the file edit's when its name is complete), the accessors read and write the controls.
class TXmlSourceFormView : public TXmlSourceView
{
public:
    explicit TXmlSourceFormView(TXmlSourceFormPackage &package);
    ~TXmlSourceFormView() override;

protected:
    QString DataFileText() const override;
    void SetDataFileText(const QString &fileName) override;
    bool CanFocusDataFile() const override;
    QString ShowAsText() const override;
    void ShowFileView(bool fileView) override;
    void SetFileContent(const QString &text) override;
    QModelIndex SelectedNode() const override;
    void SelectNode(const QModelIndex &node) override;
    void ShowExpanded(const QModelIndex &node) override;
    void ScrollTreeToTop() override;
    QString SublevelText() const override;
    bool SelectSublevel(const QString &text) override;
    QString RecordOnText() const override;
    void SetRecordOnItems(const QStringList &names) override;
    bool SelectRecordOn(const QString &name) override;
    void SetValueNodeText(const QString &text) override;
    void SetRowsText(const QString &text) override;
    IPreviewGrid &PreviewGrid() override { return FGrid; }
    int PreviewColumnCount() const override;
    void SetBusy(bool busy) override;
    std::unique_ptr<ICancelPrompt> NewLoadPrompt(const QString &fileName) override;

private:
    void Connect();

    TXmlSourceFormPackage &FPackage;
    TTablePreviewGrid FGrid;
    bool FExpandingInCode = false;
    int FBusyDepth = 0;
    int FCursorBefore = 0;
};

} // namespace tolvane
