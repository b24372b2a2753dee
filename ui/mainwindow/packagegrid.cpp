/*
 * Holds the grid's titles and data rows as text, sorts them, and draws them in a table that never
 * scrolls sideways. Callers count the title as grid row 0, while Qt's model calls count data rows
 * from 0, so the methods convert by one between the two. Whatever replaces or resizes the rows
 * pads or cuts them to m_columns cells within a model reset, and setCell relies on that width.
 * Sorting reorders the rows in place and moves the view's selection and current row along with
 * them.
 */
#include "ui/mainwindow/packagegrid.h"

#include "core/sortedlist.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>

namespace tolvex {

namespace {
// Exactly `columns` cells, empty ones added at the end.
void fitCells(QStringList& cells, int columns) {
    while (cells.size() < columns)
        cells << QString();
    cells = cells.mid(0, columns);
}
} // namespace

PackageGridModel::PackageGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void PackageGridModel::setColumnCount(int columns) {
    beginResetModel();
    m_columns = columns;
    fitCells(m_titles, columns);
    for (GridRow& row : m_rows)
        fitCells(row.cells, columns);
    endResetModel();
}

void PackageGridModel::setRowCount(int gridRows) {
    // The title takes one grid row: 2 grid rows leave one data row, while 1, 0 or less leave none.
    const int rows = std::max(0, gridRows - 1);
    beginResetModel();
    m_rows.resize(rows);
    for (GridRow& row : m_rows)
        fitCells(row.cells, m_columns);
    endResetModel();
}

QString PackageGridModel::cell(int gridRow, int column) const {
    if (column < 0 || column >= m_columns)
        return QString();
    if (gridRow == 0)
        return m_titles.value(column);
    // value() gives an empty row or text when out of range, so reading past the last row needs no
    // check here; setCell indexes directly and does.
    return m_rows.value(gridRow - 1).cells.value(column);
}

void PackageGridModel::setCell(int gridRow, int column, const QString& text) {
    if (column < 0 || column >= m_columns)
        return;
    if (gridRow == 0) {
        m_titles[column] = text;
        emit headerDataChanged(Qt::Horizontal, column, column);
        return;
    }
    if (gridRow < 1 || gridRow > m_rows.size())
        return;
    m_rows[gridRow - 1].cells[column] = text;
    const QModelIndex i = index(gridRow - 1, column);
    emit dataChanged(i, i);
}

// The rows stay in the order given, even if a sort column is remembered; a caller that wants them
// sorted calls sortRows afterwards. The reset also drops the view's selection and current row.
void PackageGridModel::setRows(QVector<GridRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    for (GridRow& row : m_rows)
        fitCells(row.cells, m_columns);
    endResetModel();
}

void PackageGridModel::sortRows(int column, Qt::SortOrder order, Qt::CaseSensitivity cs) {
    m_sortColumn = column;
    m_sortOrder = order;
    // This comes before the persistent indexes are read, because views and selection models may
    // store more of them in answer to it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Row numbers are sorted instead of the rows, so that it is known afterwards where each row
    // went.
    QVector<int> order_(m_rows.size());
    for (int i = 0; i < order_.size(); ++i)
        order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const int r =
            localeCompare(m_rows[a].cells.value(column), m_rows[b].cells.value(column), cs);
        // Descending turns the comparison round instead of reversing the result, so equal rows
        // keep their order in both directions.
        return order == Qt::AscendingOrder ? r < 0 : r > 0;
    });
    QVector<GridRow> sorted;
    sorted.reserve(m_rows.size());
    QVector<int> newPlace(m_rows.size());
    // order_ maps new place to old row and newPlace the reverse. Names C, A, B ascending give
    // order_ 1, 2, 0 and newPlace 2, 0, 1: C, once row 0, is now row 2.
    for (int i = 0; i < order_.size(); ++i) {
        sorted << m_rows[order_[i]];
        newPlace[order_[i]] = i;
    }
    m_rows = std::move(sorted);
    QModelIndexList after;
    // index() checks against the row count, so m_rows has to be filled again before this loop.
    for (const QModelIndex& i : before)
        after << index(newPlace.value(i.row()), i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString PackageGridModel::rowTip(int gridRow) const {
    if (gridRow < 1 || gridRow > m_rows.size())
        return QString();
    return m_rows[gridRow - 1].tip;
}

GridRow PackageGridModel::row(int gridRow) const {
    return m_rows.value(gridRow - 1);
}

int PackageGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PackageGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant PackageGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    if (role == Qt::ForegroundRole || role == Qt::FontRole) {
        // An empty answer leaves an ordinary row to the view's own colour and font.
        if (!m_rows.value(index.row()).leftOut)
            return QVariant();
        if (role == Qt::ForegroundRole)
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    if (role == Qt::ToolTipRole) {
        const QString tip = rowTip(index.row() + 1);
        // A row without a tip falls through to the cell's text, which lets a text cut by its
        // column be read in full.
        if (!tip.isEmpty())
            return tip;
    } else if (role != Qt::DisplayRole) {
        return QVariant();
    }
    return m_rows.value(index.row()).cells.value(index.column());
}

QVariant PackageGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PackageGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void PackageGridModel::sort(int column, Qt::SortOrder order) {
    sortRows(column, order, Qt::CaseInsensitive);
}

PackageGridView::PackageGridView(QWidget* parent) : QTableView(parent) {
    // Replaced before anything else is set up, so that later settings made through
    // horizontalHeader() reach this header.
    setHorizontalHeader(new PackageGridHeader(this));
}

void PackageGridView::updateGeometries() {
    QTableView::updateGeometries();
    // The view sets the sideways range here whenever sizes change; without a range every
    // sideways scroll stays at the left edge.
    horizontalScrollBar()->setRange(0, 0);
}

PackageGridHeader::PackageGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true); // as the view's own titles are: a click sorts
}

void PackageGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // With columns of 110, 48 and 230 the last title starts at 388; in a view 500 wide, a title
    // 2000 wide is painted as 112 pixels, with the arrow at their right end.
    const QRect shown = rect.intersected(viewport()->rect());
    if (!shown.isEmpty())
        QHeaderView::paintSection(painter, shown, logicalIndex);
}

} // namespace tolvex
