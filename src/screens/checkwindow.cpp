#include "screens/checkwindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "core/fieldbook.h"
#include "models/adjustedmodel.h"
#include "models/problemmodel.h"
#include "screens/program.h"
#include "screens/windowparts.h"
#include "ui/commondialog.h"
#include "ui/controls.h"
#include "ui/formsengine.h"
#include "ui/grid.h"
#include "ui/lineprinter.h"
#include "ui/printout.h"
#include "ui/refreshsoon.h"

namespace kovanta {

namespace {

// A verdict's label keeps the width of the widest text it may show, so that nothing beside it
// moves when the verdict changes; beside the sums (wrapped) it takes two lines.
QLabel* VerdictLabel(const char* name, QWidget* parent, bool wrapped) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(GothicFont(10.5, true));
    const QFontMetrics metrics(label->font());
    if (wrapped) {
        // Wide enough for the first half of every verdict: two lines at the most.
        int width = 0;
        for (const CheckVerdict v : {CheckVerdict::Holds, CheckVerdict::Fails,
                                     CheckVerdict::CannotCheck, CheckVerdict::NothingToCheck}) {
            const QString text = VerdictText(v);
            width = std::max(width, metrics.horizontalAdvance(text.left((text.size() + 1) / 2)));
        }
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(width + 6);
        label->setMinimumHeight(metrics.lineSpacing() * 2 + 2);
    } else {
        label->setMinimumWidth(
            std::max(metrics.horizontalAdvance(VerdictText(CheckVerdict::NothingToCheck)),
                     metrics.horizontalAdvance(QStringLiteral("不合格（99999 行）"))) +
            4);
    }
    return label;
}

// The boxes keep close to what they hold: the window has the height of a 1366 x 768 desktop
// shared with the 縦断図 window.
constexpr QMargins kBoxMargins(6, 4, 6, 4);

// Room for lines lines of text in label, whatever it says now.
void KeepLines(QLabel* label, int lines) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMinimumHeight(label->fontMetrics().lineSpacing() * lines + 2);
}

void ShowVerdict(QLabel* label, CheckVerdict verdict) {
    label->setText(VerdictText(verdict));
    const bool bad = verdict == CheckVerdict::Fails || verdict == CheckVerdict::CannotCheck;
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, bad ? QColor(0xC0, 0, 0) : QColor(0, 0x60, 0));
    label->setPalette(pal);
}

}  // namespace

