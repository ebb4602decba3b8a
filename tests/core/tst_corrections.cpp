// Corrections of a field book through the model: a corrected reading and every height that
// follows from it, refusals that leave the book alone, the list that keeps every earlier value,
// stations taken out and put in, and the journal that brings it all back after a kill.
//
// The heights are worked out by the height-of-instrument rules (IH = GH + BS, GH = IH − FS) and
// every corrected book must also pass the two checks of a level book by the height-of-
// collimation method as the textbooks give them (e.g. Bannister, Raymond & Baker, "Surveying",
// 7th ed., ch. 2, the reduction of levels by the height of collimation): ΣBS − ΣFS = last GH −
// first GH, and Σ(GH after the first) = Σ(IH × readings from it) − ΣFS. Those checks are an
// independent account of the same arithmetic: a wrongly worked-out row fails them.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/checks.h"
#include "core/fieldbook.h"
#include "formats/journal.h"
#include "testsupport.h"

using namespace kovanta;

namespace {

// The line of the worked example in the README's spirit: a benchmark, a turning point, two
// stations, a second turning point and a station.
const QStringList kLine = {
    "BM|1.500|101.500||100.000",       // 1
    "TP1|1.100|100.350|2.250|99.250",  // 2
    "0|||1.200|99.150",                // 3
    "1|||0.850|99.500",                // 4
    "TP2|1.300|99.900|1.750|98.600",   // 5
    "2|||2.000|97.900",                // 6
};

FieldBookRow RowOf(const QString& text, qsizetype index) {
    const QStringList parts = text.split(u'|');
    FieldBookRow row;
    row.kind = index == 1                 ? RowKind::Benchmark
               : parts.value(2).isEmpty() ? RowKind::Station
                                          : RowKind::TurningPoint;
    for (int col = 0; col < kFieldBookColumns; ++col) row.cells[size_t(col)] = parts.value(col);
    return row;
}

// The IH entry goes on from: the last set-up's.
double LastSetUpIH(const QStringList& rows) {
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const QStringList parts = rows[i].split(u'|');
        if (!parts.value(2).isEmpty())
            return parts.value(2).toDouble();
    }
    return 0;
}

void Fill(FieldBook& book, const QStringList& rows) {
    book.Clear();
    book.AppendHeader();
    for (qsizetype i = 0; i < rows.size(); ++i) book.Append(RowOf(rows[i], i + 1));
    book.SetCurrentIH(LastSetUpIH(rows));
}

QStringList Rows(const FieldBook& book) {
    QStringList rows;
    for (qsizetype r = 1; r < book.RowCount(); ++r) {
        QStringList cells;
        for (int col = 0; col < kFieldBookColumns; ++col) cells << book.Text(r, col);
        rows << cells.join(u'|');
    }
    return rows;
}

}  // namespace

struct Step {
    qsizetype row;
    int column;
    QString typed;
};
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(QList<Step>)

class TestCorrections : public QObject {
    Q_OBJECT
  private slots:
    void correct_data();
    void correct();
    void correctionThenUndoOfLaterRows();
    void booksWithMoreDecimalsKeepThem();
    void stationsRemovedAndInserted();
    void viewsHearOfEveryChange();
    void journalBringsBackTheCorrectedBook();
};

