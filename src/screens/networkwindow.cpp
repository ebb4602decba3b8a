#include "screens/networkwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <functional>

#include "core/fieldbook.h"
#include "core/networkreport.h"
#include "formats/gsiimport.h"
#include "formats/ldbfile.h"
#include "formats/networkfile.h"
#include "formats/networkworkbook.h"
#include "models/networkpointmodel.h"
#include "models/networkresultmodel.h"
#include "screens/program.h"
#include "screens/windowparts.h"
#include "ui/commondialog.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/lineprinter.h"
#include "ui/printout.h"
#include "ui/progresswindow.h"
#include "ui/refreshsoon.h"

namespace kovanta {

namespace {

using Table = NetworkResultModel::Table;
constexpr Table kTables[] = {Table::Heights, Table::Residuals, Table::ReturnRuns, Table::Loops};

const QColor kBadColour(0xC0, 0, 0);
const QColor kGoodColour(0, 0x60, 0);

// The classes as the list offers them; 3級 unless the surveyor picks another.
struct ClassChoice {
    LevellingClass levellingClass;
    const char16_t* name;
};
constexpr ClassChoice kClasses[] = {{LevellingClass::First, u"1級"},
                                    {LevellingClass::Second, u"2級"},
                                    {LevellingClass::Third, u"3級"},
                                    {LevellingClass::Fourth, u"4級"},
                                    {LevellingClass::Simple, u"簡易"}};
constexpr int kDefaultClass = 2;

void Colour(QLabel* label, const std::optional<QColor>& colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText,
                 colour ? *colour : QApplication::palette(label).color(QPalette::WindowText));
    label->setPalette(pal);
}

// A label whose text comes and goes without moving anything around it: as wide as it is given,
// as high as its lines.
QLabel* SteadyLabel(const char* name, int lines, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setFixedHeight(label->fontMetrics().lineSpacing() * lines + 4);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Figures and lengths are typed with the input method off; names take it.
class CellDelegate : public QStyledItemDelegate {
  public:
    CellDelegate(std::vector<int> numericColumns, QObject* parent)
        : QStyledItemDelegate(parent), numeric_(std::move(numericColumns)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (std::find(numeric_.begin(), numeric_.end(), index.column()) == numeric_.end())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new NumericLineEdit(parent);
        box->setObjectName(QStringLiteral("cellEditor"));
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setFrame(false);
        return box;
    }

  private:
    std::vector<int> numeric_;
};

// A table whose columns are as wide as the widest of their title and a sample of what they
// hold, fixed, so that figures coming and going never move them; the column stretched (the last
// one unless given) takes the rest.
QTableView* MakeTable(const char* name, QAbstractItemModel* model, const QStringList& samples,
                      QWidget* parent, int stretched = -1) {
    auto* view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* header = view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    if (stretched < 0)
        header->setStretchLastSection(true);
    else
        header->setSectionResizeMode(stretched, QHeaderView::Stretch);
    header->setHighlightSections(false);
    const QFontMetrics body(view->font());
    const QFontMetrics titles(header->font());
    int total = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        const int width =
            std::max(body.horizontalAdvance(samples.value(c)), titles.horizontalAdvance(title)) +
            18;
        header->resizeSection(c, width);
        total += width;
    }
    // Every column whole, the scroll bar beside them.
    view->setMinimumWidth(total + view->verticalScrollBar()->sizeHint().width() +
                          2 * view->frameWidth());
    return view;
}

std::vector<NetworkLineEntry> EntriesOf(const std::vector<NetworkLine>& lines, const QString& file,
                                        bool lengthAlwaysTyped) {
    std::vector<NetworkLineEntry> entries;
    entries.reserve(lines.size());
    for (const NetworkLine& line : lines) {
        NetworkLineEntry e;
        e.line = line;
        e.file = file;
        e.lengthTyped = lengthAlwaysTyped || !line.lengthKm;
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace

// The lines read from a file, and why some could not be.
struct NetworkLinesRead {
    std::vector<NetworkLineEntry> entries;
    QStringList problems;
    bool cancelled = false;
};

namespace {

// A line the import cannot take is left out and said; the others are taken.
NetworkLinesRead LinesOfGsi(const GsiFile& file, const QString& path) {
    NetworkLinesRead read;
    const QString name = QFileInfo(path).fileName();
    for (const GsiLevelLine& line : file.lines) {
        const NetworkFileResult got = NetworkLinesOfGsi(file, name, {line.number});
        if (!got.Ok())
            read.problems << got.error;
        std::vector<NetworkLineEntry> entries = EntriesOf(got.lines, path, false);
        std::move(entries.begin(), entries.end(), std::back_inserter(read.entries));
    }
    return read;
}

// Every line of a file, as the kind of file gives them; each line that cannot be taken is said.
NetworkLinesRead ReadLinesOf(const QString& path, const WorkProgress& progress) {
    NetworkLinesRead read;
    const QString name = QFileInfo(path).fileName();
    if (path.endsWith(QLatin1String(".gsi"), Qt::CaseInsensitive)) {
        const GsiFile file = ReadGsiFile(path);
        if (!file.Ok()) {
            read.problems << QStringLiteral("%1\n%2").arg(path, file.problem.Message());
            return read;
        }
        return LinesOfGsi(file, path);
    } else if (path.endsWith(QLatin1String(".ldb"), Qt::CaseInsensitive)) {
        LdbOpenResult opened = OpenLevelDatabase(path, progress);
        if (opened.status == LdbOpenStatus::Cancelled) {
            read.cancelled = true;
            return read;
        }
        // A book cut short would give a wrong height difference with nothing to show it.
        if (!opened.HasRecords() || opened.status != LdbOpenStatus::Opened) {
            read.problems << opened.message;
            return read;
        }
        FieldBook book;
        book.TakeRows(std::move(opened.cells));
        QString error;
        if (const auto line = NetworkLineOfBook(book, name, std::nullopt, &error))
            read.entries = EntriesOf({*line}, path, true);
        else
            read.problems << error;
    } else if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        const NetworkFileResult got = ReadNetworkFile(path);
        if (!got.Ok())
            read.problems << got.error;
        read.entries = EntriesOf(got.lines, path, false);
    } else {
        read.problems << QStringLiteral(
                             "%1 は路線を読めるファイルではありません（.gsi, .ldb, .csv を選んで"
                             "ください）")
                             .arg(path);
    }
    return read;
}

// How a book is named among the lines: an opened file by its own name, the running job by the
// name typed at START.
QString BookSource(const Program& program, const FieldBook& book) {
    const QString name = program.JobNameOf(book);
    if (&book == &program.ViewerBook())
        return QFileInfo(name).fileName();
    return name.isEmpty() ? QStringLiteral("入力中の野帳") : name;
}

}  // namespace

struct NetworkWindow::Computed {
    NetworkResult result;
    QString report;
    std::vector<CellTable> tables;  // as kTables
};

NetworkWindow::NetworkWindow(Program& program, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      program_(program) {
    setObjectName(QStringLiteral("NetworkWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("水準網平均"));
    setFont(GothicFont(10.5));
    recomputeSoon_ = RefreshSoonTimer(this, [this] { RequestRecompute(); });
    booksSoon_ = RefreshSoonTimer(this, [this] { RenewBooks(); });
    watcher_ = new QFutureWatcher<std::shared_ptr<Computed>>(this);
    connect(watcher_, &QFutureWatcherBase::finished, this, &NetworkWindow::Finished);

    // The lines.
    lines_ = new NetworkLineModel(this);
    auto* linesBox = new QGroupBox(QStringLiteral("路線"), this);
    auto* linesLayout = new QVBoxLayout(linesBox);
    lineTable_ = MakeTable("lineTable", lines_,
                           {QStringLiteral("day-12-lines.gsi 路線 99"),
                            QStringLiteral("BM-1234 → BM-1235"), QStringLiteral("-123.45678"),
                            QStringLiteral("123.456"), QStringLiteral("9999"), QStringLiteral("□")},
                           linesBox, NetworkLineModel::SourceColumn);
    // The lines' numbers, which the report and the residuals name them by.
    lineTable_->verticalHeader()->show();
    lineTable_->verticalHeader()->setMinimumWidth(
        lineTable_->fontMetrics().horizontalAdvance(QStringLiteral("9999")) + 12);
    lineTable_->setMinimumWidth(lineTable_->minimumWidth() +
                                lineTable_->verticalHeader()->minimumWidth());
    lineTable_->setItemDelegate(new CellDelegate({NetworkLineModel::LengthColumn}, lineTable_));
    lineTable_->setEditTriggers(QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    linesLayout->addWidget(lineTable_);
    auto* lineButtons = new QHBoxLayout;
    QPushButton* addLines = Button("addLinesButton", QStringLiteral("路線を追加…"), linesBox);
    QPushButton* removeLines = Button("removeLinesButton", QStringLiteral("路線を削除"), linesBox);
    lineButtons->addWidget(addLines);
    lineButtons->addWidget(removeLines);
    lineButtons->addStretch();
    auto* lengthNote = new QLabel(
        QStringLiteral("距離の記録がない路線（野帳など）は、距離 (km) の欄に入力します"), linesBox);
    lengthNote->setObjectName(QStringLiteral("lengthNote"));
    lineButtons->addWidget(lengthNote);
    linesLayout->addLayout(lineButtons);
    connect(addLines, &QPushButton::clicked, this, &NetworkWindow::ChooseFile);
    connect(removeLines, &QPushButton::clicked, this, &NetworkWindow::RemoveSelectedLines);
    connect(lines_, &NetworkLineModel::Edited, recomputeSoon_, qOverload<>(&QTimer::start));

    // The fixed points.
    points_ = new NetworkPointModel(this);
    auto* pointsBox = new QGroupBox(QStringLiteral("固定点（既知点）"), this);
    auto* pointsLayout = new QVBoxLayout(pointsBox);
    pointTable_ =
        MakeTable("pointTable", points_,
                  {QStringLiteral("BM-1234-5678"), QStringLiteral("-1234.56789")}, pointsBox);
    pointTable_->setItemDelegate(new CellDelegate({NetworkPointModel::HeightColumn}, pointTable_));
    pointTable_->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    pointTable_->setSelectionBehavior(QAbstractItemView::SelectItems);
    pointsLayout->addWidget(pointTable_);
    auto* pointButtons = new QHBoxLayout;
    QPushButton* addPoint = Button("addPointButton", QStringLiteral("追加"), pointsBox);
    QPushButton* removePoint = Button("removePointButton", QStringLiteral("削除"), pointsBox);
    pointButtons->addWidget(addPoint);
    pointButtons->addWidget(removePoint);
    pointButtons->addStretch();
    pointsLayout->addLayout(pointButtons);
    connect(addPoint, &QPushButton::clicked, this, &NetworkWindow::AddPointRow);
    connect(removePoint, &QPushButton::clicked, this, &NetworkWindow::RemoveSelectedPoint);
    connect(points_, &NetworkPointModel::Edited, recomputeSoon_, qOverload<>(&QTimer::start));

    // The class and the weighting.
    auto* settingsBox = new QGroupBox(QStringLiteral("条件"), this);
    auto* settingsLayout = new QGridLayout(settingsBox);
    levellingClass_ = new QComboBox(settingsBox);
    levellingClass_->setObjectName(QStringLiteral("levellingClass"));
    for (const ClassChoice& c : kClasses) levellingClass_->addItem(QString::fromUtf16(c.name));
    levellingClass_->setCurrentIndex(kDefaultClass);
    byDistance_ = new QRadioButton(QStringLiteral("距離 (1/S)"), settingsBox);
    byDistance_->setObjectName(QStringLiteral("weightByDistance"));
    bySetUps_ = new QRadioButton(QStringLiteral("器械点数 (1/n)"), settingsBox);
    bySetUps_->setObjectName(QStringLiteral("weightBySetUps"));
    byDistance_->setChecked(true);
    settingsLayout->addWidget(new QLabel(QStringLiteral("水準測量の級"), settingsBox), 0, 0);
    settingsLayout->addWidget(levellingClass_, 0, 1, 1, 2);
    settingsLayout->addWidget(new QLabel(QStringLiteral("重み"), settingsBox), 1, 0);
    settingsLayout->addWidget(byDistance_, 1, 1);
    settingsLayout->addWidget(bySetUps_, 1, 2);
    settingsLayout->setColumnStretch(3, 1);
    connect(levellingClass_, &QComboBox::currentIndexChanged, recomputeSoon_,
            qOverload<>(&QTimer::start));
    connect(byDistance_, &QRadioButton::toggled, this, [this] {
        weightingChosen_ = true;
        recomputeSoon_->start();
    });

    // What the adjustment came to, in a few lines that keep their place.
    auto* summaryBox = new QGroupBox(QStringLiteral("平均計算"), this);
    auto* summaryLayout = new QGridLayout(summaryBox);
    summaryLayout->setVerticalSpacing(0);
    counts_ = SteadyLabel("counts", 1, summaryBox);
    sigma0_ = SteadyLabel("sigma0", 1, summaryBox);
    chiSquare_ = SteadyLabel("chiSquare", 1, summaryBox);
    verdict_ = SteadyLabel("verdict", 1, summaryBox);
    verdict_->setFont(GothicFont(10.5, true));
    problemsLabel_ = SteadyLabel("problems", 2, summaryBox);
    summaryLayout->addWidget(counts_, 0, 0);
    summaryLayout->addWidget(sigma0_, 0, 1);
    summaryLayout->addWidget(chiSquare_, 1, 0, 1, 2);
    summaryLayout->addWidget(verdict_, 2, 0, 1, 2);
    summaryLayout->addWidget(problemsLabel_, 3, 0, 1, 2);
    summaryLayout->setColumnStretch(0, 1);
    summaryLayout->setColumnStretch(1, 2);

    // The tables of the result.
    const QStringList samples[] = {
        {QStringLiteral("BM-1234-5678"), QStringLiteral("-1234.56789"), QStringLiteral("999.99")},
        {QStringLiteral("9999"), QStringLiteral("BM-1234-5"), QStringLiteral("BM-1234-5"),
         QStringLiteral("-123.45678"), QStringLiteral("-9999.99"), QStringLiteral("0.999"),
         QStringLiteral("-999.99"), QStringLiteral("過大誤差の疑い"), QStringLiteral("999.99")},
        {QStringLiteral("9999"), QStringLiteral("9999"), QStringLiteral("BM-1234-5"),
         QStringLiteral("BM-1234-5"), QStringLiteral("往復"), QStringLiteral("-9999.9"),
         QStringLiteral("123.456"), QStringLiteral("999.99"), QStringLiteral("判定できません")},
        {QStringLiteral("既知点間 99"), QStringLiteral("-9999.9"), QStringLiteral("123.456"),
         QStringLiteral("-999.99"), QStringLiteral("999.99"), QStringLiteral("判定できません"),
         QStringLiteral("9999, 9999, 9999"), QStringLiteral("BM-1 → BM-2 → BM-3 → BM-1")},
    };
    const char* names[] = {"heightTable", "residualTable", "returnRunTable", "loopTable"};
    std::vector<QTableView*> views;
    for (size_t t = 0; t < std::size(kTables); ++t) {
        auto* model = new NetworkResultModel(kTables[t], this);
        results_.push_back(model);
        QTableView* view = MakeTable(names[t], model, samples[t], this);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        views.push_back(view);
    }
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("resultTabs"));
    auto* adjusted = new QWidget(tabs_);
    auto* adjustedLayout = new QHBoxLayout(adjusted);
    adjustedLayout->addWidget(views[0]);
    adjustedLayout->addWidget(views[1], 1);
    tabs_->addTab(adjusted, QStringLiteral("平均成果・残差"));
    tabs_->addTab(views[2], QStringLiteral("往復差"));
    tabs_->addTab(views[3], QStringLiteral("環閉合差・既知点間"));

    auto* buttons = new QHBoxLayout;
    QPushButton* copy = Button("copyButton", QStringLiteral("COPY"), this);
    QPushButton* excel = Button("excelButton", QStringLiteral("EXCEL"), this);
    QPushButton* print = Button("printButton", QStringLiteral("PRINT"), this);
    QPushButton* close = Button("closeButton", QStringLiteral("CLOSE"), this);
    buttons->addStretch();
    for (QPushButton* b : {copy, excel, print, close}) buttons->addWidget(b);
    connect(copy, &QPushButton::clicked, this, &NetworkWindow::CopyReport);
    connect(excel, &QPushButton::clicked, this, &NetworkWindow::ExportWorkbook);
    connect(print, &QPushButton::clicked, this, &NetworkWindow::PrintReport);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // What is set above, what it comes to below.
    auto* right = new QVBoxLayout;
    right->addWidget(pointsBox, 1);
    right->addWidget(settingsBox);
    auto* top = new QHBoxLayout;
    top->addWidget(linesBox, 1);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 5);
    layout->addWidget(summaryBox);
    layout->addWidget(tabs_, 6);
    layout->addLayout(buttons);
    resize(1320, 700);

    dialog_ = new CommonDialog(program.Dialogs(), this);
    RequestRecompute();
}

NetworkWindow::~NetworkWindow() {
    // A worker still running finishes on its own copy; its result goes nowhere.
    watcher_->disconnect(this);
}

bool NetworkWindow::Computing() const {
    return shown_ != requested_ || recomputeSoon_->isActive() || booksSoon_->isActive();
}

bool NetworkWindow::WorkerRunning() const {
    return watcher_->isRunning();
}

const NetworkResult* NetworkWindow::Result() const {
    return computed_ ? &computed_->result : nullptr;
}

QString NetworkWindow::ReportText() const {
    return computed_ ? computed_->report : QString();
}

void NetworkWindow::AddLines(std::vector<NetworkLineEntry> entries) {
    lines_->Append(std::move(entries));
}

void NetworkWindow::ChooseWeighting() {
    if (weightingChosen_)
        return;
    // Weighting by distance needs every line's length: until the surveyor chooses, lines are
    // weighted by distance when they all have one and by their set-ups otherwise.
    const auto& entries = lines_->Entries();
    const bool allLengths = std::all_of(
        entries.begin(), entries.end(),
        [](const NetworkLineEntry& e) { return e.line.excluded || e.line.lengthKm.has_value(); });
    const QSignalBlocker quiet(byDistance_);
    (allLengths ? byDistance_ : bySetUps_)->setChecked(true);
}

void NetworkWindow::AddBook(const FieldBook& book) {
    NetworkLineEntry entry;
    entry.line.source = BookSource(program_, book);
    entry.lengthTyped = true;
    entry.book = &book;
    AddLines({entry});
    for (auto signal : {&FieldBook::RowsAppended, &FieldBook::CellsChanged})
        connect(&book, signal, booksSoon_, qOverload<>(&QTimer::start));
    for (auto signal :
         {&FieldBook::LastRowRemoved, &FieldBook::RowInserted, &FieldBook::RowRemoved})
        connect(&book, signal, booksSoon_, qOverload<>(&QTimer::start));
    connect(&book, &FieldBook::Reset, booksSoon_, qOverload<>(&QTimer::start));
    RenewBooks();
    // The book starts from its benchmark, whose height it was given.
    if (points_->rowCount() == 0 && book.RowCount() > 1 && !book.Text(1, NameColumn).isEmpty() &&
        !book.Text(1, GhColumn).isEmpty())
        points_->Append(book.Text(1, NameColumn), book.Text(1, GhColumn));
}

void NetworkWindow::RenewBooks() {
    booksSoon_->stop();
    const auto& entries = lines_->Entries();
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        const NetworkLineEntry& e = entries[static_cast<size_t>(row)];
        if (!e.book)
            continue;
        QString error;
        const std::optional<NetworkLine> line =
            NetworkLineOfBook(*e.book, e.line.source, std::nullopt, &error);
        lines_->Renew(row, line, line ? QString() : error.section(QStringLiteral(": "), 1));
    }
}

bool NetworkWindow::AddFile(const QString& path) {
    QWidget* parent = isVisible() ? this : parentWidget();
    NetworkLinesRead read = program_.RunLongWork(
        parent, QStringLiteral("読み込んでいます…"),
        [&path](const WorkProgress& update) { return ReadLinesOf(path, update); });
    if (read.cancelled)
        return false;
    return TakeLines(std::move(read));
}

bool NetworkWindow::AddGsiLines(const GsiFile& file, const QString& path) {
    return TakeLines(LinesOfGsi(file, path));
}

bool NetworkWindow::TakeLines(NetworkLinesRead read) {
    const bool added = !read.entries.empty();
    AddLines(std::move(read.entries));
    if (!read.problems.isEmpty())
        program_.MsgBox(read.problems.join(u'\n'), isVisible() ? this : parentWidget());
    return added;
}

void NetworkWindow::ChooseFile() {
    const std::optional<QString> path = program_.Dialogs().OpenFileName(
        this,
        QStringLiteral("水準路線 (*.gsi *.GSI *.ldb *.csv);;Leica GSI (*.gsi *.GSI);;"
                       "Level Database(*.ldb);;網ファイル (*.csv)"),
        QString());
    if (path)
        AddFile(*path);
}

void NetworkWindow::AddFixedPoint(const QString& name, const QString& height) {
    points_->Append(name, height);
}

void NetworkWindow::AddPointRow() {
    const int row = points_->rowCount();
    points_->insertRows(row, 1);
    const QModelIndex cell = points_->index(row, NetworkPointModel::NameColumn);
    pointTable_->setCurrentIndex(cell);
    pointTable_->setFocus();
    pointTable_->edit(cell);
}

void NetworkWindow::RemoveSelectedPoint() {
    const QModelIndex at = pointTable_->currentIndex();
    if (at.isValid())
        points_->removeRows(at.row(), 1);
}

void NetworkWindow::RemoveSelectedLines() {
    QList<int> rows;
    for (const QModelIndex& index : lineTable_->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty() && lineTable_->currentIndex().isValid())
        rows << lineTable_->currentIndex().row();
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows) lines_->removeRows(row, 1);
}

QStringList NetworkWindow::InputFiles() const {
    QStringList files;
    for (const NetworkLineEntry& e : lines_->Entries())
        if (!e.file.isEmpty() && !files.contains(e.file))
            files << e.file;
    return files;
}

QStringList NetworkWindow::Input(NetworkInput* input) const {
    QStringList problems = lines_->Lines(&input->lines);
    problems += points_->Points(&input->fixedPoints);
    input->weighting =
        bySetUps_->isChecked() ? NetworkWeighting::SetUps : NetworkWeighting::Distance;
    const int c = std::clamp(levellingClass_->currentIndex(), 0, int(std::size(kClasses)) - 1);
    input->levellingClass = kClasses[c].levellingClass;
    return problems;
}

void NetworkWindow::RequestRecompute() {
    recomputeSoon_->stop();
    ChooseWeighting();
    ++requested_;
    NetworkInput input;
    const QStringList problems = Input(&input);
    if (!problems.isEmpty() || input.lines.empty()) {
        waiting_.reset();
        ShowProblems(problems.isEmpty()
                         ? QStringList{QStringLiteral("「路線を追加…」で路線を加えてください")}
                         : problems);
        shown_ = requested_;
        Q_EMIT ResultShown();
        return;
    }
    // Only the newest change waits: one that came before it is never worked out.
    waiting_ = std::move(input);
    if (!watcher_->isRunning())
        StartNext();
}

void NetworkWindow::StartNext() {
    running_ = requested_;
    const NetworkInput input = std::move(*waiting_);
    waiting_.reset();
    watcher_->setFuture(QtConcurrent::run([input] { return Compute(input); }));
}

void NetworkWindow::Finished() {
    const std::shared_ptr<Computed> computed = watcher_->result();
    const quint64 generation = running_;
    if (waiting_)
        StartNext();
    // A change made meanwhile and not yet asked for makes this result old already.
    if (generation == requested_ && generation > shown_ && !recomputeSoon_->isActive() &&
        !booksSoon_->isActive())
        Show(computed, generation);
}

void NetworkWindow::Settle() {
    if (booksSoon_->isActive())
        RenewBooks();
    if (recomputeSoon_->isActive())
        RequestRecompute();
    if (shown_ == requested_)
        return;
    // What the worker is still working out, at once: the printout and the workbook are of what
    // the window shows when the button is pressed.
    NetworkInput input;
    Input(&input);
    const quint64 generation = requested_;
    const std::shared_ptr<Computed> computed =
        program_.RunLongWork(this, QStringLiteral("計算しています…"),
                             [&input](const WorkProgress&) { return Compute(input); });
    Show(computed, generation);
}

bool NetworkWindow::Current() {
    Settle();
    if (!computed_ || !computed_->result.Ok()) {
        program_.MsgBox(QStringLiteral("この網は平均計算できません。\n") + problems_.join(u'\n'),
                        this);
        return false;
    }
    return true;
}

void NetworkWindow::Show(const std::shared_ptr<Computed>& computed, quint64 generation) {
    shown_ = generation;
    computed_ = computed;
    const std::shared_ptr<const NetworkResult> result(computed, &computed->result);
    for (size_t t = 0; t < results_.size(); ++t)
        results_[t]->SetResult(result, std::move(computed->tables[t]));
    computed->tables.clear();
    problems_ = computed->result.Errors();
    lines_->SetMarked(computed->result.adjustment.suspects);
    ShowSummary();
    Q_EMIT ResultShown();
}

void NetworkWindow::ShowProblems(const QStringList& problems) {
    computed_.reset();
    for (NetworkResultModel* model : results_) model->SetResult(nullptr);
    lines_->SetMarked({});
    problems_ = problems;
    ShowSummary();
}

void NetworkWindow::ShowSummary() {
    const NetworkResult* r = Result();
    const bool ok = r && r->Ok();
    for (QLabel* label : {counts_, sigma0_, chiSquare_, verdict_}) label->clear();
    Colour(sigma0_, std::nullopt);
    Colour(chiSquare_, std::nullopt);
    // The first reasons where there is room, all of them on the tip.
    QStringList shown = problems_.mid(0, 2);
    if (problems_.size() > 2)
        shown.back() += QStringLiteral("（ほか %1 件）").arg(problems_.size() - 2);
    problemsLabel_->setText(shown.join(u'\n'));
    problemsLabel_->setToolTip(problems_.join(u'\n'));
    Colour(problemsLabel_, kBadColour);
    for (int t = 0; t < tabs_->count(); ++t) tabs_->tabBar()->setTabTextColor(t, QColor());
    if (!ok) {
        verdict_->setText(QStringLiteral("平均計算できません"));
        Colour(verdict_, kBadColour);
        return;
    }
    // Points no fixed point reaches are named where the reasons go: nothing else shows them.
    if (!r->checks.unconnectedParts.empty()) {
        QStringList parts;
        for (const QStringList& part : r->checks.unconnectedParts)
            parts << part.join(QStringLiteral(", "));
        const QString text =
            QStringLiteral("固定点につながっていない点（平均計算していません）: ") +
            parts.join(QStringLiteral(" / "));
        problemsLabel_->setText(text);
        problemsLabel_->setToolTip(text);
    }
    const NetworkAdjustment& a = r->adjustment;
    const QString unit = r->input.weighting == NetworkWeighting::SetUps
                             ? QStringLiteral("mm/√器械点")
                             : QStringLiteral("mm/√km");
    counts_->setText(QStringLiteral("路線 %1、未知点 %2、自由度 %3")
                         .arg(a.observations)
                         .arg(a.unknowns)
                         .arg(a.degreesOfFreedom));
    if (a.sigma0Mm) {
        QString text = QStringLiteral("σ₀ = %1 %2").arg(NetworkFigure(*a.sigma0Mm, 2), unit);
        if (a.sigma0LimitMm)
            text += QStringLiteral("（%1 許容 %2 %3）: %4")
                        .arg(LevellingClassName(r->input.levellingClass),
                             NetworkFigure(*a.sigma0LimitMm, 0), unit,
                             NetworkVerdictWord(a.sigma0Verdict));
        sigma0_->setText(text);
        if (a.sigma0Verdict == CheckVerdict::Fails)
            Colour(sigma0_, kBadColour);
    } else {
        sigma0_->setText(QStringLiteral("自由度がないため σ₀ は求められません"));
    }
    if (a.chiSquareVerdict != CheckVerdict::NothingToCheck) {
        chiSquare_->setText(
            QStringLiteral("χ² 検定（危険率 5 %）: [pvv]/σ² = %1 %2 χ²(%3; 0.95) = %4: %5")
                .arg(NetworkFigure(a.chiSquare, 3), a.chiSquareVerdict == CheckVerdict::Holds
                                                        ? QStringLiteral("≦")
                                                        : QStringLiteral(">"))
                .arg(a.degreesOfFreedom)
                .arg(NetworkFigure(a.chiSquareLimit, 3), NetworkVerdictWord(a.chiSquareVerdict)));
        if (a.chiSquareVerdict == CheckVerdict::Fails)
            Colour(chiSquare_, kBadColour);
    } else if (!a.aprioriSigmaMm) {
        chiSquare_->setText(
            QStringLiteral("器械点数による重みでは、χ² 検定と残差の検定 (w) はしません"));
    }
    // The report's last line says whether every check holds, and which do not.
    QString last = computed_->report.trimmed().section(u'\n', -1);
    last.remove(QStringLiteral("結果: "));
    verdict_->setText(last);
    Colour(verdict_, r->AllHold() ? kGoodColour : kBadColour);

    auto failed = [](const auto& list) {
        return std::any_of(list.begin(), list.end(),
                           [](const auto& c) { return c.verdict == CheckVerdict::Fails; });
    };
    const bool adjustedBad = !a.suspects.empty() || !r->checks.unconnectedParts.empty();
    tabs_->tabBar()->setTabTextColor(0, adjustedBad ? kBadColour : QColor());
    tabs_->tabBar()->setTabTextColor(1, failed(r->checks.returnRuns) ? kBadColour : QColor());
    tabs_->tabBar()->setTabTextColor(
        2, failed(r->checks.loops) || failed(r->checks.fixedRoutes) ? kBadColour : QColor());
}

void NetworkWindow::CopyReport() {
    // What the window says, whatever it is: the report, or why there is none.
    Settle();
    QGuiApplication::clipboard()->setText(computed_ ? ReportText() : problems_.join(u'\n'));
}

void NetworkWindow::PrintReport() {
    // Waiting for the worker runs the event loop too: the window is held from the start.
    const CloseHold hold(*this);
    if (!Current())
        return;
    PrintReportLines(program_, *dialog_, *this, QStringLiteral("水準網平均"),
                     ReportText().split(u'\n'));
}

void NetworkWindow::ExportWorkbook() {
    const CloseHold hold(*this);
    if (!Current())
        return;
    const std::optional<QString> path = program_.Dialogs().SaveFileName(
        this, QStringLiteral("Excel ブック (*.xlsx)"), QStringLiteral("水準網平均.xlsx"));
    if (!path)
        return;
    // The worker writes from the result shown, which nothing changes.
    const std::shared_ptr<const Computed> computed = computed_;
    const QStringList inputs = InputFiles();
    const ExportResult result = program_.RunLongWork(
        this, QStringLiteral("書き出しています…"), [&](const WorkProgress& update) {
            return ExportNetworkWorkbook(*path, computed->result, inputs, update);
        });
    if (!result.Ok() && !result.message.isEmpty())
        program_.MsgBox(result.message, this);
}

std::shared_ptr<NetworkWindow::Computed> NetworkWindow::Compute(const NetworkInput& input) {
    auto computed = std::make_shared<Computed>();
    computed->result = EvaluateNetwork(input);
    computed->report = NetworkReportText(computed->result);
    for (Table table : kTables)
        computed->tables.push_back(NetworkResultModel::TableOf(table, computed->result));
    return computed;
}

void PlaceNetworkWindow(QWidget& window) {
    const QScreen* display = window.screen();
    if (!display)
        return;
    const QRect desktop = display->availableGeometry();
    // Not framed yet: a usual title bar and border.
    const QMargins frame(4, 30, 4, 8);
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    const QSize room = desktop.size().shrunkBy(frame);
    const QSize size = window.size().boundedTo(room).expandedTo(least);
    window.setGeometry(
        desktop.left() + frame.left() + std::max(0, (room.width() - size.width()) / 2),
        desktop.top() + frame.top(), size.width(), size.height());
}

}  // namespace kovanta