CheckWindow::CheckWindow(QWidget& screen, Grid& grid, Program& program, const FieldBook& book)
    : QWidget(&screen, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      program_(program),
      grid_(&grid),
      book_(&book) {
    setObjectName(QStringLiteral("CheckWindow"));
    // Recorded rows and UNDO change the book one row at a time; one refresh a turn of the
    // event loop is enough however many rows arrive meanwhile.
    refreshSoon_ = RefreshSoonTimer(this, [this] { Refresh(); });
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("検算"));
    setFont(GothicFont(10.5));

    // The sums of a check beside its verdict, the figures right-aligned so their points line up.
    auto sumsBox = [this](const QString& title,
                          std::initializer_list<std::pair<const char*, QLabel*>> lines,
                          QLabel* verdict) {
        auto* box = new QGroupBox(title, this);
        auto* layout = new QGridLayout(box);
        layout->setContentsMargins(kBoxMargins);
        layout->setVerticalSpacing(2);
        int line = 0;
        for (auto [label, value] : lines) {
            layout->addWidget(new QLabel(QString::fromUtf8(label), box), line, 0);
            layout->addWidget(value, line, 1);
            ++line;
        }
        layout->addWidget(verdict, 0, 2, 2, 1, Qt::AlignCenter);
        return std::pair{box, layout};
    };
    sumBs_ = ValueLabel("sumBs", this);
    sumFs_ = ValueLabel("sumFs", this);
    bsMinusFs_ = ValueLabel("bsMinusFs", this);
    ghDifference_ = ValueLabel("ghDifference", this);
    arithmetic_ = VerdictLabel("arithmeticVerdict", this, true);
    auto [sums, sumsLayout] = sumsBox(QStringLiteral("1. 算術検算"),
                                      {{"ΣBS", sumBs_},
                                       {"ΣFS", sumFs_},
                                       {"ΣBS−ΣFS", bsMinusFs_},
                                       {"GH(last)−GH(first)", ghDifference_}},
                                      arithmetic_);
    // Broken into lines where the text says so, not wrapped: a wrapped label's height is not
    // known to the window's least size, and the window would cut it at the top and bottom. Its
    // two lines are kept whether it says anything or not.
    note_ = new QLabel(sums);
    note_->setObjectName(QStringLiteral("sumsNote"));
    KeepLines(note_, 2);
    sumsLayout->addWidget(note_, sumsLayout->rowCount(), 0, 1, 3);

    sumGh_ = ValueLabel("sumGh", this);
    sumIhTimesRows_ = ValueLabel("sumIhTimesRows", this);
    sumAllFs_ = ValueLabel("sumAllFs", this);
    ihRowsMinusFs_ = ValueLabel("ihRowsMinusFs", this);
    fullHiSums_ = VerdictLabel("fullHiSumsVerdict", this, true);
    auto [fullHiBox, fullHiLayout] = sumsBox(QStringLiteral("3. 器械高法の総検算"),
                                             {{"ΣGH", sumGh_},
                                              {"Σ(IH×点数)", sumIhTimesRows_},
                                              {"ΣFS(全点)", sumAllFs_},
                                              {"Σ(IH×点数)−ΣFS", ihRowsMinusFs_}},
                                             fullHiSums_);
    Q_UNUSED(fullHiLayout);

    auto* verdicts = new QGroupBox(QStringLiteral("判定"), this);
    auto* verdictLayout = new QFormLayout(verdicts);
    verdictLayout->setContentsMargins(kBoxMargins);
    rows_ = VerdictLabel("rowsVerdict", verdicts, false);
    fullHi_ = VerdictLabel("fullHiVerdict", verdicts, false);
    closure_ = VerdictLabel("closureVerdict", verdicts, false);
    verdictLayout->addRow(QStringLiteral("2. 各行の検算"), rows_);
    verdictLayout->addRow(QStringLiteral("3. 器械高法の総検算"), fullHi_);
    verdictLayout->addRow(QStringLiteral("4. 既知点への閉合"), closure_);

    auto* closureBox = new QGroupBox(QStringLiteral("既知点への閉合"), this);
    auto* closureLayout = new QFormLayout(closureBox);
    closureLayout->setContentsMargins(kBoxMargins);
    closingGh_ = InputBox("closingGh", closureBox);
    lengthKm_ = InputBox("lengthKm", closureBox);
    allowanceMm_ = InputBox("allowanceMm", closureBox);
    closureDetail_ = new QLabel(closureBox);
    closureDetail_->setObjectName(QStringLiteral("closureDetail"));
    closureDetail_->setWordWrap(true);
    KeepLines(closureDetail_, 1);
    closureLayout->addRow(QStringLiteral("既知点のGH (m)"), closingGh_);
    closureLayout->addRow(QStringLiteral("路線長 S (km)"), lengthKm_);
    closureLayout->addRow(QStringLiteral("許容係数 k (mm√S)"), allowanceMm_);
    closureLayout->addRow(closureDetail_);
    for (QLineEdit* box : {closingGh_, lengthKm_, allowanceMm_})
        connect(box, &QLineEdit::textChanged, this, &CheckWindow::Refresh);
    loop_ = new QCheckBox(QStringLiteral("環閉合（出発点に戻る）"), closureBox);
    loop_->setObjectName(QStringLiteral("loopClosure"));
    closureLayout->insertRow(1, loop_);
    connect(loop_, &QCheckBox::toggled, this, &CheckWindow::LoopToggled);

    auto* adjustedBox = new QGroupBox(QStringLiteral("成果表（閉合差を器械点ごとに等配分）"), this);
    auto* adjustedLayout = new QVBoxLayout(adjustedBox);
    adjustedLayout->setContentsMargins(kBoxMargins);
    adjustmentNote_ = new QLabel(adjustedBox);
    adjustmentNote_->setObjectName(QStringLiteral("adjustmentNote"));
    adjustmentNote_->setWordWrap(true);
    KeepLines(adjustmentNote_, 2);
    adjusted_ = new QTableView(adjustedBox);
    adjusted_->setObjectName(QStringLiteral("adjustedTable"));
    adjusted_->setModel(new AdjustedModel(adjusted_));
    adjusted_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    adjusted_->verticalHeader()->hide();
    adjusted_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows of one line of text, as many of them in view as the window's height allows.
    adjusted_->verticalHeader()->setDefaultSectionSize(adjusted_->fontMetrics().height() + 6);
    FitColumnsToContents(*adjusted_);
    adjustedLayout->addWidget(adjustmentNote_);
    adjustedLayout->addWidget(adjusted_);

    auto* problemsBox = new QGroupBox(QStringLiteral("合わない行"), this);
    auto* problemsLayout = new QVBoxLayout(problemsBox);
    problemsLayout->setContentsMargins(kBoxMargins);
    problems_ = new QListView(problemsBox);
    problems_->setObjectName(QStringLiteral("problemList"));
    problems_->setModel(new ProblemModel(problems_));
    problems_->setUniformItemSizes(true);
    problems_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    problems_->setSelectionMode(QAbstractItemView::SingleSelection);
    problemsLayout->addWidget(problems_);
    // Lists scroll: a few lines each are enough for the window's least height. The table is
    // as wide as its columns are for a usual book's figures, so none is cut.
    problems_->setMinimumHeight(problems_->fontMetrics().height() * 2 + 8);
    adjusted_->setMinimumHeight(adjusted_->horizontalHeader()->sizeHint().height() +
                                adjusted_->verticalHeader()->defaultSectionSize() * 3 + 4);
    const QFontMetrics cellMetrics(adjusted_->font());
    int tableWidth =
        2 * adjusted_->frameWidth() + adjusted_->verticalScrollBar()->sizeHint().width();
    for (const char* widest : {"BM-0000", "00000.000", "補正量 (mm)", "00000.000"})
        tableWidth += cellMetrics.horizontalAdvance(QString::fromUtf8(widest)) + 12;
    adjusted_->setMinimumWidth(tableWidth);
    connect(problems_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CheckWindow::SelectProblemRow);

    auto* buttons = new QHBoxLayout;
    QPushButton* copy = Button("copyButton", "COPY", this);
    QPushButton* print = Button("printButton", "PRINT", this);
    QPushButton* close = Button("closeButton", "CLOSE", this);
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(print);
    buttons->addWidget(close);
    connect(copy, &QPushButton::clicked, this, &CheckWindow::CopyReport);
    connect(print, &QPushButton::clicked, this, &CheckWindow::PrintReport);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // The sums and verdicts on the left, what to act on at the right: the window keeps low
    // enough that the 縦断図 window fits below it on a 1366 x 768 screen.
    auto* left = new QVBoxLayout;
    left->addWidget(sums);
    left->addWidget(fullHiBox);
    left->addWidget(verdicts);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(problemsBox, 1);
    right->addWidget(closureBox);
    right->addWidget(adjustedBox, 3);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(left);
    layout->addLayout(right, 1);
    resize(820, 466);

    dialog_ = new CommonDialog(program.Dialogs(), this);

    connect(&book, &FieldBook::RowsAppended, refreshSoon_, qOverload<>(&QTimer::start));
    connect(&book, &FieldBook::LastRowRemoved, refreshSoon_, qOverload<>(&QTimer::start));
    connect(&book, &FieldBook::Reset, refreshSoon_, qOverload<>(&QTimer::start));
    connect(&book, &FieldBook::CorrectionsChanged, refreshSoon_, qOverload<>(&QTimer::start));
    Refresh();
}

