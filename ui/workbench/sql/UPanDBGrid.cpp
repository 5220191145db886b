#include "ui/workbench/sql/UPanDBGrid.h"

#include "platform/UGuard.h"
#include "platform/UScopeGuard.h"
#include "ui/base/UFonts.h"
#include "ui/workbench/sql/UFieldEditLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace tolvane {

namespace {

// Hands each data cell to the grid's painting hook before drawing it, paints the columns of a
// column or whole selection blue, and limits a text field's editor to the field's size.
class TPanCellDelegate : public QStyledItemDelegate
{
public:
    explicit TPanCellDelegate(TPanDBGrid &grid) : QStyledItemDelegate(&grid), FGrid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        FGrid.DrawColumnCell(index);
        QStyledItemDelegate::paint(painter, option, index);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (const TField *field = FGrid.Model().Field(index.column()); line && field)
            TFieldEditLimit::Apply(*line, *field);
        return editor;
    }

    // Every way out of an editor (Return, another cell, the focus leaving, a command) comes
    // here: an editor nobody typed into writes nothing, or its empty text would go over a null
    // and count the record, or a new row, as changed.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (const auto *line = qobject_cast<const QLineEdit *>(editor); line && !line->isModified())
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (FGrid.Model().ColumnMarked(index.column())) {
            option->backgroundBrush = QBrush(Qt::blue);
            option->palette.setColor(QPalette::Text, Qt::white);
        }
    }

private:
    TPanDBGrid &FGrid;
};

} // namespace

TPanDBGrid::TPanDBGrid(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("SqlGrid"));
    setAccessibleName(QStringLiteral("Result"));
    setModel(&FModel);
    setItemDelegate(new TPanCellDelegate(*this));
    FSelectOptions.SetGrid(&FModel);
    FSelectOptions.SetClipboardText = [](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
    };
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Fixed row heights: a million rows cost nothing to lay out.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FitRowsToFont();
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    LayoutChanged();
    horizontalHeader()->setSectionsClickable(true);
    // A press on a title or a record number chooses what a copy takes and nothing else: the
    // view's own selecting of the whole column or row would move the current cell to the top
    // row or the leftmost column, where a paste or a typed key would then land.
    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        disconnect(header, SIGNAL(sectionPressed(int)), this, nullptr);
        disconnect(header, SIGNAL(sectionEntered(int)), this, nullptr);
    }
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { Guarded([&] { TitleClick(column); }); });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this,
            [this](int row) { Guarded([&] { IndicatorClick(row); }); });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { Guarded([&] { CellClick(index); }); });
    connect(&FModel, &QAbstractItemModel::rowsInserted, this, [this] { WidenForRowsInSight(); });
    // Every reset of the rows (a result read again, a navigator Cancel, Delete or Post) clears
    // the marks, not the selection.
    connect(&FModel, &QAbstractItemModel::modelReset, this, [this] { FSelectOptions.RemarkColumns(); });
    // Rows read anew (a new result) leave the view without a current cell, and no move is
    // told: row and cell copies take the first record, where the new result stands.
    connect(&FModel, &QAbstractItemModel::modelReset, this,
            [this] { FSelectOptions.SetCurrentRow(0); });
}

void TPanDBGrid::DataSetChanged()
{
    FModel.Reset();
    for (int column = 0; column < FModel.columnCount(); ++column) {
        resizeColumnToContents(column);
        if (columnWidth(column) > 200)
            setColumnWidth(column, 200);
    }
    WidenForRowsInSight();
}

void TPanDBGrid::MoveToRow(int row)
{
    if (row < 0 || row >= FModel.rowCount())
        return;
    // Rows the model added since the last layout (a fetch to the end) are laid out first, or the
    // scroll range would not reach them yet.
    executeDelayedItemsLayout();
    setCurrentIndex(FModel.index(row, std::max(currentIndex().column(), 0)));
    // Scrolled to also when it was the current cell already and the user scrolled away.
    scrollTo(currentIndex());
}

bool TPanDBGrid::EditorChanged() const
{
    if (state() != EditingState)
        return false;
    const auto *line = qobject_cast<const QLineEdit *>(indexWidget(currentIndex()));
    return !line || line->isModified();
}

