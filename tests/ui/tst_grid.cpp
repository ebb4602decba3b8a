// The grid over a field book: it shows the book's rows as they are recorded and undone, keeps
// Qt's model contract through every change (QAbstractItemModelTester watches each test's model),
// scrolls to the newest row, and leaves the column widths alone.
#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "core/levelling.h"
#include "ui/grid.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

namespace {

// The field book as its screen sets it up: the header in row 0, shown in a grid whose model a
// tester watches from the start (unless the book is to grow too large for the tester's walks
// over the whole model).
struct Book {
    FieldBook book;
    Grid grid;
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit Book(bool watched = true) {
        if (watched)
            tester = std::make_unique<QAbstractItemModelTester>(
                grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        book.AppendHeader();
        grid.SetBook(&book);
        for (int col = 1; col <= 4; ++col) grid.SetColumnWidthTwips(col, 1200);
    }
    void Append(const FieldBookRow& row) { book.Append(row); }
    qsizetype Rows() const { return book.RowCount(); }

    // A row as the grid shows it.
    QStringList Row(qsizetype row) const {
        QStringList cells;
        for (int col = 0; col < 5; ++col)
            cells << grid.model()->index(int(row), col).data().toString();
        return cells;
    }
};

}  // namespace

class TestGrid : public QObject {
    Q_OBJECT
  private slots:
    void showsTheRecordedJob();
    void keepsTheModelContract();
    void tellsViewsBeforeTheRowsChange();
    void bookDestroyedUnderTheGrid();
    void correctionsKeepTheModelContract();

    void appendScrollsToTheNewRow();
    void gridDeletedBeforeItScrolls();
    void gridAppendThenRemoveLeavesTheHeader();
    void gridCellNeverWrittenIsEmpty();
    void gridWidthsAgainChangeNothingElse();
    void fortyThousandRows();
};

// The levelling test's worked example as the grid shows it: every row as recorded, the header
// row, one grid row for each book row, and the widths the screen set.
void TestGrid::showsTheRecordedJob() {
    Book book;
    auto& b = book.book;
    b.Record(RecordedBenchmark(u"BM"_s, b, u"10"_s, u"1.5"_s).row, 0);
    b.Record(RecordedTurningPoint(u"TP1"_s, b, u"2.25"_s, u"1.1"_s).row, 5);
    b.Record(RecordedStation(u"5"_s, b, u"1.2"_s).row, 6);
    b.Record(RecordedStation(u"2.5"_s, b, u"1"_s).row, 3);
    QCOMPARE(book.Row(1), QStringList({"BM", "1.500", "11.500", "", "10.000"}));
    QCOMPARE(book.Row(2), QStringList({"TP1", "1.100", "10.350", "2.250", "9.250"}));
    QCOMPARE(book.Row(3), QStringList({"5", "", "", "1.200", "9.150"}));
    QCOMPARE(book.Row(4), QStringList({"2.5", "", "", "1.000", "9.350"}));
    QCOMPARE(book.Rows(), qsizetype(5));
    QCOMPARE(qsizetype(book.grid.model()->rowCount()), book.Rows());
    QCOMPARE(book.Row(0), QStringList({"", "BS", "IH", "FS", "GH"}));
    for (int col = 1; col <= 4; ++col) QCOMPARE(book.grid.ColumnWidthTwips(col), 1200);
}

// Every change a book goes through, under the tester: appends, each kind of UNDO, a new job, a
// file's rows, another book shown, and a proxy over the model that must follow too.
void TestGrid::keepsTheModelContract() {
    FieldBook book;
    Grid grid;
    QAbstractItemModelTester tester(grid.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.SetBook(&book);
    book.AppendHeader();
    book.Record(RecordedBenchmark(u"BM"_s, book, u"100"_s, u"1.5"_s).row, 0);
    book.Record(RecordedStation(u"0"_s, book, u"1.2"_s).row, 1);
    book.Record(RecordedTurningPoint(u"TP1"_s, book, u"2.25"_s, u"1.1"_s).row, 1);
    book.Record(RecordedTurningPoint(u"TP2"_s, book, u"1"_s, u"0.5"_s).row, 1);
    QCOMPARE(grid.model()->rowCount(), 5);
    QCOMPARE(book.Undo(), UndoOutcome::TurningPointToTurning);
    QCOMPARE(book.Undo(), UndoOutcome::TurningPointToStations);
    QCOMPARE(book.Undo(), UndoOutcome::StationRemoved);
    QCOMPARE(book.Undo(), UndoOutcome::AbandonJob);
    QCOMPARE(grid.model()->rowCount(), 2);

    book.Clear();
    QCOMPARE(grid.model()->rowCount(), 0);
    CellTable rows(kFieldBookColumns);
    for (const char* cell : {"", "BS", "IH", "FS", "GH", "BM", "1.500", "101.500", "", "100.000"})
        rows.AppendCell(QString::fromLatin1(cell));
    book.TakeRows(std::move(rows));
    QCOMPARE(grid.model()->rowCount(), 2);

    FieldBook other;
    other.AppendHeader();
    grid.SetBook(&other);
    QCOMPARE(grid.model()->rowCount(), 1);
    grid.SetBook(nullptr);
    QCOMPARE(grid.model()->rowCount(), 1);
}

// A view asks the model for its rows when it hears that rows are coming or going: by then the
// book must still hold the rows as they were, and hold the new ones once it hears they came.
void TestGrid::tellsViewsBeforeTheRowsChange() {
    FieldBook book;
    FieldBookModel model;
    model.SetBook(&book);
    book.AppendHeader();
    QList<int> seen;
    auto count = [&] { seen << model.rowCount(); };
    connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this, count);
    connect(&model, &QAbstractItemModel::rowsInserted, this, count);
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, count);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, count);
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, count);
    connect(&model, &QAbstractItemModel::modelReset, this, count);
    book.Record(RecordedBenchmark(u"BM"_s, book, u"100"_s, u"1.5"_s).row, 0);
    book.Record(RecordedStation(u"0"_s, book, u"1.2"_s).row, 1);
    book.Undo();
    book.Clear();
    QCOMPARE(seen, (QList<int>{1, 2, 2, 3, 3, 2, 2, 0}));
}

