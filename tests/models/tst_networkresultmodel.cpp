// The tables of a network's result as the 水準網平均 window shows them: each is the report's own
// table, the suspects first and red, failed checks red, the route of a loop last; an empty table
// without a result. Qt's model contract watched by QAbstractItemModelTester throughout.
#include <QAbstractItemModelTester>
#include <QColor>
#include <QTest>
#include <tuple>

#include "core/networkreport.h"
#include "models/networkresultmodel.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

namespace {

using Table = NetworkResultModel::Table;

Decimal D(const QString& text) {
    Decimal d;
    if (Decimal::ParseStored(text, &d) != Decimal::ParseStatus::Ok)
        qFatal("not a number: %s", qPrintable(text));
    return d;
}

// Four points, every two joined by a line of 1 km, A and B also by a return run: heights A
// 10.000, B 11.000, C 12.500, D 9.800, every line exact but B → D, 60 mm off, and B → A, 1 mm
// off. Worked out apart from this program (the normal equations of the three unknown heights
// solved by hand in floating point): v of B → D −32.67 mm, r 0.542, w = v / (10 · √0.542) =
// −4.44 at the 3級 σ of 10 mm; the next largest |w| is D → A's 2.40. B → D alone is suspect.
std::shared_ptr<const NetworkResult> Blundered() {
    NetworkInput input;
    const char16_t* lines[][3] = {{u"A", u"B", u"1.000"},  {u"B", u"C", u"1.500"},
                                  {u"C", u"D", u"-2.700"}, {u"D", u"A", u"0.200"},
                                  {u"A", u"C", u"2.500"},  {u"B", u"D", u"-1.140"},
                                  {u"B", u"A", u"-1.001"}};
    for (const auto& l : lines) {
        NetworkLine line;
        line.source = u"net.csv"_s;
        line.start = QString::fromUtf16(l[0]);
        line.end = QString::fromUtf16(l[1]);
        line.heightDifference = D(QString::fromUtf16(l[2]));
        line.lengthKm = D(u"1.0"_s);
        input.lines.push_back(line);
    }
    input.fixedPoints.push_back({u"A"_s, D(u"10.000"_s)});
    input.levellingClass = LevellingClass::Third;
    return std::make_shared<const NetworkResult>(EvaluateNetwork(input));
}

QStringList Row(const NetworkResultModel& m, int row) {
    QStringList cells;
    for (int c = 0; c < m.columnCount(); ++c) cells << m.index(row, c).data().toString();
    return cells;
}

QStringList Header(const NetworkResultModel& m) {
    QStringList cells;
    for (int c = 0; c < m.columnCount(); ++c)
        cells << m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return cells;
}

}  // namespace

class TestNetworkResultModel : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void eachTableIsTheReports_data();
    void eachTableIsTheReports();
    void suspectFirstAndRed();
    void failedChecksAreRed();
    void namesThatAreNumbersStayNames();
    void noResultNoRows();
};

void TestNetworkResultModel::eachTableIsTheReports_data() {
    QTest::addColumn<Table>("table");
    QTest::newRow("heights") << Table::Heights;
    QTest::newRow("residuals") << Table::Residuals;
    QTest::newRow("return runs") << Table::ReturnRuns;
}

