// The field book model on its own: recording, UNDO's rules on typed rows, rows taken from a
// file, and the changes it tells its viewers about.
#include <QSignalSpy>
#include <QTest>

#include "core/fieldbook.h"
#include "core/levelling.h"

using namespace kovanta;

namespace {

// "name|BS|IH|FS|GH" with the kind the entry screens give it: no IH is a station.
FieldBookRow Parse(const QString& text, RowKind kind) {
    // Splits on '|' and fills the five cells by column. QStringList::value gives an empty QString
    // for a column past the end, so a short text leaves the later cells empty rather than failing.
    const QStringList parts = text.split(u'|');
    FieldBookRow row;
    row.kind = kind;
    for (int col = 0; col < kFieldBookColumns; ++col) row.cells[size_t(col)] = parts.value(col);
    return row;
}

// Every caller passes a plain number, so Parse's success flag is not checked.
Decimal Dec(QStringView text) {
    Decimal d;
    Decimal::Parse(text, &d);
    return d;
}

// Joins each row's cells with '|', the same form Parse reads, so the expected rows read like the
// data rows.
QStringList Rows(const FieldBook& book) {
    QStringList rows;
    for (qsizetype r = 0; r < book.RowCount(); ++r) {
        QStringList cells;
        for (int col = 0; col < kFieldBookColumns; ++col) cells << book.Text(r, col);
        rows << cells.join(u'|');
    }
    return rows;
}

}  // namespace

// Registers UndoOutcome with the meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(UndoOutcome)

class TestFieldBook : public QObject {
    Q_OBJECT
  private slots:
    void recordCarriesTheSetUp();
    // QTest runs undo once per newRow added in undo_data, fetching each column by name.
    void undo_data();
    void undo();
    void rowsFromAFileGetTheirKinds();
    void resolution_data();
    void resolution();
    void clearStartsOver();
};

void TestFieldBook::recordCarriesTheSetUp() {
    FieldBook book;
    // The spies are attached before AppendHeader, so the header counts as the first of the three
    // appends.
    QSignalSpy appended(&book, &FieldBook::RowsAppended);
    QSignalSpy state(&book, &FieldBook::StateChanged);
    book.AppendHeader();
    // Each Record takes the row, the instrument height to carry on from and the next station
    // number. After the second call the book holds IH 101.500 and next number 5, and cells typed
    // as "1.5" are stored as "1.500".
    book.Record(BenchmarkRow(u"BM"_qs, u"1.5"_qs, u"101.5"_qs, u"100"_qs), Dec(u"101.5"), 0);
    book.Record(StationRow(u"4"_qs, u"1.2"_qs, u"100.3"_qs), Dec(u"101.5"), 5);
    QCOMPARE(Rows(book),
             (QStringList{"|BS|IH|FS|GH", "BM|1.500|101.500||100.000", "4|||1.200|100.300"}));
    QCOMPARE(book.Kind(0), RowKind::Header);
    QCOMPARE(book.Kind(1), RowKind::Benchmark);
    QCOMPARE(book.Kind(2), RowKind::Station);
    QCOMPARE(book.CurrentIH().ToText(), u"101.500"_qs);
    QCOMPARE(book.NextStationNo(), qint16(5));
    QCOMPARE(appended.size(), 3);
    // The third emission carries row index 2, the station.
    QCOMPARE(appended.at(2).at(0).value<qsizetype>(), qsizetype(2));
    QCOMPARE(state.size(), 2);  // once for each change of the set-up or the proposal
}