// A grid may outlive the book it shows (a viewer's book closed first): it then shows the one
// empty row of a grid that holds nothing, and says so before.
void TestGrid::bookDestroyedUnderTheGrid() {
    Grid grid;
    QAbstractItemModelTester tester(grid.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto book = std::make_unique<FieldBook>();
    book->AppendHeader();
    book->Record(RecordedBenchmark(u"BM"_s, *book, u"100"_s, u"1.5"_s).row, 0);
    grid.SetBook(book.get());
    QSignalSpy aboutToReset(grid.model(), &QAbstractItemModel::modelAboutToBeReset);
    QList<int> rowsBeforeReset;
    connect(grid.model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [&] { rowsBeforeReset << grid.model()->rowCount(); });
    book.reset();
    QCOMPARE(aboutToReset.size(), 1);
    QCOMPARE(rowsBeforeReset, QList<int>{2});
    QCOMPARE(grid.model()->rowCount(), 1);
    QCOMPARE(grid.CellText(0, 0), QString());
}

// Corrections under the tester: a set-up's reading repaints its row and every later one with
// one dataChanged; a station taken out of or put into the middle is told before (with the rows
// as they were) and after, and the rows after it move.
void TestGrid::correctionsKeepTheModelContract() {
    Book book;
    auto& b = book.book;
    b.Record(RecordedBenchmark(u"BM"_s, b, u"100"_s, u"1.5"_s).row, 0);
    b.Record(RecordedStation(u"0"_s, b, u"1.2"_s).row, 1);
    b.Record(RecordedTurningPoint(u"TP1"_s, b, u"2.25"_s, u"1.1"_s).row, 1);
    b.Record(RecordedStation(u"1"_s, b, u"0.85"_s).row, 2);
    QAbstractItemModel* model = book.grid.model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QList<int> seen;
    auto count = [&] { seen << model->rowCount(); };
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, count);
    connect(model, &QAbstractItemModel::rowsInserted, this, count);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, count);
    connect(model, &QAbstractItemModel::rowsRemoved, this, count);

    QVERIFY(b.Correct(1, BsColumn, u"1.6"_s).Done());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model->index(1, 0));
    QCOMPARE(changed[0][1].toModelIndex(), model->index(4, 4));
    QCOMPARE(book.Row(4), QStringList({"1", "", "", "0.850", "99.600"}));

    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QVERIFY(b.RemoveStation(2).Done());
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0][1].toInt(), 2);
    QCOMPARE(book.Row(2), QStringList({"TP1", "1.100", "100.450", "2.250", "99.350"}));
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QVERIFY(b.InsertStation(1, u"5"_s, u"0.5"_s).Done());
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][1].toInt(), 2);
    QCOMPARE(book.Row(2), QStringList({"5", "", "", "0.500", "101.100"}));
    QCOMPARE(seen, (QList<int>{5, 4, 4, 5}));
    QCOMPARE(model->rowCount(), 5);
}

