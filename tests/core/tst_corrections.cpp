// Corrections of a field book through the model: a corrected reading and every height that
// follows from it, refusals that leave the book alone, the list that keeps every earlier value,
// stations taken out and put in (the journal that brings them back after a kill is tested with
// the journal).
//
// The heights are worked out by the height-of-instrument rules (IH = GH + BS, GH = IH − FS) and
// every corrected book must also pass the two checks of a level book by the height-of-
// collimation method as the textbooks give them (e.g. Bannister, Raymond & Baker, "Surveying",
// 7th ed., ch. 2, the reduction of levels by the height of collimation): ΣBS − ΣFS = last GH −
// first GH, and Σ(GH after the first) = Σ(IH × readings from it) − ΣFS. Those checks are an
// independent account of the same arithmetic: a wrongly worked-out row fails them.
#include <QSignalSpy>
#include <QTest>

#include "core/checks.h"
#include "core/correctiontext.h"
#include "core/fieldbook.h"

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
Decimal LastSetUpIH(const QStringList& rows) {
    Decimal ih;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const QStringList parts = rows[i].split(u'|');
        if (!parts.value(2).isEmpty()) {
            Decimal::ParseStored(parts.value(2), &ih);
            break;
        }
    }
    return ih;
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
    void booksWithMoreDecimalsKeepThem_data();
    void booksWithMoreDecimalsKeepThem();
    void recompute_data();
    void recompute();
    void stationsRemovedAndInserted();
    void viewsHearOfEveryChange();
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
        << QList<Step>{{1, GhColumn, ""}} << kLine << 0 << 99.9 << QString("値を入力してください");
    QTest::newRow("blanks alone are refused as empty")
        << QList<Step>{{3, FsColumn, u" 　"_qs}} << kLine << 0 << 99.9
        << QString("値を入力してください");
    // A reading is written as the book writes its figures; anything else would be recorded as
    // another value than the one the user sees typed.
    QTest::newRow("an exponent is refused")
        << QList<Step>{{3, FsColumn, "1e3"}} << kLine << 0 << 99.9 << QString("「1e3」は数値では");
    QTest::newRow("a plus sign is refused") << QList<Step>{{3, FsColumn, "+0.3"}} << kLine << 0
                                            << 99.9 << QString("「+0.3」は数値では");
    QTest::newRow("a point without a digit before it is refused")
        << QList<Step>{{3, FsColumn, ".5"}} << kLine << 0 << 99.9 << QString("「.5」は数値では");
    QTest::newRow("a point without a digit after it is refused")
        << QList<Step>{{3, FsColumn, "12."}} << kLine << 0 << 99.9 << QString("「12.」は数値では");
    QTest::newRow("thirty digits are refused")
        << QList<Step>{{1, GhColumn, "123456789012345678901234567890"}} << kLine << 0 << 99.9
        << QString("桁数が多すぎます");
    QTest::newRow("sixteen digits are refused")
        << QList<Step>{{1, GhColumn, "1234567890.123456"}} << kLine << 0 << 99.9
        << QString("桁数が多すぎます");
    QTest::newRow("fifteen digits, zeros around them not counted, are a number")
        << QList<Step>{{3, FsColumn, "000.0012345678901234500"}}
        << QStringList{kLine[0], kLine[1], "0|||0.001|100.349", kLine[3], kLine[4], kLine[5]} << 1
        << 99.9 << QString();
    QTest::newRow("blanks around a number are left out")
        << QList<Step>{{3, FsColumn, " 1.25 "}}
        << QStringList{kLine[0], kLine[1], "0|||1.250|99.100", kLine[3], kLine[4], kLine[5]} << 1
        << 99.9 << QString();
    // Names are text: any name code page 932 can hold, a station's included.
    QTest::newRow("a station renamed with letters")
        << QList<Step>{{3, NameColumn, "a"}, {3, NameColumn, "a2"}}
        << QStringList{kLine[0], kLine[1], "a2|||1.200|99.150", kLine[3], kLine[4], kLine[5]} << 2
        << 99.9 << QString();
    QTest::newRow("the start point of an imported line, G")
        << QList<Step>{{1, NameColumn, "G"}}
        << QStringList{"G|1.500|101.500||100.000", kLine[1], kLine[2], kLine[3], kLine[4], kLine[5]}
        << 1 << 99.9 << QString();
    QTest::newRow("the end point of an imported line, U")
        << QList<Step>{{6, NameColumn, "U"}}
        << QStringList{kLine[0], kLine[1], kLine[2], kLine[3], kLine[4], "U|||2.000|97.900"} << 1
        << 99.9 << QString();
    QTest::newRow("a name with the look-alikes code page 932 stores")
        << QList<Step>{{2, NameColumn, u"杭〜１−２"_qs}}
        << QStringList{kLine[0], u"杭〜１−２|1.100|100.350|2.250|99.250"_qs,
                       kLine[2], kLine[3],
                       kLine[4], kLine[5]}
        << 1 << 99.9 << QString();
    QTest::newRow("a blank name is refused")
        << QList<Step>{{2, NameColumn, "  "}} << kLine << 0 << 99.9 << QString("名前を入力");
    QTest::newRow("a line end in a name is refused")
        << QList<Step>{{2, NameColumn, "TP\n1"}} << kLine << 0 << 99.9 << QString("制御文字");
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
    QCOMPARE(book.CurrentIH().ToDouble(), currentIH);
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
    QCOMPARE(book.CurrentIH().ToText(), QStringLiteral("100.600"));
    // UNDO down to the corrected row takes its mark with it, never the list entry.
    QCOMPARE(book.Undo(), UndoOutcome::StationRemoved);
    QCOMPARE(book.Undo(), UndoOutcome::StationRemoved);
    QCOMPARE(book.Undo(), UndoOutcome::TurningPointToStations);
    QVERIFY(!book.IsCorrected(2, FsColumn));
    QCOMPARE(book.Corrections().size(), size_t(1));
    QCOMPARE(book.Corrections().front().liveRow, qsizetype(-1));
    QCOMPARE(book.Corrections().front().before, QString("2.250"));
    // Listed as taken back: a turning point recorded again as row 2 is another reading.
    QVERIFY(book.Corrections().front().takenBack);
    QVERIFY(FieldsOf(book.Corrections().front()).what.contains(u"取り消し"));
}

