#include "screens/comparewindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/allowance.h"
#include "formats/ldbfile.h"
#include "models/pointmodel.h"
#include "screens/program.h"
#include "screens/windowparts.h"
#include "ui/commondialog.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/formsengine.h"
#include "ui/lineprinter.h"
#include "ui/printout.h"
#include "ui/progresswindow.h"
#include "ui/textfit.h"

namespace kovanta {

namespace {

constexpr int kTypedAllowance = 4;  // the class list's last entry: c as typed

}  // namespace

CompareWindow::CompareWindow(QWidget& screen, Program& program, const FieldBook& book)
    : QWidget(&screen, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      program_(program),
      book_(&book) {
    setObjectName(QStringLiteral("CompareWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("往復差"));
    setFont(GothicFont(10.5));

    auto* runs = new QGroupBox(QStringLiteral("往路と復路"), this);
    auto* runsLayout = new QFormLayout(runs);
    otherFile_ = new FittingLabel(QString(), runs);
    otherFile_->setObjectName(QStringLiteral("otherFile"));
    // A long name is shortened in place (the whole path is its tooltip), never widening the
    // window's left side.
    otherFile_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    otherFile_->setMinimumWidth(otherFile_->fontMetrics().horizontalAdvance(u'0') * 24);
    thisIsReturn_ = new QCheckBox(QStringLiteral("この野帳を復路として比べる"), runs);
    thisIsReturn_->setObjectName(QStringLiteral("thisIsReturn"));
    QPushButton* choose = Button("chooseButton", QStringLiteral("もう一方の野帳…"), runs);
    runsLayout->addRow(QStringLiteral("もう一方の野帳"), otherFile_);
    runsLayout->addRow(thisIsReturn_);
    runsLayout->addRow(choose);
    connect(choose, &QPushButton::clicked, this, &CompareWindow::ChooseOtherRun);
    connect(thisIsReturn_, &QCheckBox::toggled, this, &CompareWindow::Refresh);

    auto* allowance = new QGroupBox(QStringLiteral("許容範囲 c√S"), this);
    auto* allowanceLayout = new QFormLayout(allowance);
    lengthKm_ = InputBox("lengthKm", allowance);
    levellingClass_ = new QComboBox(allowance);
    levellingClass_->setObjectName(QStringLiteral("levellingClass"));
    for (int c = 1; c <= 4; ++c)
        levellingClass_->addItem(
            QStringLiteral("%1級（%2 mm√S）").arg(c).arg(ReturnRunAllowanceForClass(c)));
    levellingClass_->addItem(QStringLiteral("係数 c を入力"));
    levellingClass_->setCurrentIndex(kTypedAllowance);
    allowanceMm_ = InputBox("allowanceMm", allowance);
    allowanceLayout->addRow(QStringLiteral("片道の路線長 S (km)"), lengthKm_);
    allowanceLayout->addRow(QStringLiteral("水準測量の級"), levellingClass_);
    allowanceLayout->addRow(QStringLiteral("許容係数 c (mm√S)"), allowanceMm_);
    connect(levellingClass_, &QComboBox::currentIndexChanged, this, &CompareWindow::ClassChosen);
    for (QLineEdit* box : {lengthKm_, allowanceMm_})
        connect(box, &QLineEdit::textChanged, this, &CompareWindow::Refresh);

    auto* sums = new QGroupBox(QStringLiteral("往復差"), this);
    auto* sumsLayout = new QGridLayout(sums);
    forwardDifference_ = ValueLabel("forwardDifference", sums);
    returnDifference_ = ValueLabel("returnDifference", sums);
    discrepancy_ = ValueLabel("discrepancy", sums);
    allowed_ = ValueLabel("allowed", sums);
    int line = 0;
    for (auto [label, value] :
         {std::pair{"往路の高低差 (m)", forwardDifference_},
          std::pair{"復路の高低差 (m)", returnDifference_}, std::pair{"往復差（和）", discrepancy_},
          std::pair{"許容 c√S", allowed_}}) {
        sumsLayout->addWidget(new QLabel(QString::fromUtf8(label), sums), line, 0);
        sumsLayout->addWidget(value, line, 1);
        ++line;
    }
    verdict_ = new QLabel(sums);
    verdict_->setObjectName(QStringLiteral("compareVerdict"));
    verdict_->setFont(GothicFont(10.5, true));
    verdict_->setAlignment(Qt::AlignCenter);
    // As wide as its widest text, whichever it shows: the figures beside it stay where they are.
    verdict_->setMinimumWidth(
        QFontMetrics(verdict_->font()).horizontalAdvance(QStringLiteral("（許容範囲未入力）")) + 8);
    sumsLayout->addWidget(verdict_, 0, 2, 2, 1, Qt::AlignCenter);
    for (QLabel* value : {forwardDifference_, returnDifference_, discrepancy_, allowed_})
        value->setMinimumWidth(
            value->fontMetrics().horizontalAdvance(QStringLiteral("-00000.000 mm")) + 8);

    auto* pointsBox = new QGroupBox(QStringLiteral("両方の野帳にある点"), this);
    auto* pointsLayout = new QVBoxLayout(pointsBox);
    points_ = new QTableView(pointsBox);
    points_->setObjectName(QStringLiteral("pointTable"));
    points_->setModel(new PointModel(points_));
    points_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    points_->verticalHeader()->hide();
    points_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    points_->verticalHeader()->setDefaultSectionSize(points_->fontMetrics().height() + 6);
    FitColumnsToContents(*points_);
    pointsLayout->addWidget(points_);

    auto* buttons = new QHBoxLayout;
    QPushButton* copy = Button("copyButton", QStringLiteral("COPY"), this);
    QPushButton* print = Button("printButton", QStringLiteral("PRINT"), this);
    QPushButton* close = Button("closeButton", QStringLiteral("CLOSE"), this);
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(print);
    buttons->addWidget(close);
    connect(copy, &QPushButton::clicked, this, &CompareWindow::CopyReport);
    connect(print, &QPushButton::clicked, this, &CompareWindow::PrintReport);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // The note under both sides, room for its longest text kept whatever it says now, so that
    // nothing moves when it changes.
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("compareNote"));
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note_->setMinimumHeight(note_->fontMetrics().lineSpacing() * 4 + 4);

    auto* left = new QVBoxLayout;
    left->addWidget(runs);
    left->addWidget(allowance);
    left->addWidget(sums);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(pointsBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(note_);
    layout->addLayout(buttons);
    resize(820, 540);

    dialog_ = new CommonDialog(program.Dialogs(), this);

    connect(&book, &FieldBook::RowsAppended, this, &CompareWindow::RefreshSoon);
    connect(&book, &FieldBook::LastRowRemoved, this, &CompareWindow::RefreshSoon);
    connect(&book, &FieldBook::Reset, this, &CompareWindow::RefreshSoon);
    connect(&book, &FieldBook::CorrectionsChanged, this, &CompareWindow::RefreshSoon);
    Refresh();
}

CompareWindow::~CompareWindow() {
    static_cast<PointModel*>(points_->model())->SetPoints(nullptr);
}

QString CompareWindow::ThisTitle() const {
    // The viewer's book goes by its file, the running job's by the name typed at START.
    const QString& name = book_ ? program_.JobNameOf(*book_) : program_.JobName;
    return name.isEmpty() ? QStringLiteral("（この野帳）") : name;
}

bool CompareWindow::ChooseOtherRun() {
    const CloseHold hold(*this);
    QWidget* parent = isVisible() ? this : parentWidget();
    const std::optional<QString> path = program_.Dialogs().OpenFileName(
        parent, QStringLiteral("Level Database(*.ldb)"),
        otherPath_.isEmpty() ? QString() : QFileInfo(otherPath_).fileName());
    return path && LoadOtherRun(*path);
}

bool CompareWindow::LoadOtherRun(const QString& path) {
    const CloseHold hold(*this);
    QWidget* parent = isVisible() ? this : parentWidget();
    LdbOpenResult opened = program_.RunLongWork(
        parent, QStringLiteral("読み込んでいます…"),
        [&path](const WorkProgress& update) { return OpenLevelDatabase(path, update); });
    if (opened.status == LdbOpenStatus::Cancelled)
        return false;
    if (!opened.HasRecords()) {
        program_.MsgBox(opened.message, parent);
        return false;
    }
    other_.TakeRows(std::move(opened.cells));
    otherPath_ = path;
    otherFile_->setText(QFileInfo(path).fileName());
    otherFile_->setToolTip(path);
    Refresh();
    // A file cut short is compared as far as it goes, as the viewer shows it, and said so.
    QStringList notes;
    for (const QString& text : {opened.message, opened.warning})
        if (!text.isEmpty())
            notes << text;
    if (!notes.isEmpty())
        program_.MsgBox(notes.join(u'\n'), parent);
    return true;
}

void CompareWindow::ClassChosen() {
    const int index = levellingClass_->currentIndex();
    const bool typed = index == kTypedAllowance || index < 0;
    allowanceMm_->setReadOnly(!typed);
    if (!typed)
        allowanceMm_->setText(ReturnRunAllowanceForClass(index + 1));
    Refresh();
}

void CompareWindow::RefreshSoon() {
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (refreshPending_)
                Refresh();
        },
        Qt::QueuedConnection);
}

void CompareWindow::Refresh() {
    refreshPending_ = false;
    auto* model = static_cast<PointModel*>(points_->model());
    model->SetPoints(nullptr);
    const ComparisonInput input{lengthKm_->text(), allowanceMm_->text()};
    FieldBook none;
    const FieldBook& mine = book_ ? *book_ : none;
    if (otherPath_.isEmpty()) {
        result_ = Comparison();
        result_.error = QStringLiteral("もう一方の野帳を選んでください");
    } else if (thisIsReturn_->isChecked()) {
        result_ = CompareRuns(other_, mine, input);
    } else {
        result_ = CompareRuns(mine, other_, input);
    }
    model->SetPoints(&result_.points);
    ShowResult();
}

void CompareWindow::ShowResult() {
    const Comparison& r = result_;
    setWindowTitle(QStringLiteral("往復差 - ") + ThisTitle());
    const bool compared = r.error.isEmpty();
    forwardDifference_->setText(compared ? r.forwardDifference.ToText() : QString());
    returnDifference_->setText(compared ? r.returnDifference.ToText() : QString());
    discrepancy_->setText(compared ? r.discrepancyMm.ToText(0) + QStringLiteral(" mm") : QString());
    const bool judged = r.verdict == CheckVerdict::Holds || r.verdict == CheckVerdict::Fails;
    allowed_->setText(judged ? AllowanceShown(r.discrepancyMm, r.allowedMm, r.verdict) +
                                   QStringLiteral(" mm")
                             : QString());
    verdict_->setText(compared && r.verdict == CheckVerdict::NothingToCheck
                          ? QStringLiteral("（許容範囲未入力）")
                          : ComparisonVerdictText(r));
    const bool bad = r.verdict == CheckVerdict::Fails || r.verdict == CheckVerdict::CannotCheck;
    QPalette pal = verdict_->palette();
    pal.setColor(QPalette::WindowText, bad ? QColor(0xC0, 0, 0) : QColor(0, 0x60, 0));
    verdict_->setPalette(pal);

    QStringList notes;
    if (!compared) {
        notes << r.error;
    } else {
        if (!r.allowanceError.isEmpty())
            notes << r.allowanceError;
        notes << (r.alignedOnLastPoint
                      ? QStringLiteral(
                            "復路の最初の点 %1 は往路にないため、復路の高さは往路の最後の"
                            "点 %2 に合わせています（%3 m）")
                            .arg(r.returnFirst, r.forwardLast, r.shift.ToText())
                      : QStringLiteral("復路の高さは、最初の点 %1 が往路と同じ高さになるように"
                                       "ずらしています（%2 m）")
                            .arg(r.returnFirst, r.shift.ToText()));
        if (r.onlyEndsShared)
            notes << QStringLiteral(
                "両端のほかに両方の野帳にある点名はありません（点名は記録の"
                "とおりに比べ、全角と半角の文字は別の名前です）");
    }
    note_->setText(notes.join(u'\n'));
}

QString CompareWindow::ReportText() const {
    const QString other = otherPath_.isEmpty() ? QStringLiteral("（未選択）") : otherPath_;
    return thisIsReturn_->isChecked() ? ComparisonReportText(result_, other, ThisTitle())
                                      : ComparisonReportText(result_, ThisTitle(), other);
}

void CompareWindow::CopyReport() {
    QGuiApplication::clipboard()->setText(ReportText());
}

void CompareWindow::PrintReport() {
    const QString& job = book_ ? program_.JobNameOf(*book_) : program_.JobName;
    PrintReportLines(program_, *dialog_, *this,
                     PdfFileNameFor(job).chopped(4) + QStringLiteral("-往復差"),
                     ReportText().split(u'\n'));
}

}  // namespace kovanta
