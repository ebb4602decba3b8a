// The table control both field book screens use: a rectangle of text cells addressed through a
// selected cell (Row, Col, Text), grown and shrunk only by AddItem / RemoveItem.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringView>
#include <QTableView>

#include "platform/celltable.h"

namespace kovanta {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit GridModel(int columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    qsizetype Rows() const { return cells_.Rows(); }
    int Columns() const { return cells_.Columns(); }
    // A cell's text; the empty text outside the table.
    QString Cell(qsizetype row, int col) const;
    // The same without a copy, valid until the table next changes.
    QStringView CellView(qsizetype row, int col) const { return cells_.Cell(row, col); }
    void SetCell(qsizetype row, int col, QStringView text);
    void AppendRow(QStringView firstCell);
    void RemoveRow(qsizetype row);
    // Bulk fill used when many rows arrive at once (opening a big file). Takes the complete rows
    // of rows; an empty table takes rows over whole, without copying them.
    void AppendRows(CellTable&& rows);

  private:
    CellTable cells_;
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
    // Any cell's text; the empty text outside the table.
    QString CellText(qsizetype row, int col) const { return model_->Cell(row, col); }
    // The same without a copy, for code that walks the whole table (saving, printing); valid
    // until the grid next changes.
    QStringView CellView(qsizetype row, int col) const { return model_->CellView(row, col); }
    GridModel* Model() const { return model_; }

  private:
    GridModel* model_;
    qsizetype row_ = 0;
    int col_ = 0;
};

}  // namespace kovanta
