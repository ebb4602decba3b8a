// Comparing a forward and a return run: pairs of books and the differences, the shift of the
// return run, the allowance by class or typed, and what cannot be compared.
#include <QTest>
#include <algorithm>

#include "core/adjustment.h"
#include "core/comparison.h"
#include "core/fieldbook.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

namespace {

void Fill(FieldBook& book, const QStringList& rows) {
    CellTable cells(kFieldBookColumns);
    for (const QString& c : {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s}) cells.AppendCell(c);
    for (const QString& row : rows) {
        QStringList parts = row.split(u'|');
        while (parts.size() < kFieldBookColumns) parts << QString();
        for (int c = 0; c < kFieldBookColumns; ++c) cells.AppendCell(parts[c]);
    }
    book.TakeRows(std::move(cells));
}

// A to B over TP1 (a side shot on the way), +0.200 m.
const QStringList kOut{u"A|1.500|11.500||10.000"_s, u"TP1|1.200|12.200|0.500|11.000"_s,
                       u"0|||1.000|11.200"_s, u"B|||2.000|10.200"_s};
// B back to A over TP1, with B's height taken as 50 m: −0.199 m. Its side shot "0" is another
// point than the forward run's "0".
const QStringList kBack{u"B|2.001|52.001||50.000"_s, u"TP1|0.498|51.299|1.200|50.801"_s,
                        u"0|||0.900|50.399"_s, u"A|||1.498|49.801"_s};

struct Pair {
    Comparison c;
    QStringList points;  // "name forwardGH returnGH differenceMm"
};

Pair Compare(const QStringList& out, const QStringList& back, const ComparisonInput& input) {
    FieldBook f, b;
    Fill(f, out);
    Fill(b, back);
    Pair p;
    p.c = CompareRuns(f, b, input);
    for (const ComparedPoint& point : p.c.points) {
        p.points << (point.ok ? u"%1 %2 %3 %4"_s.arg(point.name, point.forwardGh.ToText(),
                                                     point.returnGh.ToText(),
                                                     point.differenceMm.ToText(0))
                              : point.name + u" ?"_s);
    }
    return p;
}

QStringList Replace(QStringList rows, int index, const QString& row) {
    rows[index] = row;
    return rows;
}

}  // namespace

Q_DECLARE_METATYPE(kovanta::CheckVerdict)
Q_DECLARE_METATYPE(kovanta::ComparisonInput)

class TestComparison : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void classAllowances();
    void comparesRuns_data();
    void comparesRuns();
    void cannotCompare_data();
    void cannotCompare();
    void cellsTheChecksRefuseAreNoNumbersHere_data();
    void cellsTheChecksRefuseAreNoNumbersHere();
    void report();
};

void TestComparison::classAllowances() {
    QCOMPARE(ReturnRunAllowanceForClass(1), u"2.5"_s);
    QCOMPARE(ReturnRunAllowanceForClass(2), u"5"_s);
    QCOMPARE(ReturnRunAllowanceForClass(3), u"10"_s);
    QCOMPARE(ReturnRunAllowanceForClass(4), u"20"_s);
    QVERIFY(ReturnRunAllowanceForClass(0).isEmpty());
    QVERIFY(ReturnRunAllowanceForClass(5).isEmpty());
}

