#pragma once
// The model behind the package contents grid: a title row and string cells, like a string grid.
// Grid row 0 is the title row; grid rows 1 and on are the model's rows 0 and on.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>
#include <QVector>

namespace tolvex {

// One data row of the grid: a text per column, and the row's tooltip, which travels with the row
// when it is sorted; the package entry it shows, and whether the user left that out (the row is
// then drawn dimmed, in italics).
struct GridRow {
    QStringList cells;
    QString tip;
    QString entry{};
    bool leftOut = false;
};

class PackageGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PackageGridModel(QObject* parent = nullptr);

    // Sizes in grid terms: rows include the title row.
    void setColumnCount(int columns);
    void setRowCount(int gridRows);
    int gridRowCount() const { return int(m_rows.size()) + 1; }
    QString cell(int gridRow, int column) const;
    void setCell(int gridRow, int column, const QString& text);
    // Replaces all data rows at once; rows with fewer cells than columns are padded.
    void setRows(QVector<GridRow> rows);
    // The tooltip given with a row; empty when none was.
    QString rowTip(int gridRow) const;
    // The row as it was given (an empty one past the last).
    GridRow row(int gridRow) const;

    // Sorts the data rows by a column, stable, ascending or descending, with or without regard
    // to letter case (locale-aware text order). The grid remembers the column and direction.
    void sortRows(int column, Qt::SortOrder order, Qt::CaseSensitivity cs);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The grid's own title-click sort: letter case ignored.
    void sort(int column, Qt::SortOrder order) override;

private:
    int m_columns = 0;
    QStringList m_titles;
    QVector<GridRow> m_rows;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// The grid itself: a vertical scroll bar only. Its last column runs far past the right edge, so
// nothing (keys, wheel, making a far cell current) may take it sideways into empty space.
class PackageGridView : public QTableView {
    Q_OBJECT
public:
    explicit PackageGridView(QWidget* parent = nullptr);

protected:
    void updateGeometries() override;
};

// The titles of the grid. A title wider than the view is drawn as far as it shows, so the sort
// arrow, which the style puts at a title's right end, stays in sight on the last column too.
class PackageGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit PackageGridHeader(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

} // namespace tolvex
