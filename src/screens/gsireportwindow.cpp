#include "screens/gsireportwindow.h"

#include <QAction>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "formats/gsireport.h"
#include "models/gsifindingsmodel.h"
#include "screens/windowparts.h"

namespace kovanta {

GsiReportWindow::GsiReportWindow(QWidget& screen, const GsiImport& import, const QString& fileName)
    : QWidget(&screen, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      report_(GsiImportReportText(import, fileName)) {
    setObjectName(QStringLiteral("GsiReportWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("GSI の取り込み - 路線 %1").arg(import.lineNumber));
    setFont(GothicFont(10.5));
    auto* layout = new QVBoxLayout(this);

    if (import.cut.IsProblem()) {
        cut_ = new QLabel(QStringLiteral("路線が途中で切れています。その前の器械点 %1 までを"
                                         "読み込みました。")
                              .arg(import.setups),
                          this);
        cut_->setObjectName(QStringLiteral("gsiCut"));
        cut_->setFont(GothicFont(10.5, true));
        QPalette pal = cut_->palette();
        pal.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
        cut_->setPalette(pal);
        layout->addWidget(cut_);
    }

    // Read-only text the user can select and copy; it scrolls where the report is long.
    summary_ = new QPlainTextEdit(GsiImportSummaryText(import, fileName), this);
    summary_->setObjectName(QStringLiteral("gsiSummary"));
    summary_->setReadOnly(true);
    summary_->setLineWrapMode(QPlainTextEdit::NoWrap);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    const QFontMetrics metrics(summary_->font());
    int widest = 0;
    const QStringList lines = summary_->toPlainText().split(u'\n');
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    const int frame = 2 * summary_->frameWidth() + 2 * int(summary_->document()->documentMargin());
    summary_->setMinimumWidth(std::min(widest, 640) + frame +
                              summary_->verticalScrollBar()->sizeHint().width());
    // All its lines where the screen has room; a few at the least. The window asks for the
    // height beyond its least that shows everything (FitOnScreen takes what the screen has).
    const int lineHeight = metrics.lineSpacing();
    summary_->setMinimumHeight(lineHeight * 4 + frame);
    // No taller than its text: the table below takes the rest.
    summary_->setMaximumHeight(std::max(summary_->minimumHeight(),
                                        lineHeight * int(lines.size() + 1) + frame +
                                            summary_->horizontalScrollBar()->sizeHint().height()));
    int moreHeight = lineHeight * int(lines.size() - 3);
    layout->addWidget(summary_, 1);
    if (!import.disagreements.empty()) {
        auto* box = new QGroupBox(
            QStringLiteral("器械の値と違う点（%1 件）").arg(import.disagreements.size()), this);
        auto* boxLayout = new QVBoxLayout(box);
        model_ = new GsiFindingsModel(box);
        model_->SetFindings(import.disagreements);
        findings_ = new QTableView(box);
        findings_->setObjectName(QStringLiteral("gsiFindings"));
        findings_->setModel(model_);
        findings_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        findings_->setSelectionBehavior(QAbstractItemView::SelectRows);
        findings_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        findings_->verticalHeader()->hide();
        findings_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        findings_->verticalHeader()->setDefaultSectionSize(findings_->fontMetrics().height() + 6);
        // Whole figures in every column: sized to what they hold, never cut.
        FitColumnsToContents(*findings_);
        findings_->resizeColumnsToContents();
        findings_->setMinimumWidth(WholeColumnsWidth(*findings_));
        const int rowHeight = findings_->verticalHeader()->defaultSectionSize();
        findings_->setMinimumHeight(findings_->horizontalHeader()->sizeHint().height() +
                                    rowHeight * 3 + 2 * findings_->frameWidth());
        moreHeight += rowHeight * (int(std::min<size_t>(import.disagreements.size(), 1000)) - 2);
        // Ctrl+C copies the rows selected, as a spreadsheet takes them.
        auto* copyRows = new QAction(findings_);
        copyRows->setShortcut(QKeySequence::Copy);
        copyRows->setShortcutContext(Qt::WidgetShortcut);
        connect(copyRows, &QAction::triggered, this, &GsiReportWindow::CopyFindings);
        findings_->addAction(copyRows);
        boxLayout->addWidget(findings_);
        layout->addWidget(box, 3);
    }

    auto* buttons = new QHBoxLayout;
    QPushButton* copy = Button("copyButton", QStringLiteral("COPY"), this);
    QPushButton* close = Button("closeButton", QStringLiteral("CLOSE"), this);
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(close);
    connect(copy, &QPushButton::clicked, this, &GsiReportWindow::CopyReport);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addLayout(buttons);

    const QSize least = minimumSizeHint();
    resize(least.width(), least.height() + std::max(0, moreHeight));
}

void GsiReportWindow::CopyReport() {
    QGuiApplication::clipboard()->setText(report_);
}

void GsiReportWindow::CopyFindings() {
    if (!model_)
        return;
    QList<int> rows;
    for (const QModelIndex& index : findings_->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QGuiApplication::clipboard()->setText(model_->TabSeparated(rows));
}

}  // namespace kovanta
