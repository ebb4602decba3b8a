/*
 * Shows one table of a NetworkResult, chosen at construction, as the CellTable the report code
 * builds for it. The table's row 0 gives the headings and each later row one model row. SetResult
 * resets the model with a new result and table, works out failed_ (one flag per leading row) from
 * the result's checks or suspects, and sets order_, which maps view sections to the table's
 * columns. data and headerData read cells through that order, while TextColumns decides alignment
 * by the table's own column numbers.
 */
#include "models/networkresultmodel.h"

#include <QColor>
#include <algorithm>
#include <climits>
#include <numeric>

#include "core/networkreport.h"

namespace kovanta {

CellTable NetworkResultModel::TableOf(Table table, const NetworkResult& r) {
    switch (table) {
        case NetworkResultModel::Table::ReturnRuns:
            return NetworkReturnRunTable(r);
        case NetworkResultModel::Table::Loops:
            return NetworkLoopTable(r);
        case NetworkResultModel::Table::Heights:
            return NetworkHeightTable(r);
        case NetworkResultModel::Table::Residuals:
            break;
    }
    // Residuals, and any value the switch does not name, fall through to the residual table, so a
    // table is always returned.
    return NetworkResidualTable(r);
}

namespace {

// The columns of names, kinds, lists and verdicts, by the table's own numbering: a point named
// 1001 is a name all the same, on the left.
std::vector<int> TextColumns(NetworkResultModel::Table table) {
    switch (table) {
        case NetworkResultModel::Table::ReturnRuns:
            return {2, 3, 4, 8};
        case NetworkResultModel::Table::Loops:
            return {0, 1, 2, 7};
        case NetworkResultModel::Table::Heights:
            return {0};
        case NetworkResultModel::Table::Residuals:
            break;
    }
    return {1, 2, 7};
}

std::vector<char> FailedRows(NetworkResultModel::Table table, const NetworkResult& r) {
    // Gives one flag per check in the result's order; for Loops the loop checks come before the
    // fixed routes. Heights gives none, so no height row is red.
    std::vector<char> failed;
    auto add = [&failed](const auto& checks) {
        for (const auto& c : checks) failed.push_back(c.verdict == CheckVerdict::Fails);
    };
    switch (table) {
        case NetworkResultModel::Table::ReturnRuns:
            add(r.checks.returnRuns);
            break;
        case NetworkResultModel::Table::Loops:
            add(r.checks.loops);
            add(r.checks.fixedRoutes);
            break;
        case NetworkResultModel::Table::Heights:
            break;
        case NetworkResultModel::Table::Residuals:
            // The table lists the suspects first.
            failed.assign(r.adjustment.suspects.size(), 1);
            break;
    }
    return failed;
}

}  // namespace

NetworkResultModel::NetworkResultModel(Table table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
    // Starts with no result: the table built from an empty NetworkResult, and failed_ cleared.
    SetResult(nullptr);
}

void NetworkResultModel::SetResult(std::shared_ptr<const NetworkResult> result) {
    // This form builds the table on the calling thread; the two-argument form takes one built
    // beforehand.
    CellTable cells = TableOf(table_, result ? *result : NetworkResult{});
    SetResult(std::move(result), std::move(cells));
}

void NetworkResultModel::SetResult(std::shared_ptr<const NetworkResult> result, CellTable cells) {
    beginResetModel();
    result_ = std::move(result);
    cells_ = std::move(cells);
    if (result_)
        failed_ = FailedRows(table_, *result_);
    else
        failed_.clear();
    // The identity order comes first: with 5 columns order_ is 0 to 4.
    order_.resize(static_cast<size_t>(cells_.Columns()));
    std::iota(order_.begin(), order_.end(), 0);
    // The route through the points can be long: it goes last, where the view stretches.
    if (table_ == Table::Loops)
        order_ = {0, 3, 4, 5, 6, 7, 2, 1};
    endResetModel();
}

int NetworkResultModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || cells_.Rows() < 1)
        return 0;
    // Row 0 of the table holds the headings, so a table of 4 rows gives 3 model rows; the count is
    // capped at INT_MAX.
    return static_cast<int>(std::min<qsizetype>(cells_.Rows() - 1, INT_MAX));
}

int NetworkResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cells_.Columns();
}

QVariant NetworkResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const qsizetype row = index.row() + 1;
    const int column = Source(index.column());
    // Rows past the end of failed_ count as not failed.
    const bool failed =
        static_cast<size_t>(index.row()) < failed_.size() && failed_[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return cells_.Text(row, column);
        case Qt::TextAlignmentRole: {
            // Alignment is looked up by source column, so a moved column keeps its alignment.
            const std::vector<int> texts = TextColumns(table_);
            return std::find(texts.begin(), texts.end(), column) != texts.end()
                       ? int(Qt::AlignLeft | Qt::AlignVCenter)
                       : int(Qt::AlignRight | Qt::AlignVCenter);
        }
        case Qt::ForegroundRole:
            return failed ? QVariant(QColor(0xC0, 0, 0)) : QVariant();
        case FailedRole:
            return failed;
        default:
            return {};
    }
}

QVariant NetworkResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    // A heading is row 0 of the table at the section's source column.
    return cells_.Text(0, Source(section));
}

}  // namespace kovanta