void TestFieldBook::undo_data() {
    QTest::addColumn<QStringList>(
        "rows");  // after the header; "T:" a turning point, "S:" a station
    QTest::addColumn<UndoOutcome>("outcome");
    QTest::addColumn<int>("rowsLeft");
    QTest::addColumn<QString>("ih");

    const QString bench = u"B:KBM|1.500|101.500||100.000"_qs;
    // Undoing a station leaves the instrument height alone, so the 7.000 set in undo() still
    // shows.
    QTest::newRow("station") << QStringList{bench, "S:5|||1.200|100.300"}
                             << UndoOutcome::StationRemoved << 2 << u"7.000"_qs;
    QTest::newRow("turning point at row 2: the benchmark's IH cell")
        << QStringList{bench, "T:TP1|1.100|100.350|2.250|99.250"}
        << UndoOutcome::TurningPointToStations << 2 << u"101.500"_qs;
    // A turning point after a station takes the station's FS + GH as its IH: 1.250 + 98.750 =
    // 100.000.
    QTest::newRow("turning point after a station: its FS + GH")
        << QStringList{bench, "S:1|||1.250|98.750", "T:TP1|1.100|99.850|2.000|98.750"}
        << UndoOutcome::TurningPointToStations << 3 << u"100.000"_qs;
    QTest::newRow("turning point after a turning point: its IH")
        << QStringList{bench, "T:TP1|1.100|100.350|2.250|99.250", "T:TP2|0.900|99.250|2.000|98.350"}
        << UndoOutcome::TurningPointToTurning << 3 << u"100.350"_qs;
    // AbandonJob removes nothing, so both rows stay and no LastRowRemoved is emitted.
    QTest::newRow("benchmark only: the job is given up")
        << QStringList{bench} << UndoOutcome::AbandonJob << 2 << u"7.000"_qs;
    QTest::newRow("header only") << QStringList{} << UndoOutcome::NothingRecorded << 1
                                 << u"7.000"_qs;
    // A height beyond 15 digits comes back to its last digit, never through a double.
    QTest::newRow("turning point after a station: 18 digits")
        << QStringList{"B:KBM|1.500|123456789012346.678||123456789012345.178",
                       "S:1|||1.250|123456789012345.428", "T:TP1|1.100|99.850|2.000|98.750"}
        << UndoOutcome::TurningPointToStations << 3 << u"123456789012346.678"_qs;
    // A turning point at row 2 reads row 1's IH cell even when row 1 is a station. That empty cell
    // gives 0.000, not 1.200 + 48.800 = 50.000.
    QTest::newRow("a book begun without a benchmark: row 1 has no IH")
        << QStringList{"S:0|||1.200|48.800", "T:TP1|1.100|48.900|1.000|47.800"}
        << UndoOutcome::TurningPointToStations << 2 << u"0.000"_qs;
}

void TestFieldBook::undo() {
    QFETCH(QStringList, rows);
    QFETCH(UndoOutcome, outcome);
    QFETCH(int, rowsLeft);
    QFETCH(QString, ih);
    FieldBook book;
    book.AppendHeader();
    for (const QString& row : rows) {
        // The two-character prefix picks the kind and is stripped by mid(2) before parsing.
        const RowKind kind = row.startsWith(u"B:")   ? RowKind::Benchmark
                             : row.startsWith(u"T:") ? RowKind::TurningPoint
                                                     : RowKind::Station;
        book.Append(Parse(row.mid(2), kind));
    }
    // An IH of 7 that no row holds shows whether Undo changed the instrument height: outcomes that
    // expect 7.000 left it untouched.
    book.SetCurrentIH(Decimal::FromInteger(7));
    const QStringList before = Rows(book);
    QSignalSpy removed(&book, &FieldBook::LastRowRemoved);
    QCOMPARE(book.Undo(), outcome);
    QCOMPARE(book.RowCount(), qsizetype(rowsLeft));
    QCOMPARE(book.CurrentIH().ToText(), ih);
    // Only the last row may go, and the rows before it stay exactly as recorded.
    QCOMPARE(Rows(book), before.mid(0, rowsLeft));
    // LastRowRemoved fires exactly once when a row went, and not at all for AbandonJob or
    // NothingRecorded.
    QCOMPARE(removed.size(), rowsLeft < before.size() ? 1 : 0);
}