void TestCorrections::booksWithMoreDecimalsKeepThem_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("expected");
    const QStringList tenths{"BM|1.5000|101.5000||100.0000", "7|||1.2345|100.2655",
                             "8|||0.98|100.52"};
    QTest::newRow("a benchmark's BS to 0.1 mm")
        << tenths << QList<Step>{{1, BsColumn, "1.6"}}
        << QStringList{"BM|1.6000|101.6000||100.0000", "7|||1.2345|100.3655", "8|||0.98|100.620"};
    // A typed reading is rounded as entry rounds it, to the book's decimals.
    QTest::newRow("a reading finer than the book")
        << tenths << QList<Step>{{1, BsColumn, "1.6"}, {2, FsColumn, "1.23456"}}
        << QStringList{"BM|1.6000|101.6000||100.0000", "7|||1.2346|100.3654", "8|||0.98|100.620"};
    // A book of 6-decimal means keeps an FS to 0.001 mm, though its own cell had five.
    QTest::newRow("6-decimal means")
        << QStringList{"A|1.084810|101.084810||100.000000", "1|||1.08481|100.000000"}
        << QList<Step>{{2, FsColumn, "1.084805"}}
        << QStringList{"A|1.084810|101.084810||100.000000", "1|||1.084805|100.000005"};
    // A cell written with three decimals in a book of five is corrected to five.
    QTest::newRow("a 3-decimal cell in a 0.01 mm book")
        << QStringList{"G|1.44000|1.44042||0.00042", "1|||1.440|0.00042"}
        << QList<Step>{{2, FsColumn, "1.44001"}}
        << QStringList{"G|1.44000|1.44042||0.00042", "1|||1.44001|0.00041"};
}