void TPanDBGrid::CommitEditor()
{
    if (state() != EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TPanDBGrid::DropEditor()
{
    if (state() != EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TPanDBGrid::CancelCurrentRecord()
{
    DropEditor();
    const int row = currentIndex().row();
    FModel.CancelRecord(row);
    MoveToRow(std::min(row, FModel.rowCount() - 1));
}

void TPanDBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // A message about the value, shown while the editor wrote it, holds the window's activation
    // as the editor closes: the grid keeps the keyboard for when the window comes back, or it
    // would go to the window's first control.
    const QWidget *keyboard = window()->focusWidget();
    const bool typedInto = keyboard && (keyboard == editor || editor->isAncestorOf(keyboard));
    QTableView::closeEditor(editor, hint);
    if (typedInto && !hasFocus())
        setFocus();
}

void TPanDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!current.isValid())
        return;
    FSelectOptions.SetCurrentRow(current.row());
    // A chosen cell is the grid's current cell, however the user moved to it: a copy takes the
    // cell the keyboard went to, not the one clicked last.
    if (FSelectOptions.Mode() == TDBGridSelectOptions::smCell)
        FSelectOptions.SelectCell(current.column(), current.row());
}

void TPanDBGrid::CopySelection()
{
    FSelectOptions.CopyToClipboard();
}

void TPanDBGrid::TitleClick(int column)
{
    FSelectOptions.SelectColumn(column);
    ApplyOptions();
    if (FModel.rowCount() > 0)
        setCurrentIndex(FModel.index(currentIndex().isValid() ? currentIndex().row() : 0, column));
    viewport()->update();
}

void TPanDBGrid::CellClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    FSelectOptions.SelectCell(index.column(), index.row());
    ApplyOptions();
    emit cellClicked(index.column());
}

void TPanDBGrid::IndicatorClick(int row)
{
    FSelectOptions.SelectRow(row + 1);
    ApplyOptions();
    // The record moves, the column stays where it was.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    selectionModel()->setCurrentIndex(FModel.index(row, column),
                                      QItemSelectionModel::ClearAndSelect |
                                          QItemSelectionModel::Rows);
    viewport()->update();
}

void TPanDBGrid::FixedCellClick(int column, int row)
{
    if (!FModel.Usable() || column != 0 || row != 0
        || FSelectOptions.Mode() == TDBGridSelectOptions::smAll)
        return;
    FSelectOptions.SelectAll();
    ApplyOptions();
    viewport()->update();
}

void TPanDBGrid::selectAll()
{
    FixedCellClick(0, 0);
}

void TPanDBGrid::ApplyOptions()
{
    if (FModel.Options().testFlag(dgRowSelect)) {
        setSelectionBehavior(QAbstractItemView::SelectRows);
        return;
    }
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // The behaviour only rules later selections: a row highlighted before goes now, and the
    // current cell alone stays highlighted.
    if (currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void TPanDBGrid::DrawColumnCell(const QModelIndex &index)
{
    if (index.column() == 0)
        WidenIndicator(FModel.RecordAt(index.row()) + 1);
}

void TPanDBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0)
        WidenForRowsInSight();
}

void TPanDBGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    WidenForRowsInSight();
}

void TPanDBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitRowsToFont();
}

void TPanDBGrid::FitRowsToFont()
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void TPanDBGrid::WidenForRowsInSight()
{
    if (FModel.rowCount() == 0)
        return;
    int lastRow = rowAt(viewport()->height() - 1);
    if (lastRow < 0)
        lastRow = FModel.rowCount() - 1;
    // The highest record number in sight: a new record above it has no number of its own.
    const int newRow = FModel.NewRow();
    WidenIndicator(lastRow + 1 - (newRow >= 0 && newRow <= lastRow ? 1 : 0));
}

void TPanDBGrid::WidenIndicator(int recordNumber)
{
    const int needed = NeededIndicatorWidth(recordNumber, FontSizeOf(font()));
    if (needed <= FIndicatorWidth)
        return;
    FIndicatorWidth = needed;
    LayoutChanged();
}

void TPanDBGrid::paintEvent(QPaintEvent *event)
{
    FPainting = true;
    const TScopeExit painted([this] { FPainting = false; });
    QTableView::paintEvent(event);
}

void TPanDBGrid::LayoutChanged()
{
    verticalHeader()->setFixedWidth(FIndicatorWidth);
    // The cells move right of the wider record numbers. While the rows are drawn, or the view
    // lays itself out already (it then passes over a layout asked of it), they move once that
    // is done.
    if (!FPainting)
        updateGeometries();
    if (viewportMargins().left() != FIndicatorWidth)
        QMetaObject::invokeMethod(this, &TPanDBGrid::updateGeometries, Qt::QueuedConnection);
}

} // namespace tolvane
