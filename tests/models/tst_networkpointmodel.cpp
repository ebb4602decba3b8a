// The fixed points of the 水準網平均 window as their model holds them: rows typed into, the
// points they give and the reasons for those that give none, rows added and removed; Qt's model
// contract watched by QAbstractItemModelTester throughout.
#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QTest>

#include "models/networkpointmodel.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

// Qt Test runs each private slot as one case, and runs typedRows once for each row that
// typedRows_data adds, fetching its values by column name.
class TestNetworkPointModel : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void typedRows_data();
    void typedRows();
    void rowsAddedAndRemoved();
};

// Each row pairs a typed name and height with the points Points gives and the problems it reports.
// A point is written "name=height" with the height to three decimals. Blanks around either field
// are dropped, so " 1.0e2 " reads as 100.000. A wholly empty row is one still being filled in and
// gives neither a point nor a problem.
void TestNetworkPointModel::typedRows_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("point");    // "name=height" as taken; empty for none
    QTest::addColumn<QString>("problem");  // empty for none
    QTest::newRow("point") << u"BM1"_s << u"100.5"_s << u"BM1=100.500"_s << QString();
    QTest::newRow("blanks and an exponent")
        << u" BM1 "_s << u" 1.0e2 "_s << u"BM1=100.000"_s << QString();
    QTest::newRow("being filled in") << QString() << QString() << QString() << QString();
    QTest::newRow("no height") << u"BM1"_s << QString() << QString()
                               << u"固定点「BM1」の標高を入力してください"_s;
    QTest::newRow("no name") << QString() << u"12.3"_s << QString()
                             << u"固定点 1 行目: 点名を入力してください"_s;
    QTest::newRow("not a number") << u"BM1"_s << u"12,3"_s << QString()
                                  << u"固定点「BM1」の標高「12,3」は数値ではありません"_s;
}

void TestNetworkPointModel::typedRows() {
    QFETCH(QString, name);
    QFETCH(QString, height);
    QFETCH(QString, point);
    QFETCH(QString, problem);
    NetworkPointModel model;
    // In Fatal mode the tester checks the model's signals and indexes at every change, and stops
    // the run at the first breach of Qt's model contract.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QVERIFY(model.insertRows(0, 1));
    model.setData(model.index(0, NetworkPointModel::NameColumn), name, Qt::EditRole);
    model.setData(model.index(0, NetworkPointModel::HeightColumn), height, Qt::EditRole);
    std::vector<NetworkFixedPoint> points;
    const QStringList problems = model.Points(&points);
    QStringList taken;
    // Joining with ';' makes a list with no points compare equal to the empty expected string.
    for (const NetworkFixedPoint& p : points) taken << p.name + u'=' + p.height.ToText();
    QCOMPARE(taken.join(u';'), point);
    QCOMPARE(problems.join(u';'), problem);
    const QVariant red = model.index(0, NetworkPointModel::NameColumn).data(Qt::ForegroundRole);
    // The name cell has a foreground colour only on a row with a problem, so an empty row or a
    // correct row gives an invalid variant.
    QCOMPARE(red.isValid(), !problem.isEmpty());
    if (!problem.isEmpty())
        QCOMPARE(model.index(0, NetworkPointModel::HeightColumn).data(Qt::ToolTipRole).toString(),
                 problem);
}

void TestNetworkPointModel::rowsAddedAndRemoved() {
    NetworkPointModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy edited(&model, &NetworkPointModel::Edited);
    model.Append(u"A"_s, u"10.000"_s);
    model.Append(u"B"_s, u"12.000"_s);
    // Each Append emits Edited once.
    QCOMPARE(edited.size(), 2);
    // An empty row gives no point: nothing to work out again.
    QVERIFY(model.insertRows(1, 1));
    QCOMPARE(edited.size(), 2);
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(model.setData(model.index(1, 0), u"C"_s, Qt::EditRole));
    QCOMPARE(edited.size(), 3);
    // Typing the same text again changes nothing.
    QVERIFY(model.setData(model.index(1, 0), u"C"_s, Qt::EditRole));
    QCOMPARE(edited.size(), 3);
    QVERIFY(model.setData(model.index(1, 1), u"11"_s, Qt::EditRole));
    std::vector<NetworkFixedPoint> points;
    // Points keeps row order, so C, inserted at row 1, comes between A and B, and no row reports a
    // problem.
    QVERIFY(model.Points(&points).isEmpty());
    QCOMPARE(points.size(), size_t(3));
    QCOMPARE(points[1].name, u"C"_s);

    QVERIFY(model.removeRows(0, 2));
    // Removing A and C brings the count to 5, counting the height edit before it; B is left alone
    // at row 0.
    QCOMPARE(edited.size(), 5);
    QVERIFY(model.Points(&points).isEmpty());
    QCOMPARE(points.size(), size_t(1));
    QCOMPARE(points[0].name, u"B"_s);
    // With one row left, row 1 is out of range for removal and row 3 lies past the end for
    // insertion, so both calls fail.
    QVERIFY(!model.removeRows(1, 1));
    QVERIFY(!model.insertRows(3, 1));
}

QTEST_GUILESS_MAIN(TestNetworkPointModel)
#include "tst_networkpointmodel.moc"