void TestComparison::comparesRuns_data() {
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QStringList>("back");
    QTest::addColumn<ComparisonInput>("input");
    QTest::addColumn<CheckVerdict>("verdict");
    QTest::addColumn<QString>("discrepancyMm");
    QTest::addColumn<QString>("shift");
    QTest::addColumn<bool>("alignedOnLast");
    QTest::addColumn<bool>("onlyEnds");
    QTest::addColumn<QStringList>("points");

    const QStringList points{u"A 10.000 10.001 -1"_s, u"TP1 11.000 11.001 -1"_s,
                             u"B 10.200 10.200 0"_s};
    // 1 mm against 2.5·√0.04 = 0.5 mm (1級) and 5·√0.04 = 1.0 mm (2級, exactly on the limit).
    QTest::newRow("class 1 beyond")
        << kOut << kBack << ComparisonInput{u"0.04"_s, u"2.5"_s} << CheckVerdict::Fails << u"1"_s
        << u"-39.800"_s << false << false << points;
    QTest::newRow("class 2 on the limit")
        << kOut << kBack << ComparisonInput{u"0.04"_s, u"5"_s} << CheckVerdict::Holds << u"1"_s
        << u"-39.800"_s << false << false << points;
    QTest::newRow("no allowance typed")
        << kOut << kBack << ComparisonInput{} << CheckVerdict::NothingToCheck << u"1"_s
        << u"-39.800"_s << false << false << points;

    // Full-width letters are another name: only the two ends are shared.
    QTest::newRow("full-width name")
        << kOut << Replace(kBack, 1, u"ＴＰ１|0.498|51.299|1.200|50.801"_s)
        << ComparisonInput{u"1"_s, u"5"_s} << CheckVerdict::Holds << u"1"_s << u"-39.800"_s << false
        << true << QStringList{u"A 10.000 10.001 -1"_s, u"B 10.200 10.200 0"_s};

    // The return run starts on a name the forward run lacks: it is put on the forward run's
    // last point, where a return run starts.
    QTest::newRow("return starts elsewhere")
        << kOut << Replace(kBack, 0, u"B'|2.001|52.001||50.000"_s)
        << ComparisonInput{u"1"_s, u"5"_s} << CheckVerdict::Holds << u"1"_s << u"-39.800"_s << true
        << false << QStringList{u"A 10.000 10.001 -1"_s, u"TP1 11.000 11.001 -1"_s};

    // A good pair to the millimetre, the return run on the same heights.
    QTest::newRow("no difference")
        << kOut
        << QStringList{u"B|1.000|11.200||10.200"_s, u"TP1|1.000|12.000|0.200|11.000"_s,
                       u"A|||2.000|10.000"_s}
        << ComparisonInput{u"0.5"_s, u"2.5"_s} << CheckVerdict::Holds << u"0"_s << u"0.000"_s
        << false << false
        << QStringList{u"A 10.000 10.000 0"_s, u"TP1 11.000 11.000 0"_s, u"B 10.200 10.200 0"_s};
}

void TestComparison::comparesRuns() {
    QFETCH(QStringList, out);
    QFETCH(QStringList, back);
    QFETCH(ComparisonInput, input);
    QFETCH(CheckVerdict, verdict);
    QFETCH(QString, discrepancyMm);
    QFETCH(QString, shift);
    QFETCH(bool, alignedOnLast);
    QFETCH(bool, onlyEnds);
    QFETCH(QStringList, points);
    const Pair p = Compare(out, back, input);
    QVERIFY2(p.c.error.isEmpty(), qPrintable(p.c.error));
    QCOMPARE(p.c.verdict, verdict);
    QCOMPARE(p.c.discrepancyMm.ToText(0), discrepancyMm);
    QCOMPARE(p.c.shift.ToText(), shift);
    QCOMPARE(p.c.alignedOnLastPoint, alignedOnLast);
    QCOMPARE(p.c.onlyEndsShared, onlyEnds);
    QCOMPARE(p.points, points);
}

void TestComparison::cannotCompare_data() {
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QStringList>("back");
    QTest::addColumn<ComparisonInput>("input");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("allowanceError");
    QTest::newRow("empty return") << kOut << QStringList{} << ComparisonInput{}
                                  << u"復路の記録がありません"_s << QString();
    QTest::newRow("end GH no number")
        << Replace(kOut, 3, u"B|||2.000|abc"_s) << kBack << ComparisonInput{}
        << u"往路の最後の点のGHが数値ではありません: \"abc\""_s << QString();
    // Two runs the same way would add their rises: a book compared with itself would give
    // 400 mm for this 0.200 m line.
    const QString sameWay =
        u"往路（A → B）と復路（%1 → %2）が同じ向きです。復路には、往路の最後の点 B から始まり、"
        u"最初の点 A で終わる野帳を選んでください"_s;
    QTest::newRow("the same book twice")
        << kOut << kOut << ComparisonInput{} << sameWay.arg(u"A"_s, u"B"_s) << QString();
    QTest::newRow("return starts on the forward start")
        << kOut << QStringList{u"A|1.000|51.000||50.000"_s, u"TP1|1.000|51.000|1.000|50.000"_s}
        << ComparisonInput{u"1"_s, u"5"_s} << sameWay.arg(u"A"_s, u"TP1"_s) << QString();
    QTest::newRow("return ends on the forward end")
        << kOut << QStringList{u"TP1|2.001|52.001||50.000"_s, u"B|||1.000|51.001"_s}
        << ComparisonInput{} << sameWay.arg(u"TP1"_s, u"B"_s) << QString();
    QTest::newRow("negative length") << kOut << kBack << ComparisonInput{u"-1"_s, u"5"_s}
                                     << QString() << u"0以上の値にしてください"_s;
    QTest::newRow("c missing") << kOut << kBack << ComparisonInput{u"1"_s, u""_s} << QString()
                               << u"許容係数 c (mm)が入力されていません"_s;
}

