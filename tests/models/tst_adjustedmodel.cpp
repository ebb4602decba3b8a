// The adjusted table of the 検算 window (成果表) as its model shows it: every row's observed GH,
// correction and adjusted GH for a line adjusted on its known height, a new known height, and
// a refused adjustment; Qt's model contract watched by QAbstractItemModelTester throughout.
#include <QAbstractItemModelTester>
#include <QTest>

#include "core/adjustment.h"
#include "core/checks.h"
#include "core/fieldbook.h"
#include "models/adjustedmodel.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

namespace {

// A book as a file gives it: a header, then rows "name|BS|IH|FS|GH" whose kinds are inferred.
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

Adjustment Adjust(const FieldBook& book, const QString& known) {
    return AdjustFieldBook(book, CheckFieldBook(book), known);
}

QString Row(const AdjustedModel& model, int row) {
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column)
        cells << model.index(row, column).data().toString();
    return cells.join(u'|');
}

// The worked example of R. Rode, "Collimation method to reduce a leveling field book page"
// (issuu.com, landsurveyor/collimationmethodeexplained): BM1 (106.366) to BM2 (given 105.263)
// over six set-ups, BM2 reduced to 105.221; the misclosure of 0.042 is divided by the six
// set-ups, 0.007 a set-up, each point corrected by 0.007 times the number of its set-up. The
// names of the intermediate points are ours.
const QStringList kRode{u"BM1|1.216|107.582||106.366"_s,
                        u"a|||0.025|107.557"_s,
                        u"b|||1.555|106.027"_s,
                        u"c|1.386|106.460|2.508|105.074"_s,
                        u"d|||3.625|102.835"_s,
                        u"e|1.235|106.499|1.196|105.264"_s,
                        u"f|3.655|106.588|3.566|102.933"_s,
                        u"g|2.126|108.208|0.506|106.082"_s,
                        u"h|||2.605|105.603"_s,
                        u"i|||1.094|107.114"_s,
                        u"j|1.125|105.705|3.628|104.580"_s,
                        u"k|||1.394|104.311"_s,
                        u"BM2|||0.484|105.221"_s};

}  // namespace

class TestAdjustedModel : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void showsTheWorkedExample();
    void followsANewKnownHeight();
    void refusedAdjustmentShowsNoTable();
};

void TestAdjustedModel::showsTheWorkedExample() {
    FieldBook book;
    Fill(book, kRode);
    const Adjustment adjustment = Adjust(book, u"105.263"_s);
    AdjustedModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QCOMPARE(model.rowCount(), 0);
    model.SetAdjustment(&adjustment, &book);
    QCOMPARE(model.rowCount(), 13);
    QCOMPARE(model.columnCount(), AdjustedModel::kColumns);
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{u"点名"_s, u"観測GH"_s, u"補正量 (mm)"_s, u"調整GH"_s}));
    // The example's corrections, 7 mm a set-up: BM1 keeps its height, c was read from the
    // first set-up, h from the fifth, BM2 from the sixth and ends on the known height.
    QCOMPARE(Row(model, 0), u"BM1|106.366|0|106.366"_s);
    QCOMPARE(Row(model, 3), u"c|105.074|+7|105.081"_s);
    QCOMPARE(Row(model, 8), u"h|105.603|+35|105.638"_s);
    QCOMPARE(Row(model, 12), u"BM2|105.221|+42|105.263"_s);
    QCOMPARE(model.index(12, AdjustedModel::PointColumn).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(model.index(12, AdjustedModel::AdjustedGhColumn).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
}

void TestAdjustedModel::followsANewKnownHeight() {
    FieldBook book;
    Fill(book, kRode);
    Adjustment adjustment = Adjust(book, u"105.263"_s);
    AdjustedModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetAdjustment(&adjustment, &book);
    // BM2 given 12 mm lower than reduced: −2 mm a set-up.
    model.SetAdjustment(nullptr, nullptr);
    adjustment = Adjust(book, u"105.209"_s);
    model.SetAdjustment(&adjustment, &book);
    QCOMPARE(Row(model, 3), u"c|105.074|-2|105.072"_s);
    QCOMPARE(Row(model, 12), u"BM2|105.221|-12|105.209"_s);
}

void TestAdjustedModel::refusedAdjustmentShowsNoTable() {
    // A row that does not agree: the book is to be corrected before it is adjusted.
    QStringList rows = kRode;
    rows[4] = u"d|||3.625|102.830"_s;
    FieldBook book;
    Fill(book, rows);
    const Adjustment adjustment = Adjust(book, u"105.263"_s);
    QCOMPARE(adjustment.status, Adjustment::Status::BookNotSound);
    AdjustedModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetAdjustment(&adjustment, &book);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).isValid());
    QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
}

QTEST_GUILESS_MAIN(TestAdjustedModel)
#include "tst_adjustedmodel.moc"