void TestCorrections::correct_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("corrections");
    QTest::addColumn<double>("currentIH");
    QTest::addColumn<QString>("refusal");  // part of the message of the last step, if refused

    QTest::newRow("station FS changes its GH only")
        << QList<Step>{{3, FsColumn, "1.25"}}
        << QStringList{kLine[0], kLine[1], "0|||1.250|99.100", kLine[3], kLine[4], kLine[5]} << 1
        << 99.9 << QString();
    QTest::newRow("station FS negative, full-width minus sign, GH grows a digit")
        << QList<Step>{{3, FsColumn, u"−0.9"_qs}}
        << QStringList{kLine[0], kLine[1], "0|||-0.900|101.250", kLine[3], kLine[4], kLine[5]} << 1
        << 99.9 << QString();
    QTest::newRow("turning point FS: that row and every later one")
        << QList<Step>{{2, FsColumn, "2"}}
        << QStringList{kLine[0],           "TP1|1.100|100.600|2.000|99.500", "0|||1.200|99.400",
                       "1|||0.850|99.750", "TP2|1.300|100.150|1.750|98.850", "2|||2.000|98.150"}
        << 1 << 100.15 << QString();
    QTest::newRow("turning point BS")
        << QList<Step>{{2, BsColumn, "1.2"}}
        << QStringList{kLine[0],           "TP1|1.200|100.450|2.250|99.250", "0|||1.200|99.250",
                       "1|||0.850|99.600", "TP2|1.300|100.000|1.750|98.700", "2|||2.000|98.000"}
        << 1 << 100.0 << QString();
    QTest::newRow("benchmark GH, heights past 100 grow a digit")
        << QList<Step>{{1, GhColumn, "101"}} << QStringList{"BM|1.500|102.500||101.000",
                                                            "TP1|1.100|101.350|2.250|100.250",
                                                            "0|||1.200|100.150",
                                                            "1|||0.850|100.500",
                                                            "TP2|1.300|100.900|1.750|99.600",
                                                            "2|||2.000|98.900"}
        << 1 << 100.9 << QString();
    QTest::newRow("benchmark BS typed in full-width digits")
        << QList<Step>{{1, BsColumn, u"１．６"_qs}} << QStringList{"BM|1.600|101.600||100.000",
                                                                   "TP1|1.100|100.450|2.250|99.350",
                                                                   "0|||1.200|99.250",
                                                                   "1|||0.850|99.600",
                                                                   "TP2|1.300|100.000|1.750|98.700",
                                                                   "2|||2.000|98.000"}
        << 1 << 100.0 << QString();
    QTest::newRow("a name")
        << QList<Step>{{5, NameColumn, "TP-B 杭"}}
        << QStringList{kLine[0], kLine[1], kLine[2], kLine[3], "TP-B 杭|1.300|99.900|1.750|98.600",
                       kLine[5]}
        << 1 << 99.9 << QString();
    QTest::newRow("a station's number, as entry writes it")
        << QList<Step>{{6, NameColumn, u"７"_qs}}
        << QStringList{kLine[0], kLine[1], kLine[2], kLine[3], kLine[4], "7|||2.000|97.900"} << 1
        << 99.9 << QString();
    QTest::newRow("the same cell twice: both kept")
        << QList<Step>{{3, FsColumn, "1.25"}, {3, FsColumn, "1.3"}}
        << QStringList{kLine[0], kLine[1], "0|||1.300|99.050", kLine[3], kLine[4], kLine[5]} << 2
        << 99.9 << QString();
    QTest::newRow("the same value again is no correction")
        << QList<Step>{{3, FsColumn, "1.2000"}} << kLine << 0 << 99.9 << QString();
    QTest::newRow("a comma is refused and names the text")
        << QList<Step>{{3, FsColumn, "1,2"}} << kLine << 0 << 99.9 << QString("「1,2」");
    QTest::newRow("letters are refused")
        << QList<Step>{{1, BsColumn, "abc"}} << kLine << 0 << 99.9 << QString("「abc」");
    QTest::newRow("an empty text is refused")
        << QList<Step>{{1, GhColumn, ""}} << kLine << 0 << 99.9 << QString("「」");
    QTest::newRow("a number with text after it is refused")
        << QList<Step>{{2, FsColumn, "2.0m"}} << kLine << 0 << 99.9 << QString("「2.0m」");
    QTest::newRow("an IH cannot be typed into")
        << QList<Step>{{2, IhColumn, "100"}} << kLine << 0 << 99.9 << QString("IH");
    QTest::newRow("a computed GH cannot be typed into")
        << QList<Step>{{3, GhColumn, "99"}} << kLine << 0 << 99.9 << QString("GH");
    QTest::newRow("a station has no BS")
        << QList<Step>{{3, BsColumn, "1"}} << kLine << 0 << 99.9 << QString("訂正できません");
}