void TestFieldBook::rowsFromAFileGetTheirKinds() {
    CellTable cells(kFieldBookColumns);
    // The cells go in row by row, five to a row, so twenty cells make four rows.
    for (const char* cell : {"",    "BS",    "IH",      "FS",    "GH",       // header
                             "KBM", "1.500", "101.500", "",      "100.000",  // benchmark
                             "1",   "",      "",        "1.200", "100.300",  // station
                             "TP1", "1.100", "100.350", "2.250", "99.250"})
        cells.AppendCell(QString::fromUtf8(cell));
    FieldBook book;
    QSignalSpy reset(&book, &FieldBook::Reset);
    // TakeRows gives the kinds from the cells alone: an empty IH marks the station, an empty FS
    // the benchmark.
    book.TakeRows(std::move(cells));
    QCOMPARE(reset.size(), 1);
    QCOMPARE(book.RowCount(), qsizetype(4));
    QCOMPARE(book.Kind(0), RowKind::Header);
    QCOMPARE(book.Kind(1), RowKind::Benchmark);
    QCOMPARE(book.Kind(2), RowKind::Station);
    QCOMPARE(book.Kind(3), RowKind::TurningPoint);
    // Text and Row(...).fs() both return the cell as the file gave it.
    QCOMPARE(book.Text(3, FsColumn), u"2.250"_qs);
    QCOMPARE(book.Row(2).fs(), u"1.200"_qs);
}

void TestFieldBook::resolution_data() {
    // The rows of a file after its header, "name|BS|IH|FS|GH"; the resolution of the book made of
    // them, and after UNDO of its last row.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("afterUndo");
    const QString bench = u"KBM|1.500|101.500||100.000"_qs;
    QTest::newRow("typed at the screens") << QStringList{bench, "1|||1.200|100.300"} << 3 << 3;
    // Cells of one decimal still give three, the least resolution a book has.
    QTest::newRow("fewer decimals still three")
        << QStringList{"A|1.5|101.5||100", "1|||1|100.5"} << 3 << 3;
    QTest::newRow("a GSI line in 0.01 mm")
        << QStringList{"A|1.44042|1.44042||0.00000", "1|||1.44000|0.00042"} << 5 << 5;
    QTest::newRow("the means' one more decimal")
        << QStringList{"A|1.084810|101.084810||100.000000", "1|||1.08481|100.000000"} << 6 << 6;
    // The station's 1.2002 raises the book to four decimals, and undoing that row drops it back to
    // three.
    QTest::newRow("the last row's decimals go with it")
        << QStringList{bench, "1|||1.200|100.300", "2|||1.2002|100.2998"} << 4 << 3;
    // Cells that do not parse fully as numbers add nothing to the count of decimals.
    QTest::newRow("a text is no number, whatever its points")
        << QStringList{bench, "1|||1.2 m|x.123456"} << 3 << 3;
}

void TestFieldBook::resolution() {
    QFETCH(QStringList, rows);
    QFETCH(int, decimals);
    QFETCH(int, afterUndo);
    CellTable cells(kFieldBookColumns);
    // A header row comes first, as in a file, so the data rows start at index 1.
    for (const char* title : {"", "BS", "IH", "FS", "GH"})
        cells.AppendCell(QString::fromUtf8(title));
    for (const QString& row : rows)
        for (const QString& cell : row.split(u'|')) cells.AppendCell(cell);
    FieldBook opened;
    opened.TakeRows(std::move(cells));
    QCOMPARE(opened.Resolution(), decimals);
    // The same rows recorded one by one.
    FieldBook recorded;
    recorded.AppendHeader();
    // Building the same rows by Append must give the same resolution as TakeRows did.
    for (qsizetype row = 1; row < opened.RowCount(); ++row) recorded.Append(opened.Row(row));
    QCOMPARE(recorded.Resolution(), decimals);
    recorded.Undo();
    QCOMPARE(recorded.Resolution(), afterUndo);
    recorded.Clear();
    // Clear brings the resolution back to three.
    QCOMPARE(recorded.Resolution(), 3);
}

void TestFieldBook::clearStartsOver() {
    FieldBook book;
    book.AppendHeader();
    book.Record(StationRow(u"9"_qs, u"1"_qs, u"2"_qs), Dec(u"88.5"), 10);
    // Clear removes the header too and resets the carried IH to 0.000 and the next station number
    // to 0.
    book.Clear();
    QCOMPARE(book.RowCount(), qsizetype(0));
    QCOMPARE(book.CurrentIH().ToText(), u"0.000"_qs);
    QCOMPARE(book.NextStationNo(), qint16(0));
}

// QTEST_APPLESS_MAIN runs the private slots without creating an application object.
QTEST_APPLESS_MAIN(TestFieldBook)
#include "tst_fieldbook.moc"