void TestComparison::cannotCompare() {
    QFETCH(QStringList, out);
    QFETCH(QStringList, back);
    QFETCH(ComparisonInput, input);
    QFETCH(QString, error);
    QFETCH(QString, allowanceError);
    const Pair p = Compare(out, back, input);
    QCOMPARE(p.c.verdict, CheckVerdict::CannotCheck);
    QCOMPARE(p.c.error, error);
    QVERIFY2(p.c.allowanceError.contains(allowanceError), qPrintable(p.c.allowanceError));
    // The report says which: the runs not compared at all, or the allowance not judged.
    const QString report = ComparisonReportText(p.c, u"a.ldb"_s, u"b.ldb"_s);
    QVERIFY2(report.startsWith(error.isEmpty() ? u"往復差: 検算できません\n"_s
                                               : u"往復差: 比べられません\n"_s),
             qPrintable(report));
}

void TestComparison::cellsTheChecksRefuseAreNoNumbersHere_data() {
    // A GH cell in a form Kovanta never writes: the checks call it no number, and so do the
    // comparison and the adjustment (1d2 is not 100, " 100.500" not 100.5).
    QTest::addColumn<QString>("cell");
    for (const char* cell : {"1d2", " 11.000", "11.000 ", "+11", ".5", "11.", "1.1e1", "１１"})
        QTest::newRow(cell) << QString::fromUtf8(cell);
}

void TestComparison::cellsTheChecksRefuseAreNoNumbersHere() {
    QFETCH(QString, cell);
    // The forward run's last point, and TP1, a point both runs name.
    const QStringList atEnd = Replace(kOut, 3, u"B|||2.000|"_s + cell);
    const QStringList atPoint = Replace(kOut, 1, u"TP1|1.200|12.200|0.500|"_s + cell);
    for (const QStringList& rows : {atEnd, atPoint}) {
        FieldBook book;
        Fill(book, rows);
        const CheckResult check = CheckFieldBook(book, {u"10.2"_s, u"1"_s, u"10"_s});
        QVERIFY(std::any_of(check.problems.begin(), check.problems.end(), [](const RowProblem& p) {
            return p.kind == RowProblem::Kind::NotNumber && p.column == GhColumn;
        }));
        const Adjustment adjusted = AdjustFieldBook(book, check, u"10.2"_s);
        QCOMPARE(adjusted.status, Adjustment::Status::BookNotSound);
    }
    const Pair end = Compare(atEnd, kBack, {});
    QCOMPARE(end.c.verdict, CheckVerdict::CannotCheck);
    QCOMPARE(end.c.error, u"往路の最後の点のGHが数値ではありません: \""_s + cell + u'"');
    const Pair point = Compare(atPoint, kBack, {});
    QVERIFY2(point.c.error.isEmpty(), qPrintable(point.c.error));
    QVERIFY2(point.points.contains(u"TP1 ?"_s), qPrintable(point.points.join(u", ")));
}

void TestComparison::report() {
    FieldBook f, b;
    Fill(f, kOut);
    Fill(b, kBack);
    const Comparison c = CompareRuns(f, b, {u"0.04"_s, u"2.5"_s});
    const QString text = ComparisonReportText(c, u"out.ldb"_s, u"back.ldb"_s);
    QVERIFY2(text.startsWith(u"往復差: 不合格\n    往路: out.ldb\n    復路: back.ldb\n"_s),
             qPrintable(text));
    QVERIFY(text.contains(u"往路の高低差 A → B"_s));
    QVERIFY(text.contains(u"1 mm\n"_s));
    QVERIFY(text.contains(u"0.5 mm（c = 2.5 mm, S = 0.04 km）"_s));
    QVERIFY(text.contains(u"最初の点 B が往路と同じ高さ"_s));
    QVERIFY(text.contains(u"    TP1             11.000        11.001        -1\n"_s));
    QVERIFY(!text.contains(u"全角と半角"_s));
}

QTEST_GUILESS_MAIN(TestComparison)
#include "tst_comparison.moc"
