#include "ui/grid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

#include "core/conversions.h"
#include "ui/refreshsoon.h"
#include "ui/screendef.h"
#include "ui/textfit.h"

namespace kovanta {

namespace {

// Draws every cell whole: a number too wide for its column is condensed, never cut; a name too
// wide is cut with an ellipsis and shows in full as a tooltip.
class CellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (opt.fontMetrics.horizontalAdvance(opt.text) > TextWidth(opt) && IsNumberText(opt.text))
            opt.font = FontFitting(opt.font, opt.text, TextWidth(opt));
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        if (index.data(FieldBookModel::CorrectedRole).toBool()) {
            const int side = std::max(5, opt.rect.height() / 3);
            const QPoint corner = opt.rect.topLeft();
            const QPoint mark[] = {corner, corner + QPoint(side, 0), corner + QPoint(0, side)};
            painter->save();
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::black);
            painter->drawPolygon(mark, 3);
            painter->restore();
        }
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString history = index.data(Qt::ToolTipRole).toString();
        if (!history.isEmpty()) {
            QToolTip::showText(event->globalPos(), history, view->viewport(),
                               view->visualRect(index));
            return true;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (!IsNumberText(opt.text) &&
            QFontMetrics(opt.font).horizontalAdvance(opt.text) > TextWidth(opt)) {
            QToolTip::showText(event->globalPos(), opt.text, view->viewport(),
                               view->visualRect(index));
        } else {
            QToolTip::hideText();
        }
        return true;
    }

    // Width the style leaves for the text in a cell.
    static int TextWidth(const QStyleOptionViewItem& opt) {
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        return opt.rect.width() - 2 * margin;
    }
};

void StyleHeading(QHeaderView* heading) {
    heading->setHighlightSections(false);
    heading->setSectionsClickable(false);
    heading->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    heading->setMinimumSectionSize(0);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::Button, kHeadingColour);
    palette.setColor(QPalette::Window, kHeadingColour);
    heading->setPalette(palette);
}

}  // namespace

// Column 0 drawn again over the grid's left edge while the grid is scrolled sideways, so that
// the point names stay in view. It paints only the rows the grid shows (no second view follows
// the model, so appending costs what it did); clicks, the menu and tooltips are the grid's.
class FrozenNames : public QWidget {
  public:
    explicit FrozenNames(Grid* grid) : QWidget(grid), grid_(grid) { setFocusPolicy(Qt::NoFocus); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        grid_->PaintNames(painter);
    }
    void mousePressEvent(QMouseEvent* event) override {
        grid_->SelectNameAt(event->position().toPoint().y() - grid_->horizontalHeader()->height());
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        const QPoint at = grid_->viewport()->mapFromGlobal(event->globalPos());
        QContextMenuEvent forwarded(event->reason(), at, event->globalPos(), event->modifiers());
        QCoreApplication::sendEvent(grid_->viewport(), &forwarded);
    }
    void wheelEvent(QWheelEvent* event) override {
        QCoreApplication::sendEvent(grid_->verticalScrollBar(), event);
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            grid_->ShowNameToolTip(help->pos().y() - grid_->horizontalHeader()->height(),
                                   help->globalPos());
            return true;
        }
        return QWidget::event(event);
    }

  private:
    Grid* grid_;
};

Grid::Grid(QWidget* parent) : QTableView(parent), model_(new FieldBookModel(this)) {
    scrollSoon_ = RefreshSoonTimer(this, [this] { ScrollToNewestRow(); });
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
    setItemDelegate(new CellDelegate(this));
    // Row 0, the column titles, is drawn by the horizontal header so that it stays in view
    // however far the book is scrolled; in the body it is hidden. The model keeps it as row 0.
    verticalHeader()->hide();
    StyleHeading(horizontalHeader());
    // Scrolling by pixels lets the view scroll past the last row, so that the newest row can
    // sit above a window covering the bottom of the grid.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed row heights: the view never measures rows, so appending stays cheap however long
    // the table grows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultSectionSize(TwipsToPixels(960));
    setFocusPolicy(Qt::StrongFocus);
    // Tab leaves the table for the screen's buttons; the arrow keys move within it.
    setTabKeyNavigation(false);
    horizontalHeader()->setFixedHeight(verticalHeader()->defaultSectionSize());
    frozen_ = new FrozenNames(this);
    frozen_->hide();
    const auto repaintNames = [this] {
        if (frozen_->isVisible())
            frozen_->update();
    };
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this, &Grid::PlaceFrozenColumn);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, repaintNames);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &Grid::PlaceFrozenColumn);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, repaintNames);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, repaintNames);
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model_, signal, this, repaintNames);
    connect(model_, &QAbstractItemModel::modelReset, this, repaintNames);
    connect(model_, &QAbstractItemModel::headerDataChanged, this, repaintNames);
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first) {
        if (first == 0)
            HideHeaderRow();
        ScrollToNewestRowSoon();
    });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &Grid::ScrollToNewestRowSoon);
    connect(model_, &QAbstractItemModel::modelReset, this, &Grid::HideHeaderRow);
    HideHeaderRow();
}

void Grid::HideHeaderRow() {
    if (model_->rowCount() > 0)
        setRowHidden(0, true);
    PlaceFrozenColumn();
}