void TestCorrections::correct() {
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, expected);
    QFETCH(int, corrections);
    QFETCH(double, currentIH);
    QFETCH(QString, refusal);

    FieldBook book;
    Fill(book, kLine);
    CorrectionOutcome outcome;
    for (const Step& s : steps) outcome = book.Correct(s.row, s.column, s.typed);
    if (!refusal.isEmpty()) {
        QCOMPARE(outcome.status, CorrectionOutcome::Status::Refused);
        QVERIFY2(outcome.message.contains(refusal), qPrintable(outcome.message));
    }
    QCOMPARE(Rows(book), expected);
    QCOMPARE(qsizetype(book.Corrections().size()), qsizetype(corrections));
    QCOMPARE(book.CurrentIH(), currentIH);
    const CheckResult checks = CheckFieldBook(book);
    QVERIFY2(checks.AllHold(), qPrintable(CheckReportText(checks, "book")));

    // Nothing is erased: each correction keeps the value it replaced, in order.
    if (corrections > 0) {
        const Step& last = steps.back();
        const auto list = book.CorrectionsOf(last.row, last.column);
        QCOMPARE(qsizetype(list.size()), qsizetype(corrections));
        QCOMPARE(list.front()->before,
                 RowOf(kLine[last.row - 1], last.row).cells[size_t(last.column)]);
        QCOMPARE(list.back()->after, book.Text(last.row, last.column));
        QVERIFY(book.IsCorrected(last.row, last.column));
        QVERIFY(!book.IsCorrected(last.row, IhColumn));
    }
}

void TestCorrections::correctionThenUndoOfLaterRows() {
    FieldBook book;
    Fill(book, kLine);
    QVERIFY(book.Correct(2, FsColumn, "2").Done());
    QCOMPARE(book.Undo(), UndoOutcome::StationRemoved);
    QCOMPARE(book.Undo(), UndoOutcome::TurningPointToStations);
    QCOMPARE(Rows(book), (QStringList{kLine[0], "TP1|1.100|100.600|2.000|99.500",
                                      "0|||1.200|99.400", "1|||0.850|99.750"}));
    // Entry goes on from the corrected set-up, as station 1's FS + GH read back.
    QCOMPARE(book.CurrentIH(), 100.6);
    // UNDO down to the corrected row takes its mark with it, never the list entry.
    QCOMPARE(book.Undo(), UndoOutcome::StationRemoved);
    QCOMPARE(book.Undo(), UndoOutcome::StationRemoved);
    QCOMPARE(book.Undo(), UndoOutcome::TurningPointToStations);
    QVERIFY(!book.IsCorrected(2, FsColumn));
    QCOMPARE(book.Corrections().size(), size_t(1));
    QCOMPARE(book.Corrections().front().liveRow, qsizetype(-1));
    QCOMPARE(book.Corrections().front().before, QString("2.250"));
}

void TestCorrections::booksWithMoreDecimalsKeepThem() {
    FieldBook book;
    Fill(book, {"BM|1.5000|101.5000||100.0000", "7|||1.2345|100.2655", "8|||0.98|100.52"});
    QVERIFY(book.Correct(1, BsColumn, "1.6").Done());
    QCOMPARE(Rows(book), (QStringList{"BM|1.6000|101.6000||100.0000", "7|||1.2345|100.3655",
                                      "8|||0.98|100.620"}));
    // A typed reading is rounded as entry rounds it, to the decimals its cell keeps.
    QVERIFY(book.Correct(2, FsColumn, "1.23456").Done());
    QCOMPARE(book.Text(2, FsColumn), QString("1.2346"));
    QCOMPARE(book.Text(2, GhColumn), QString("100.3654"));
}

void TestCorrections::stationsRemovedAndInserted() {
    FieldBook book;
    Fill(book, kLine);
    QVERIFY(book.Correct(4, FsColumn, "0.8").Done());  // marks row 4
    QVERIFY(book.RemoveStation(3).Done());
    QCOMPARE(Rows(book), (QStringList{kLine[0], kLine[1], "1|||0.800|99.550", kLine[4], kLine[5]}));
    // The corrected cell moved up with its row.
    QVERIFY(book.IsCorrected(3, FsColumn));
    QVERIFY(!book.IsCorrected(4, FsColumn));
    const Correction& removed = book.Corrections().back();
    QCOMPARE(removed.kind, Correction::Kind::Removed);
    QCOMPARE(removed.row, qsizetype(3));
    QCOMPARE(removed.name, QString("0"));
    QVERIFY(removed.before.contains("1.200") && removed.before.contains("99.150"));

    // After the second turning point: read from its set-up (IH 99.900).
    QVERIFY(book.InsertStation(4, u"９"_qs, "0.5").Done());
    QCOMPARE(Rows(book), (QStringList{kLine[0], kLine[1], "1|||0.800|99.550", kLine[4],
                                      "9|||0.500|99.400", kLine[5]}));
    QCOMPARE(book.Corrections().back().kind, Correction::Kind::Inserted);
    QVERIFY(book.IsCorrected(3, FsColumn));
    QVERIFY(CheckFieldBook(book).AllHold());

    // Turning points and the benchmark change the set-ups: not removed; a bad FS is refused.
    QCOMPARE(book.RemoveStation(4).status, CorrectionOutcome::Status::Refused);
    QCOMPARE(book.RemoveStation(1).status, CorrectionOutcome::Status::Refused);
    const CorrectionOutcome bad = book.InsertStation(2, "3", "x");
    QCOMPARE(bad.status, CorrectionOutcome::Status::Refused);
    QVERIFY(bad.message.contains("「x」"));
    QCOMPARE(book.RowCount(), qsizetype(7));
}

