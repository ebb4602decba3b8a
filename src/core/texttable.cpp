#include "core/texttable.h"

#include <algorithm>

#include "core/textwidth.h"

namespace kovanta {

void TextTable::Fit(int column, QStringView cell) {
    const Column& c = columns_[static_cast<size_t>(column)];
    int width = TextColumns(cell);
    if (c.most >= 0)
        width = std::min(width, c.most);
    int& fitted = widths_[static_cast<size_t>(column)];
    fitted = std::max(fitted, width);
}

void TextTable::AppendRow(QString& out, const QStringList& cells, QStringView tail) const {
    QString line = QStringLiteral("    ");
    const qsizetype count = std::min<qsizetype>(cells.size(), qsizetype(columns_.size()));
    for (qsizetype i = 0; i < count; ++i) {
        const Column& c = columns_[static_cast<size_t>(i)];
        const int width = widths_[static_cast<size_t>(i)];
        line += QString(c.gap, u' ');
        line += c.align == Align::Right ? PadLeft(cells[i], width) : PadRight(cells[i], width);
    }
    line += tail;
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] == u' ') --end;
    line.truncate(end);
    out += line;
    out += u'\n';
}

void TextTable::Add(const QStringList& cells) {
    const qsizetype count = std::min<qsizetype>(cells.size(), qsizetype(columns_.size()));
    for (qsizetype i = 0; i < count; ++i) Fit(static_cast<int>(i), cells[i]);
    rows_.push_back(cells);
}

void TextTable::AppendTo(QString& out) const {
    for (const QStringList& row : rows_) AppendRow(out, row);
}

}  // namespace kovanta
