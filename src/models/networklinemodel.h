// The lines of a levelling network as the 水準網平均 window lists them: where each comes from,
// start → end, Δh, S, n and whether it is left out. S is typed where the source records none (a
// level database file, a line measured without distances); 除外 is a check box. The model holds
// what the surveyor set; the window makes the network of it.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <vector>

#include "core/fieldbook.h"
#include "core/network.h"

namespace kovanta {

struct NetworkLineEntry {
    NetworkLine line;  // as its source gives it; lengthKm is the typed S where lengthTyped
    // The file it was read from, or empty for a book on a screen.
    QString file;
    // The book on a screen the line follows, for a line of one.
    QPointer<const FieldBook> book;
    bool lengthTyped = false;  // the source records no length: S is typed in the table
    QString lengthText;        // S as typed
    // Why the source gives no line now (a book whose rows fail their checks); such a line is
    // shown but cannot take part.
    QString problem;
};

class NetworkLineModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // The lines are numbered in the vertical header (路線 1, 2, …): a number follows its row.
    enum Column {
        SourceColumn,
        RouteColumn,
        DifferenceColumn,
        LengthColumn,
        SetUpsColumn,
        ExcludedColumn,
        ColumnCount
    };

    explicit NetworkLineModel(QObject* parent = nullptr);

    const std::vector<NetworkLineEntry>& Entries() const { return entries_; }
    void Append(std::vector<NetworkLineEntry> entries);
    // A book's line as the book now stands (none, with the reason, when it gives none); what
    // the surveyor typed and ticked stays.
    void Renew(int row, const std::optional<NetworkLine>& line, const QString& problem);
    // Lines shown in red: the suspects of the last adjustment.
    void SetMarked(const std::vector<int>& rows);

    // The lines as the network takes them, in their order; the reasons when some cannot be
    // taken (a line its source does not give, an S typed that is not a length).
    QStringList Lines(std::vector<NetworkLine>* lines) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

  Q_SIGNALS:
    // What the network is made of changed: a line added, removed, renewed, excluded or its S
    // typed.
    void Edited();

  private:
    QString LengthProblem(int row) const;

    std::vector<NetworkLineEntry> entries_;
    std::vector<char> marked_;
};

}  // namespace kovanta
