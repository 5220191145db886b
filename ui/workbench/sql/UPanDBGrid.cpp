#include "ui/workbench/sql/UPanDBGrid.h"

#include "platform/UGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace tolvane {

namespace {

// Paints the columns of a column or whole selection blue.
class TMarkedColumnDelegate : public QStyledItemDelegate
{
public:
    TMarkedColumnDelegate(TResultGridModel &model, QObject *parent)
        : QStyledItemDelegate(parent), FModel(model)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (FModel.ColumnMarked(index.column())) {
            option->backgroundBrush = QBrush(Qt::blue);
            option->palette.setColor(QPalette::Text, Qt::white);
        }
    }

private:
    TResultGridModel &FModel;
};

} // namespace

TPanDBGrid::TPanDBGrid(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("SqlGrid"));
    setAccessibleName(QStringLiteral("Result"));
    setModel(&FModel);
    setItemDelegate(new TMarkedColumnDelegate(FModel, this));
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
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    verticalHeader()->setFixedWidth(FIndicatorWidth);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { Guarded([&] { TitleClick(column); }); });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this,
            [this](int row) { Guarded([&] { IndicatorClick(row); }); });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { Guarded([&] { CellClick(index); }); });
    connect(&FModel, &QAbstractItemModel::rowsInserted, this, [this] { LayoutChanged(); });
}

void TPanDBGrid::DataSetChanged()
{
    FModel.Reset();
    for (int column = 0; column < FModel.columnCount(); ++column) {
        resizeColumnToContents(column);
        if (columnWidth(column) > 200)
            setColumnWidth(column, 200);
    }
    LayoutChanged();
}

void TPanDBGrid::CopySelection()
{
    FSelectOptions.CopyToClipboard();
}

void TPanDBGrid::TitleClick(int column)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    FSelectOptions.SelectColumn(column);
    if (FModel.rowCount() > 0)
        setCurrentIndex(FModel.index(currentIndex().isValid() ? currentIndex().row() : 0, column));
    viewport()->update();
}

void TPanDBGrid::CellClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    setSelectionBehavior(QAbstractItemView::SelectItems);
    FSelectOptions.SelectCell(index.column(), index.row());
    emit cellClicked(index.column());
}

void TPanDBGrid::IndicatorClick(int row)
{
    FSelectOptions.SelectRow(row + 1);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    selectRow(row);
    viewport()->update();
}

void TPanDBGrid::selectAll()
{
    if (FSelectOptions.Mode() == TDBGridSelectOptions::smAll)
        return;
    FSelectOptions.SelectAll();
    setSelectionBehavior(QAbstractItemView::SelectItems);
    viewport()->update();
}

void TPanDBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0)
        LayoutChanged();
}

void TPanDBGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    LayoutChanged();
}

void TPanDBGrid::LayoutChanged()
{
    if (FModel.rowCount() == 0)
        return;
    int lastRow = rowAt(viewport()->height() - 1);
    if (lastRow < 0)
        lastRow = FModel.rowCount() - 1;
    const int needed = NeededIndicatorWidth(lastRow + 1, font().pointSize());
    if (needed <= FIndicatorWidth)
        return;
    FIndicatorWidth = needed;
    verticalHeader()->setFixedWidth(FIndicatorWidth);
}

} // namespace tolvane