void Grid::PlaceFrozenColumn() {
    if (!frozen_)
        return;
    // Only needed while column 0 is not wholly in its place.
    const bool needed = horizontalScrollBar()->value() > 0 && columnWidth(0) > 0;
    if (needed) {
        frozen_->setGeometry(frameWidth(), frameWidth(), columnWidth(0),
                             horizontalHeader()->height() + viewport()->height());
        frozen_->raise();
        frozen_->update();
    }
    frozen_->setVisible(needed);
}

QWidget* Grid::FrozenNamesWidget() const {
    return frozen_;
}

void Grid::PaintNames(QPainter& painter) {
    const int width = columnWidth(0);
    const int top = horizontalHeader()->height();

    QStyleOptionHeader heading;
    heading.initFrom(horizontalHeader());
    heading.rect = QRect(0, 0, width, top);
    heading.section = 0;
    heading.orientation = Qt::Horizontal;
    heading.position = QStyleOptionHeader::Beginning;
    heading.text = model_->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
    heading.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    heading.state |= QStyle::State_Raised | QStyle::State_Horizontal;
    horizontalHeader()->style()->drawControl(QStyle::CE_Header, &heading, &painter,
                                             horizontalHeader());

    painter.save();
    painter.setClipRect(QRect(0, top, width, viewport()->height()));
    painter.translate(0, top);
    painter.fillRect(QRect(0, 0, width, viewport()->height()),
                     viewport()->palette().brush(viewport()->backgroundRole()));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor lineColour = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = model_->rowCount() - 1;
    for (int row = first; row <= last; ++row) {
        if (isRowHidden(row))
            continue;
        const QModelIndex index = model_->index(row, 0);
        QStyleOptionViewItem cell = option;
        cell.rect = QRect(0, rowViewportPosition(row), width - 1, rowHeight(row) - 1);
        if (selectionModel()->isSelected(index))
            cell.state |= QStyle::State_Selected;
        if (index == currentIndex() && hasFocus())
            cell.state |= QStyle::State_HasFocus;
        itemDelegate()->paint(&painter, cell, index);
        painter.setPen(lineColour);
        painter.drawLine(0, cell.rect.bottom() + 1, width - 1, cell.rect.bottom() + 1);
    }
    painter.setPen(lineColour);
    painter.drawLine(width - 1, 0, width - 1, viewport()->height());
    painter.restore();
}

void Grid::SelectNameAt(int y) {
    const int row = rowAt(y);
    if (row < 0)
        return;
    setFocus(Qt::MouseFocusReason);
    // Without scrolling: the names are in view already.
    selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

void Grid::ShowNameToolTip(int y, const QPoint& globalPos) {
    const int row = rowAt(y);
    const QModelIndex index = row >= 0 ? model_->index(row, 0) : QModelIndex();
    const QString name = index.data().toString();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int room = columnWidth(0) -
                     2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    if (index.isValid() && QFontMetrics(option.font).horizontalAdvance(name) > room)
        QToolTip::showText(globalPos, name, frozen_);
    else
        QToolTip::hideText();
}

void Grid::SetCoveredHeight(std::function<int()> covered) {
    covered_ = std::move(covered);
    updateGeometries();
}

int Grid::CoveredViewportHeight() const {
    if (!covered_)
        return 0;
    // The covered strip is measured from the grid's bottom edge; below the viewport lie the
    // frame and perhaps the horizontal scroll bar.
    const int belowViewport = height() - viewport()->geometry().bottom() - 1;
    return std::clamp(covered_() - belowViewport, 0, viewport()->height());
}

void Grid::updateGeometries() {
    // The base class sets the range without the covered strip, which would pull a view scrolled
    // into the strip back; the position is kept.
    QScrollBar* bar = verticalScrollBar();
    const int value = bar->value();
    QTableView::updateGeometries();
    // Room to scroll the last row up out of the covered strip.
    const int content = verticalHeader()->length();
    const int extra = content > 0 ? CoveredViewportHeight() : 0;
    bar->setRange(0, std::max(0, content - viewport()->height() + extra));
    bar->setValue(value);
    PlaceFrozenColumn();
}

void Grid::SetBook(const FieldBook* book) {
    model_->SetBook(book);
}

QString Grid::CellText(qsizetype row, int col) const {
    if (row < 0 || row >= Rows())
        return {};
    return model_->index(static_cast<int>(row), col).data().toString();
}

void Grid::SetColumnWidthTwips(int col, int twips) {
    setColumnWidth(col, TwipsToPixels(twips));
}

void Grid::FitFirstColumn() {
    int others = 0;
    for (int col = 1; col < model()->columnCount(); ++col) others += columnWidth(col);
    const int room = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width();
    // Never so narrow that a station number no longer shows.
    setColumnWidth(0,
                   std::max(room - others, fontMetrics().horizontalAdvance(QStringLiteral("000"))));
}

int Grid::ColumnWidthTwips(int col) const {
    return columnWidth(col) * TwipsPerPixel;
}

// Scrolling makes the view place every row again (a pass over the whole table), so it is done
// once when control returns to the event loop, however many rows were appended meanwhile: an
// append then costs the same on a field book of any length.
void Grid::ScrollToNewestRowSoon() {
    scrollSoon_->start();
}

void Grid::ScrollToNewestRow() {
    scrollSoon_->stop();
    updateGeometries();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace kovanta
