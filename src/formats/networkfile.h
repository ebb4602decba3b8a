// The network file: a levelling network's lines as CSV, one line a row,
//     始点,終点,高低差(m),距離(km)[,器械点数]
// in UTF-8 (with or without a byte-order mark) or code page 932, with an optional header row;
// blank rows are skipped. Fields may be quoted as a spreadsheet writes them. Every number is read
// with the one strict reading of stored numbers, and the first cell that is not what its column
// needs is refused with its row and column.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <vector>

#include "core/network.h"
#include "formats/gsiimport.h"

namespace kovanta {

// Far beyond any national network; a larger file is refused unread.
inline constexpr qsizetype kNetworkFileMaxBytes = 256 * 1024 * 1024;

struct NetworkFileResult {
    QString error;  // for the user; empty when read
    std::vector<NetworkLine> lines;
    bool Ok() const { return error.isEmpty(); }
};

// sourceName names the file in each line's source ("net.csv 3 行目") and in messages.
NetworkFileResult ParseNetworkFile(QByteArrayView bytes, const QString& sourceName);
NetworkFileResult ReadNetworkFile(const QString& path);

// A digital level's recorded lines as network lines (numbers from 1; none: every line, in file
// order): Δh = the end point's height over the start point's exactly as the import's field book
// has them, n the set-ups, S the sum over the set-ups of the backsight and foresight distances
// (none for a line recorded without distances). A line the import cannot read, or one in feet,
// is refused by number.
NetworkFileResult NetworkLinesOfGsi(const GsiFile& file, const QString& sourceName,
                                    const std::vector<int>& numbers = {});

}  // namespace kovanta