CheckWindow::~CheckWindow() {
    static_cast<ProblemModel*>(problems_->model())->SetProblems(nullptr);
    static_cast<AdjustedModel*>(adjusted_->model())->SetAdjustment(nullptr, nullptr);
}

void CheckWindow::LoopToggled(bool loop) {
    // The known height of a loop is the benchmark's own: taken from row 1, not typed.
    closingGh_->setReadOnly(loop);
    Refresh();
}

void CheckWindow::Refresh() {
    refreshSoon_->stop();
    auto* model = static_cast<ProblemModel*>(problems_->model());
    auto* adjustedModel = static_cast<AdjustedModel*>(adjusted_->model());
    model->SetProblems(nullptr);
    adjustedModel->SetAdjustment(nullptr, nullptr);
    FieldBook none;
    const FieldBook& book = book_ ? *book_ : none;
    if (loop_->isChecked()) {
        const QSignalBlocker quiet(closingGh_);
        closingGh_->setText(book.RowCount() > 1 ? book.Text(1, GhColumn) : QString());
    }
    const ClosureInput closure{closingGh_->text(), lengthKm_->text(), allowanceMm_->text()};
    result_ = CheckFieldBook(book, closure);
    adjustment_ = AdjustFieldBook(book, result_, closure.knownGh);
    model->SetProblems(&result_.problems);
    adjustedModel->SetAdjustment(&adjustment_, book_ ? book_.data() : nullptr);
    ShowResult();
}