void TestGrid::appendScrollsToTheNewRow() {
    Book book;
    book.grid.resize(400, 200);
    book.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&book.grid));
    for (int i = 0; i < 200; ++i)
        book.Append(StationRow(QString::number(i), QStringLiteral("1"), QStringLiteral("1")));
    QCoreApplication::processEvents();
    QScrollBar* bar = book.grid.verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    const QModelIndex last = book.grid.model()->index(int(book.Rows() - 1), 0);
    QVERIFY(book.grid.viewport()->rect().intersects(book.grid.visualRect(last)));
}

// The field book screen may be unloaded in the same handler that appended its last row.
void TestGrid::gridDeletedBeforeItScrolls() {
    FieldBook book;
    book.AppendHeader();
    auto* grid = new Grid;
    grid->SetBook(&book);
    book.Append(StationRow(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")));
    delete grid;
    QCoreApplication::processEvents();
    QCOMPARE(book.RowCount(), qsizetype(2));
}

void TestGrid::gridAppendThenRemoveLeavesTheHeader() {
    Book book;
    const QStringList header = book.Row(0);
    book.Append(StationRow(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")));
    QCOMPARE(book.grid.model()->rowCount(), 2);
    QCOMPARE(book.book.Undo(), UndoOutcome::StationRemoved);
    QCOMPARE(book.grid.model()->rowCount(), 1);
    QCOMPARE(book.Row(0), header);
    // Only the header left: UNDO removes nothing more.
    QCOMPARE(book.book.Undo(), UndoOutcome::NothingRecorded);
    QCOMPARE(book.grid.model()->rowCount(), 1);
}

void TestGrid::gridCellNeverWrittenIsEmpty() {
    Book book;
    book.Append(StationRow(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")));
    QCOMPARE(book.book.Text(1, IhColumn), QString());
    QCOMPARE(book.book.Text(1, NameColumn), QStringLiteral("1"));
    QCOMPARE(book.book.Text(0, NameColumn), QString());
    QCOMPARE(book.Row(1), QStringList({"1", "", "", "1.000", "1.000"}));
}

// Recording does not touch the column widths: one the user has dragged stays as it is.
void TestGrid::gridWidthsAgainChangeNothingElse() {
    Book book;
    const int col0Width = book.grid.ColumnWidthTwips(0);
    book.grid.SetColumnWidthTwips(2, 2400);
    for (int i = 0; i < 3; ++i)
        book.Append(TurningPointRow(QString::number(i), QStringLiteral("1"), QStringLiteral("2"),
                                    QStringLiteral("3"), QStringLiteral("4")));
    QCOMPARE(book.grid.ColumnWidthTwips(2), 2400);
    for (int col : {1, 3, 4}) QCOMPARE(book.grid.ColumnWidthTwips(col), 1200);
    QCOMPARE(book.grid.ColumnWidthTwips(0), col0Width);
    QCOMPARE(book.Rows(), qsizetype(4));
}

// Past 32767 rows nothing wraps, and the newest row is scrolled into view. (How the cost of an
// append behaves as the book grows is measured by the benchmarks, not here.)
void TestGrid::fortyThousandRows() {
    Book book(false);
    book.grid.resize(600, 400);
    book.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&book.grid));

    constexpr int kRows = 40'000;
    for (int i = 1; i <= kRows; ++i) {
        book.Append(StationRow(QString::number(i), QStringLiteral("1.2"), QStringLiteral("9.15")));
    }
    QCoreApplication::processEvents();

    QCOMPARE(book.Rows(), qsizetype(kRows + 1));
    QCOMPARE(book.Rows(), qsizetype(kRows + 1));
    QCOMPARE(book.Row(kRows), QStringList({"40000", "", "", "1.200", "9.150"}));
    QCOMPARE(book.Row(32768), QStringList({"32768", "", "", "1.200", "9.150"}));
    QCOMPARE(book.Row(1), QStringList({"1", "", "", "1.200", "9.150"}));
    QCOMPARE(book.Row(0), QStringList({"", "BS", "IH", "FS", "GH"}));
    QCOMPARE(book.grid.model()->rowCount(), kRows + 1);
    QCOMPARE(book.grid.verticalScrollBar()->value(), book.grid.verticalScrollBar()->maximum());
}

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
