// The table both field book screens show: a read-only view of a FieldBook. The book is the
// record; the grid only draws it and follows its changes.
#pragma once

#include <QAbstractTableModel>
#include <QPainter>
#include <QPointer>
#include <QTableView>
#include <functional>

#include "core/fieldbook.h"
#include "models/fieldbookmodel.h"

class QTimer;

namespace kovanta {

class FrozenNames;

class Grid : public QTableView {
    Q_OBJECT
  public:
    explicit Grid(QWidget* parent = nullptr);

    void SetBook(const FieldBook* book);
    const FieldBook* Book() const { return model_->Book(); }
    FieldBookModel* Model() const { return model_; }
    qsizetype Rows() const { return model_->rowCount(); }
    int Cols() const { return model_->columnCount(); }
    // The text a cell shows; empty outside the grid.
    QString CellText(qsizetype row, int col) const;
    // A column's width in twips, as the screen definitions give it.
    void SetColumnWidthTwips(int col, int twips);
    // Gives column 0 the width the other columns leave, so that the last column shows whole
    // beside a vertical scroll bar (numbers are right-aligned: a column running past the edge
    // would hide their last digits). Names wider than that show whole as a tooltip.
    void FitFirstColumn();
    int ColumnWidthTwips(int col) const;

    // Pixels at the bottom of the grid that another window covers (an entry screen in front of
    // the field book); the newest row is kept just above them. Asked when the grid scrolls.
    void SetCoveredHeight(std::function<int()> covered);
    // Height in pixels of the viewport's lower part that is covered.
    int CoveredViewportHeight() const;
    // The names column kept in view over the left edge while the grid is scrolled sideways.
    QWidget* FrozenNamesWidget() const;
    // Scrolls so that the newest row sits just above the covered strip: now, or once when
    // control returns to the event loop however often it is asked meanwhile.
    void ScrollToNewestRow();
    void ScrollToNewestRowSoon();

  protected:
    void updateGeometries() override;

  private:
    friend class FrozenNames;
    void HideHeaderRow();
    void PlaceFrozenColumn();
    // For the names overlay: what it draws and what a click or a hover on it means.
    void PaintNames(QPainter& painter);
    void SelectNameAt(int viewportY);
    void ShowNameToolTip(int viewportY, const QPoint& globalPos);

    FieldBookModel* model_;
    std::function<int()> covered_;
    FrozenNames* frozen_ = nullptr;
    QTimer* scrollSoon_;
};

}  // namespace kovanta