void CheckWindow::ShowResult() {
    const CheckResult& r = result_;
    setWindowTitle(QStringLiteral("検算 - ") + JobName());
    sumBs_->setText(r.sumBs.ToText());
    sumFs_->setText(r.sumFs.ToText());
    bsMinusFs_->setText(r.bsMinusFs.ToText());
    ghDifference_->setText(r.ghDifference.ToText());
    // Two lines at the most, the room the note keeps.
    QStringList notes;
    if (r.lastBsLeftOut)
        notes << QStringLiteral("最終行のBS %1 は次の器械点の後視のため").arg(r.lastBs.ToText())
              << QStringLiteral("ΣBS に含めません");
    if (r.arithmeticTolerance.Sign() != 0) {
        const QString tolerance = QStringLiteral("丸めの許容差 ±") + r.arithmeticTolerance.ToText();
        if (notes.isEmpty())
            notes << tolerance;
        else
            notes.last() += QStringLiteral("（%1）").arg(tolerance);
    }
    note_->setText(notes.join(u'\n'));
    ShowVerdict(arithmetic_, r.arithmetic);
    sumGh_->setText(r.sumGh.ToText());
    sumIhTimesRows_->setText(r.sumIhTimesRows.ToText());
    sumAllFs_->setText(r.sumAllFs.ToText());
    ihRowsMinusFs_->setText((r.sumIhTimesRows - r.sumAllFs).ToText());
    ShowVerdict(fullHiSums_, r.fullHi);
    ShowVerdict(rows_, r.rows);
    if (!r.problems.empty())
        rows_->setText(rows_->text() + QStringLiteral("（%1 行）").arg(r.ProblemRows()));
    ShowVerdict(fullHi_, r.fullHi);
    if (r.closureRequested) {
        ShowVerdict(closure_, r.closure);
        closureDetail_->setText(r.closureError.isEmpty()
                                    ? QStringLiteral("閉合差 %1 mm、許容 %2 mm")
                                          .arg(MisclosureText(r), AllowanceText(r))
                                    : r.closureError);
    } else {
        closure_->setText(QStringLiteral("（入力なし）"));
        closure_->setPalette(rows_->parentWidget()->palette());
        closureDetail_->clear();
    }
    ShowAdjustment();
}

void CheckWindow::ShowAdjustment() {
    const Adjustment& a = adjustment_;
    QString note;
    bool bad = false;
    switch (a.status) {
        case Adjustment::Status::NoKnownHeight:
            note = QStringLiteral("既知点のGHを入力すると、調整した高さを示します");
            break;
        case Adjustment::Status::CannotAdjust:
        case Adjustment::Status::BookNotSound:
            note = a.reason;
            bad = true;
            break;
        case Adjustment::Status::Adjusted:
            note = QStringLiteral("閉合差 %1 mm を器械点 %2 点に等配分（補正量 = −E × k ÷ n）")
                       .arg(a.misclosure.Shifted(3).ToText(0))
                       .arg(a.setUps);
            if (a.beyondAllowance) {
                note += QStringLiteral("\n許容範囲外: 調整は参考値");
                bad = true;
            }
            break;
    }
    adjustmentNote_->setText(note);
    QPalette pal = adjustmentNote_->palette();
    pal.setColor(QPalette::WindowText,
                 bad ? QColor(0xC0, 0, 0) : palette().color(QPalette::WindowText));
    adjustmentNote_->setPalette(pal);
}

QString CheckWindow::ReportText() const {
    QString text = CheckReportText(result_, JobName());
    if (adjustment_.status != Adjustment::Status::NoKnownHeight && book_)
        text += u'\n' + AdjustmentReportText(adjustment_, *book_);
    return text;
}

void CheckWindow::SelectProblemRow() {
    const QModelIndex current = problems_->currentIndex();
    if (!current.isValid() || !grid_)
        return;
    const qsizetype row = current.data(ProblemModel::RowRole).value<qsizetype>();
    const int column = current.data(ProblemModel::ColumnRole).toInt();
    if (row >= grid_->Rows())
        return;
    const QModelIndex cell = grid_->model()->index(static_cast<int>(row), column);
    grid_->setCurrentIndex(cell);
    grid_->scrollTo(cell);
}

void CheckWindow::CopyReport() {
    QGuiApplication::clipboard()->setText(ReportText());
}

void CheckWindow::PrintReport() {
    PrintReportLines(program_, *dialog_, *this,
                     PdfFileNameFor(JobName()).chopped(4) + QStringLiteral("-検算"),
                     ReportText().split(u'\n'));
}

QString CheckWindow::JobName() const {
    return book_ ? program_.JobNameOf(*book_) : program_.JobName;
}

}  // namespace kovanta
