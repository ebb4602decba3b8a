// The table control both field book screens use: a rectangle of text cells addressed through a
// selected cell (Row, Col, Text), grown and shrunk only by AddItem / RemoveItem.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QTableView>
#include <vector>

namespace kovanta {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(int columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    qsizetype Rows() const { return static_cast<qsizetype>(cells_.size()) / columns_; }
    int Columns() const { return columns_; }
    const QString& Cell(qsizetype row, int col) const;
    void SetCell(qsizetype row, int col, const QString& text);
    void AppendRow(const QString& firstCell);
    void RemoveRow(qsizetype row);
    // Bulk fill used when many rows arrive at once (opening a big file).
    void AppendRows(std::vector<QString>&& cellsRowMajor);

private:
    int columns_;
    std::vector<QString> cells_;  // row-major, columns_ cells a row
};

class Grid : public QTableView {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr, int columns = 5);

    // Selected cell. Selecting a row or column out of range is ignored.
    qsizetype Row() const { return row_; }
    void SetRow(qsizetype row);
    int Col() const { return col_; }
    void SetCol(int col);
    // Text of the selected cell; the empty text for a cell never written.
    QString Text() const;
    void SetText(const QString& text);

    // Appends one row; itemText becomes its column 0, the other cells are empty.
    void AddItem(const QString& itemText);
    // Removes a row. Returns false when there is no such row.
    bool RemoveItem(qsizetype row);
    void SetColWidth(int col, int twips);
    int ColWidth(int col) const;  // twips

    qsizetype Rows() const { return model_->Rows(); }
    int Cols() const { return model_->Columns(); }
    // Direct read access for code that walks the whole table (saving, printing).
    const QString& CellText(qsizetype row, int col) const { return model_->Cell(row, col); }
    GridModel* Model() const { return model_; }

private:
    GridModel* model_;
    qsizetype row_ = 0;
    int col_ = 0;
};

}  // namespace kovanta
