// The tables of the plain-text reports (検算, 往復差, the adjusted table and the network
// adjustment): cells padded in the columns of the print font by the one text-width rule
// (TextColumns: a kanji two columns, a letter one), so that names line up on their left and
// figures end in the same column, on paper and in a fixed-width font alike.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace kovanta {

class TextTable {
  public:
    enum class Align { Left, Right };
    struct Column {
        Align align = Align::Left;
        int least = 0;  // the least width, in columns
        int most = -1;  // the most a cell widens the column to; negative: as wide as its widest
        int gap = 0;    // blanks before the column
    };

    // A column of a fixed width: a wider cell is written whole and pushes the rest of its row on.
    static Column Fixed(Align align, int width, int gap = 0) { return {align, width, width, gap}; }

    explicit TextTable(std::vector<Column> columns) : columns_(std::move(columns)) {
        for (const Column& c : columns_) widths_.push_back(c.least);
    }

    // Widens a column for a cell that a row will hold. Every cell is fitted before the first
    // row is written.
    void Fit(int column, QStringView cell);

    // Writes one row as a line ended by '\n': indented by four blanks, each cell padded to its
    // column (fewer cells than columns: the rest are left out), then tail as it is; blanks at the
    // line's end are dropped.
    void AppendRow(QString& out, const QStringList& cells, QStringView tail = {}) const;

    // A table kept whole: rows fitted as they are added and written together.
    void Add(const QStringList& cells);
    void AppendTo(QString& out) const;

  private:
    std::vector<Column> columns_;
    std::vector<int> widths_;
    std::vector<QStringList> rows_;
};

}  // namespace kovanta