// Row for row and cell for cell the report's table: the window shows what is printed.
void TestNetworkResultModel::eachTableIsTheReports() {
    QFETCH(Table, table);
    const auto result = Blundered();
    NetworkResultModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetResult(result);
    const CellTable cells = table == Table::Heights     ? NetworkHeightTable(*result)
                            : table == Table::Residuals ? NetworkResidualTable(*result)
                                                        : NetworkReturnRunTable(*result);
    QCOMPARE(model.rowCount(), int(cells.Rows() - 1));
    QVERIFY(model.rowCount() > 0);
    for (int c = 0; c < model.columnCount(); ++c)
        QCOMPARE(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), cells.Text(0, c));
    for (int row = 0; row < model.rowCount(); ++row)
        for (int c = 0; c < model.columnCount(); ++c)
            QCOMPARE(model.index(row, c).data().toString(), cells.Text(row + 1, c));
    // Figures line up on the right, names on the left.
    const QModelIndex name = model.index(0, table == Table::Heights ? 0 : 2);
    QCOMPARE(name.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    const QModelIndex figure = model.index(0, table == Table::Heights ? 1 : 5);
    QCOMPARE(figure.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

void TestNetworkResultModel::suspectFirstAndRed() {
    const auto result = Blundered();
    NetworkResultModel model(Table::Residuals);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetResult(result);
    QCOMPARE(model.rowCount(), 7);
    const QStringList first = Row(model, 0);
    QCOMPARE(first.mid(0, 3), (QStringList{u"6"_s, u"B"_s, u"D"_s}));
    QCOMPARE(first[7], u"過大誤差の疑い"_s);
    QCOMPARE(first[6], u"-4.44"_s);
    QCOMPARE(first[4], u"-32.7"_s);
    QVERIFY(model.index(0, 0).data(NetworkResultModel::FailedRole).toBool());
    QCOMPARE(model.index(0, 4).data(Qt::ForegroundRole).value<QColor>(), QColor(0xC0, 0, 0));
    // The others follow in their order, none marked.
    for (int row = 1; row < model.rowCount(); ++row) {
        QVERIFY(!model.index(row, 0).data(NetworkResultModel::FailedRole).toBool());
        QVERIFY(!model.index(row, 0).data(Qt::ForegroundRole).isValid());
        QCOMPARE(Row(model, row)[7], u"合格"_s);
    }
    QCOMPARE(Row(model, 1)[0], u"1"_s);
    QCOMPARE(Row(model, 6)[0], u"7"_s);
}

void TestNetworkResultModel::failedChecksAreRed() {
    const auto result = Blundered();
    NetworkResultModel loops(Table::Loops);
    QAbstractItemModelTester tester(&loops, QAbstractItemModelTester::FailureReportingMode::Fatal);
    loops.SetResult(result);
    // The route goes last, where the view has room for it.
    QCOMPARE(Header(loops), (QStringList{u"環・経路"_s, u"閉合差(mm)"_s, u"S(km)"_s, u"mm/√S"_s,
                                         u"許容(mm)"_s, u"判定"_s, u"路線"_s, u"点"_s}));
    QCOMPARE(loops.rowCount(), int(result->checks.loops.size()));
    int red = 0;
    for (int row = 0; row < loops.rowCount(); ++row) {
        const bool failed = result->checks.loops[size_t(row)].verdict == CheckVerdict::Fails;
        QCOMPARE(loops.index(row, 0).data(NetworkResultModel::FailedRole).toBool(), failed);
        QCOMPARE(loops.index(row, 5).data().toString(), failed ? u"不合格"_s : u"合格"_s);
        red += failed;
    }
    // Every loop through B → D closes by about 60 mm against 3級's 10 √(3 km) = 17 mm.
    QVERIFY(red > 0);
    QVERIFY(loops.index(0, 7).data().toString().contains(u" → "_s));

    // A → B and B → A differ by 1 mm: within 3級's 10 √1 mm.
    NetworkResultModel runs(Table::ReturnRuns);
    runs.SetResult(result);
    QCOMPARE(runs.rowCount(), 1);
    QCOMPARE(Row(runs, 0).mid(0, 6),
             (QStringList{u"1"_s, u"7"_s, u"A"_s, u"B"_s, u"往復"_s, u"-1"_s}));
    QVERIFY(!runs.index(0, 0).data(NetworkResultModel::FailedRole).toBool());
}

// Many benchmarks are named by numbers: they line up as names, the figures as figures.
void TestNetworkResultModel::namesThatAreNumbersStayNames() {
    NetworkInput input;
    for (const auto& [start, end, dh] : {std::tuple{u"1001"_s, u"1002"_s, u"1.000"_s},
                                         std::tuple{u"1002"_s, u"1001"_s, u"-1.002"_s}}) {
        NetworkLine line;
        line.start = start;
        line.end = end;
        line.heightDifference = D(dh);
        line.lengthKm = D(u"1"_s);
        input.lines.push_back(line);
    }
    input.fixedPoints.push_back({u"1001"_s, D(u"5.000"_s)});
    input.levellingClass = LevellingClass::First;
    const auto result = std::make_shared<const NetworkResult>(EvaluateNetwork(input));
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    const int right = int(Qt::AlignRight | Qt::AlignVCenter);
    NetworkResultModel heights(Table::Heights);
    heights.SetResult(result);
    QCOMPARE(heights.index(1, 0).data().toString(), u"1002"_s);
    QCOMPARE(heights.index(1, 0).data(Qt::TextAlignmentRole).toInt(), left);
    QCOMPARE(heights.index(1, 1).data(Qt::TextAlignmentRole).toInt(), right);
    NetworkResultModel residuals(Table::Residuals);
    residuals.SetResult(result);
    QCOMPARE(Row(residuals, 0).mid(0, 3), (QStringList{u"1"_s, u"1001"_s, u"1002"_s}));
    QCOMPARE(residuals.index(0, 0).data(Qt::TextAlignmentRole).toInt(), right);
    QCOMPARE(residuals.index(0, 1).data(Qt::TextAlignmentRole).toInt(), left);
    QCOMPARE(residuals.index(0, 2).data(Qt::TextAlignmentRole).toInt(), left);
}

void TestNetworkResultModel::noResultNoRows() {
    NetworkResultModel model(Table::Residuals);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetResult(Blundered());
    QVERIFY(model.rowCount() > 0);
    model.SetResult(nullptr);
    QCOMPARE(model.rowCount(), 0);
    // The titles stay: the table keeps its look while nothing can be worked out.
    QCOMPARE(Header(model).first(), u"路線"_s);
}

QTEST_GUILESS_MAIN(TestNetworkResultModel)
#include "tst_networkresultmodel.moc"
