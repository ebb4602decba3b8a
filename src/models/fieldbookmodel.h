// The item model of the field book grid: a read-only table over a FieldBook that follows every
// change the book announces. The book is the record; the model only shows it.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>

#include "core/fieldbook.h"

namespace kovanta {

// Row 0 and column 0 are drawn as fixed heading cells in this colour.
inline const QColor kHeadingColour(0xC0, 0xC0, 0xC0);
// A corrected cell: a pale ground on screen (the grid adds a black corner mark that also shows in
// black and white).
inline const QColor kCorrectedColour(0xFF, 0xF0, 0xB0);

class FieldBookModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // True for a cell that has been corrected (訂正); the grid marks it.
    static constexpr int CorrectedRole = Qt::UserRole + 1;

    explicit FieldBookModel(QObject* parent = nullptr);

    // The book shown (not owned); null shows the one empty row of a grid that holds nothing yet.
    void SetBook(const FieldBook* book);
    const FieldBook* Book() const { return book_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Row 0 of the book, the column titles, drawn by the view's fixed header.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    // The book tells of each change just before it and once done; the model passes both on.
    void AboutToAppend(qsizetype first, qsizetype last);
    void Appended(qsizetype first);
    void AboutToRemove(qsizetype row);
    void Removed(qsizetype row);
    void AboutToInsert(qsizetype row);
    void Inserted(qsizetype row);
    void CellsChanged(qsizetype first, qsizetype last);

    QPointer<const FieldBook> book_;
};

}  // namespace kovanta