void TestCorrections::viewsHearOfEveryChange() {
    FieldBook book;
    Fill(book, kLine);
    QSignalSpy cells(&book, &FieldBook::CellsChanged);
    QSignalSpy inserted(&book, &FieldBook::RowInserted);
    QSignalSpy removed(&book, &FieldBook::RowRemoved);
    QSignalSpy state(&book, &FieldBook::StateChanged);
    QVERIFY(book.Correct(3, FsColumn, "1").Done());
    QCOMPARE(cells.takeFirst(), (QVariantList{qsizetype(3), qsizetype(3)}));
    QCOMPARE(state.size(), 0);  // a station is no set-up
    QVERIFY(book.Correct(2, BsColumn, "1").Done());
    QCOMPARE(cells.takeFirst(), (QVariantList{qsizetype(2), qsizetype(6)}));
    QCOMPARE(state.size(), 1);
    QVERIFY(book.InsertStation(3, "5", "1").Done());
    QCOMPARE(inserted.takeFirst(), QVariantList{qsizetype(4)});
    QVERIFY(book.RemoveStation(4).Done());
    QCOMPARE(removed.takeFirst(), QVariantList{qsizetype(4)});
}

void TestCorrections::journalBringsBackTheCorrectedBook() {
    QTemporaryDir folder;
    QString error;
    std::unique_ptr<Journal> journal = Journal::Start(folder.path(), "現場", &error);
    QVERIFY2(journal, qPrintable(error));
    FieldBook book;
    book.SetObserver(journal.get());
    Fill(book, kLine);
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1800000000123);
    QVERIFY(book.Correct(2, FsColumn, "2", when).Done());
    QVERIFY(book.Correct(6, NameColumn, "12", when.addSecs(5)).Done());
    QVERIFY(book.InsertStation(2, "0a", "1", when.addSecs(6)).status ==
            CorrectionOutcome::Status::Refused);
    QVERIFY(book.InsertStation(2, "15", "1", when.addSecs(6)).Done());
    QVERIFY(book.RemoveStation(5, when.addSecs(7)).Done());
    QCOMPARE(book.Undo(), UndoOutcome::StationRemoved);  // the renamed station
    book.SetObserver(nullptr);

    const JournalReadResult read = ParseJournal(test::ReadAll(journal->Path()));
    QVERIFY2(read.Ok(), qPrintable(read.reason));
    const JournalContents& c = read.contents;
    QStringList rows;
    for (size_t r = 1; r < c.rows.size(); ++r)
        rows << c.rows[r].cells[0] + '|' + c.rows[r].cells[1] + '|' + c.rows[r].cells[2] + '|' +
                    c.rows[r].cells[3] + '|' + c.rows[r].cells[4];
    QCOMPARE(rows, Rows(book));
    QCOMPARE(c.currentIH, book.CurrentIH());
    QCOMPARE(c.corrections.size(), book.Corrections().size());
    for (size_t i = 0; i < c.corrections.size(); ++i) {
        const Correction& a = c.corrections[i];
        const Correction& b = book.Corrections()[i];
        QCOMPARE(a.kind, b.kind);
        QCOMPARE(a.row, b.row);
        QCOMPARE(a.column, b.column);
        QCOMPARE(a.name, b.name);
        QCOMPARE(a.before, b.before);
        QCOMPARE(a.after, b.after);
        QCOMPARE(a.when, b.when);
        QCOMPARE(a.liveRow, b.liveRow);
    }
    QCOMPARE(c.corrections[0].when, when);
}

QTEST_GUILESS_MAIN(TestCorrections)
#include "tst_corrections.moc"
