/*
 * Connects the XML source part's view logic to the Qt controls of a page form, in both directions.
 * User actions arrive as Qt signals and are turned into the view's "OnChange" events or, for an
 * opened tree node, into NodeExpanding. The base view reads and writes the controls through the
 * accessors here and fills the preview through the grid adapter. Several setters raise the same
 * signals as the user would, so a few of them carry a flag or a signal blocker to keep the two
 * apart.
 */
#include "ui/workbench/pages/source/UXmlSourceFormView.h"

#include "platform/UFormatSettings.h"
#include "platform/UGuard.h"
#include "platform/UScopeGuard.h"
#include "ui/base/UFonts.h"
#include "ui/base/data/UCursors.h"
#include "ui/editor/SxEditView.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/workbench/pages/source/ULoadPrompt.h"
#include "ui/workbench/pages/source/UXmlSourceFormPackage.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTreeView>

#include <cmath>

namespace tolvane {

void TTablePreviewGrid::SetSize(int columnCount, int rowCount)
{
    // Cells that survive a resize would keep their old text: going from 5 by 10 to 3 by 4 would
    // leave 12 filled cells, so the contents go first.
    FTable.clearContents();
    FTable.setColumnCount(columnCount);
    FTable.setRowCount(rowCount);
}

// The interface names the column first, the table widget the row first. The table owns the new
// item and deletes the one it replaces.
void TTablePreviewGrid::SetCell(int column, int row, const QString &text)
{
    // A value of megabytes would be laid out again at every paint: the cell shows its start.
    FTable.setItem(row, column, new QTableWidgetItem(CutShown(text)));
}

int TTablePreviewGrid::ColumnWidth(int column) const
{
    // The padding taken off here is put back by SetColumnWidth, so a width read and written again
    // is unchanged: with a padding of 8, a section of 100 reads as 92 and is set to 100 again.
    return FTable.columnWidth(column) - TableCellPadding(FTable);
}

void TTablePreviewGrid::SetColumnWidth(int column, int width)
{
    FTable.setColumnWidth(column, width + TableCellPadding(FTable));
}

int TTablePreviewGrid::FontSize() const
{
    return FontSizeOf(FTable.font());
}

int TTablePreviewGrid::TextWidth(const QString &text) const
{
    // Rounded up: a column a fraction of a pixel too narrow cuts its text.
    return int(std::ceil(QFontMetricsF(FTable.font()).horizontalAdvance(text)));
}

TXmlSourceFormView::TXmlSourceFormView(TXmlSourceFormPackage &package)
    : TXmlSourceView({package.edtDataFile, package.cbbShowAs, package.tvNodes,
                      package.cbbSublevel, package.cbbRecordOn}),
      FPackage(package), FGrid(*package.grdSheet)
{
    // The model goes in before Connect, because setModel gives the tree a new selection model and
    // Connect attaches to that one.
    FPackage.tvNodes->setModel(&Nodes());
    Connect();
}

TXmlSourceFormView::~TXmlSourceFormView()
{
    // The tree does not own its model, so it is detached here while the model still exists.
    FPackage.tvNodes->setModel(nullptr);
}

void TXmlSourceFormView::Connect()
{
    const QString onChange = QStringLiteral("OnChange");
    // Makes one handler per control, with that control as the event's sender. The handler takes no
    // arguments, so it fits signals with different parameters, such as an index or a pair of
    // nodes.
    auto fire = [this, onChange](QObject *control) {
        return [this, onChange, control] { Guarded([&] { FireEvent(control, onChange); }); };
    };
    QObject::connect(FPackage.edtDataFile, &TVxFileDirEdit::nameEntered, FPackage.edtDataFile,
                     fire(FPackage.edtDataFile));
    QObject::connect(FPackage.cbbShowAs, &QComboBox::currentIndexChanged, FPackage.cbbShowAs,
                     fire(FPackage.cbbShowAs));
    QObject::connect(FPackage.cbbSublevel, &QComboBox::currentIndexChanged, FPackage.cbbSublevel,
                     fire(FPackage.cbbSublevel));
    QObject::connect(FPackage.cbbRecordOn, &QComboBox::currentIndexChanged, FPackage.cbbRecordOn,
                     fire(FPackage.cbbRecordOn));
    // This connection belongs to the present selection model; another setModel call on the tree
    // would leave it behind.
    QObject::connect(FPackage.tvNodes->selectionModel(), &QItemSelectionModel::currentChanged,
                     FPackage.tvNodes, fire(FPackage.tvNodes));
    QObject::connect(FPackage.tvNodes, &QTreeView::expanded, FPackage.tvNodes,
                     [this](const QModelIndex &node) {
                         // Nodes opened by ShowExpanded emit the same signal, and only those the
                         // user opens should reach NodeExpanding.
                         if (!FExpandingInCode)
                             Guarded([&] { NodeExpanding(node); });
                     });
}

QString TXmlSourceFormView::DataFileText() const
{
    return FPackage.edtDataFile->FileName();
}

void TXmlSourceFormView::SetDataFileText(const QString &fileName)
{
    FPackage.edtDataFile->SetFileName(fileName);
}

bool TXmlSourceFormView::CanFocusDataFile() const
{
    // isVisible is also false while a parent of the edit is hidden, for instance when its page is
    // not the one shown.
    return FPackage.edtDataFile->isEnabled() && FPackage.edtDataFile->isVisible();
}

QString TXmlSourceFormView::ShowAsText() const
{
    return FPackage.cbbShowAs->currentText();
}

void TXmlSourceFormView::ShowFileView(bool fileView)
{
    FPackage.tvNodes->setVisible(!fileView);
    FPackage.edtFileContent->setVisible(fileView);
}

void TXmlSourceFormView::SetFileContent(const QString &text)
{
    FPackage.edtFileContent->SetText(text);
}

QModelIndex TXmlSourceFormView::SelectedNode() const
{
    // The index is invalid when the tree has no current node.
    return FPackage.tvNodes->currentIndex();
}

void TXmlSourceFormView::SelectNode(const QModelIndex &node)
{
    // Moving to another node emits currentChanged, so this fires the tree's "OnChange" just as a
    // click does.
    FPackage.tvNodes->setCurrentIndex(node);
}

void TXmlSourceFormView::ShowExpanded(const QModelIndex &node)
{
    FExpandingInCode = true;
    // The expanded signal is emitted before expand returns, so the flag covers it; the scope guard
    // clears the flag even if a handler throws.
    const TScopeExit done([this] { FExpandingInCode = false; });
    FPackage.tvNodes->expand(node);
}

void TXmlSourceFormView::ScrollTreeToTop()
{
    FPackage.tvNodes->scrollToTop();
}

QString TXmlSourceFormView::SublevelText() const
{
    return FPackage.cbbSublevel->currentText();
}

bool TXmlSourceFormView::SelectSublevel(const QString &text)
{
    // A text that is not in the list gives -1. Passing that on would clear the selection, so the
    // present choice stays and the caller gets false.
    const int index = FPackage.cbbSublevel->findText(text, Qt::MatchExactly);
    if (index >= 0)
        FPackage.cbbSublevel->setCurrentIndex(index);
    return index >= 0;
}

QString TXmlSourceFormView::RecordOnText() const
{
    return FPackage.cbbRecordOn->currentText();
}

void TXmlSourceFormView::SetRecordOnItems(const QStringList &names)
{
    // Filling the list is no choice of the user's.
    const QSignalBlocker quiet(FPackage.cbbRecordOn);
    FPackage.cbbRecordOn->clear();
    FPackage.cbbRecordOn->addItems(names);
    // A combo box may select the first item added to an empty list by itself; -1 undoes that, so
    // RecordOnText is empty until a name is chosen.
    FPackage.cbbRecordOn->setCurrentIndex(-1);
}

bool TXmlSourceFormView::SelectRecordOn(const QString &name)
{
    // Unlike the filling of the list, this choice is not blocked: a new index fires the "OnChange"
    // event. An unknown name changes nothing and returns false.
    const int index = FPackage.cbbRecordOn->findText(name, Qt::MatchExactly);
    if (index >= 0)
        FPackage.cbbRecordOn->setCurrentIndex(index);
    return index >= 0;
}

void TXmlSourceFormView::SetValueNodeText(const QString &text)
{
    // A long element name is shortened in its middle; the whole of it shows in the tooltip.
    FPackage.lblValueNode->setText(text);
    FPackage.lblValueNode->setToolTip(text);
}

void TXmlSourceFormView::SetRowsText(const QString &text)
{
    FPackage.lblRows->setText(text);
}

int TXmlSourceFormView::PreviewColumnCount() const
{
    return FPackage.grdSheet->columnCount();
}

std::unique_ptr<ICancelPrompt> TXmlSourceFormView::NewLoadPrompt(const QString &fileName)
{
    return std::make_unique<TProgressCancelPrompt>(FPackage.edtDataFile->window(), fileName);
}

// Each true needs a matching false. For the calls true, true, false, false the depth runs 1, 2, 1,
// 0: the hourglass is set at the first call and the old cursor returns at the last.
void TXmlSourceFormView::SetBusy(bool busy)
{
    // Busy spans nest (a load expands and previews); the outermost one restores the cursor.
    if (busy && FBusyDepth++ == 0) {
        // The cursor found is kept rather than a default assumed, since the caller may have set
        // its own.
        FCursorBefore = ScreenCursor();
        SetScreenCursor(crHourGlass);
    } else if (!busy && --FBusyDepth == 0) {
        SetScreenCursor(FCursorBefore);
    }
}

} // namespace tolvane