void TestCorrections::booksWithMoreDecimalsKeepThem() {
    QFETCH(QStringList, rows);
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, expected);
    FieldBook book;
    Fill(book, rows);
    for (const Step& s : steps) QVERIFY(book.Correct(s.row, s.column, s.typed).Done());
    QCOMPARE(Rows(book), expected);
    const CheckResult checks = CheckFieldBook(book);
    QVERIFY2(checks.AllHold() && checks.arithmeticTolerance.Sign() == 0 &&
                 checks.fullHiTolerance.Sign() == 0,
             qPrintable(CheckReportText(checks, "book")));
}

void TestCorrections::recompute_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("listed");  // row, column, before → after of each entry
    QTest::addColumn<double>("currentIH");

    // TP1's IH cell holds 100.360 where GH + BS = 99.250 + 1.100 = 100.350.
    QTest::newRow("one wrong IH cell, the rows after it worked out from the right one")
        << QStringList{kLine[0], "TP1|1.100|100.360|2.250|99.250", kLine[2], kLine[3], kLine[4],
                       kLine[5]}
        << 2 << kLine << QStringList{"2 IH 100.360 → 100.350"} << 99.9;
    QTest::newRow("a wrong IH carried on into every later height")
        << QStringList{kLine[0],           "TP1|1.100|100.360|2.250|99.250", "0|||1.200|99.160",
                       "1|||0.850|99.510", "TP2|1.300|99.910|1.750|98.610",  "2|||2.000|97.910"}
        << 2 << kLine
        << QStringList{"2 IH 100.360 → 100.350", "3 GH 99.160 → 99.150", "4 GH 99.510 → 99.500",
                       "5 IH 99.910 → 99.900",   "5 GH 98.610 → 98.600", "6 GH 97.910 → 97.900"}
        << 99.9;
    QTest::newRow("a station's GH alone")
        << QStringList{kLine[0], kLine[1], "0|||1.200|99.105", kLine[3], kLine[4], kLine[5]} << 3
        << kLine << QStringList{"3 GH 99.105 → 99.150"} << 99.9;
    QTest::newRow("the benchmark's IH")
        << QStringList{"BM|1.500|101.000||100.000",
                       kLine[1],
                       kLine[2],
                       kLine[3],
                       kLine[4],
                       kLine[5]}
        << 1 << kLine << QStringList{"1 IH 101.000 → 101.500"} << 99.9;
    QTest::newRow("a row that agrees: nothing changes, nothing is listed")
        << kLine << 2 << kLine << QStringList{} << 99.9;
}

void TestCorrections::recompute() {
    QFETCH(QStringList, rows);
    QFETCH(int, row);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, listed);
    QFETCH(double, currentIH);

    FieldBook book;
    Fill(book, rows);
    const CorrectionOutcome outcome = book.Recompute(row);
    QCOMPARE(outcome.status, listed.isEmpty() ? CorrectionOutcome::Status::Unchanged
                                              : CorrectionOutcome::Status::Done);
    QCOMPARE(Rows(book), expected);
    QCOMPARE(book.CurrentIH().ToDouble(), currentIH);
    QVERIFY(CheckFieldBook(book).AllHold());
    QStringList list;
    for (const Correction& c : book.Corrections()) {
        QCOMPARE(c.kind, Correction::Kind::Recomputed);
        QVERIFY(book.IsCorrected(c.liveRow, c.column));
        const CorrectionFields f = FieldsOf(c);
        QVERIFY(f.what.contains(u"計算し直し"));
        list
            << QStringLiteral("%1 %2 %3 → %4").arg(f.row, ColumnLabel(c.column), f.before, f.after);
    }
    QCOMPARE(list, listed);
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
    // In the middle the proposal stays; at the end it moves past the station, as one recorded
    // there would move it.
    QCOMPARE(book.NextStationNo(), qint16(0));
    QVERIFY(book.InsertStation(book.RowCount() - 1, u"１２"_qs, "0.5").Done());
    QCOMPARE(book.NextStationNo(), qint16(13));
    QVERIFY(book.InsertStation(book.RowCount() - 1, "BM3", "0.5").Done());
    QCOMPARE(book.NextStationNo(), qint16(13));
    QVERIFY(book.RemoveStation(book.RowCount() - 1).Done());
    QVERIFY(book.RemoveStation(book.RowCount() - 1).Done());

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

QTEST_GUILESS_MAIN(TestCorrections)
#include "tst_corrections.moc"
