// The points both runs of a line name, as the 往復差 window's model lists them: the forward GH,
// the return GH put on the forward run's heights and their difference in mm; a point whose height
// is no number; a comparison made again. Qt's model contract watched by
// QAbstractItemModelTester throughout.
#include <QAbstractItemModelTester>
#include <QTest>

#include "core/comparison.h"
#include "core/fieldbook.h"
#include "models/pointmodel.h"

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

Comparison Compare(const QStringList& out, const QStringList& back) {
    FieldBook f, b;
    Fill(f, out);
    Fill(b, back);
    return CompareRuns(f, b);
}

QStringList Rows(const PointModel& model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.index(row, column).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// A to B over TP1 (a side shot on the way), +0.200 m; back from B, its height taken as 50 m,
// −0.199 m: the return run is shifted by −39.800 m and differs by 1 mm at A and TP1.
const QStringList kOut{u"A|1.500|11.500||10.000"_s, u"TP1|1.200|12.200|0.500|11.000"_s,
                       u"0|||1.000|11.200"_s, u"B|||2.000|10.200"_s};
const QStringList kBack{u"B|2.001|52.001||50.000"_s, u"TP1|0.498|51.299|1.200|50.801"_s,
                        u"0|||0.900|50.399"_s, u"A|||1.498|49.801"_s};

}  // namespace

class TestPointModel : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void listsThePointsBothRunsName();
    void followsTheComparisonMadeAgain();
};

void TestPointModel::listsThePointsBothRunsName() {
    const Comparison c = Compare(kOut, kBack);
    PointModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QCOMPARE(model.rowCount(), 0);
    model.SetPoints(&c.points);
    QCOMPARE(model.columnCount(), PointModel::kColumns);
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{u"点名"_s, u"往路GH"_s, u"復路GH"_s, u"差 (mm)"_s}));
    // The side shot "0" is no point of the line.
    QCOMPARE(Rows(model), (QStringList{u"A|10.000|10.001|-1"_s, u"TP1|11.000|11.001|-1"_s,
                                       u"B|10.200|10.200|0"_s}));
    // Names read from the left, figures line up on their points.
    QCOMPARE(model.index(1, PointModel::PointColumn).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(model.index(1, PointModel::DifferenceColumn).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
}

void TestPointModel::followsTheComparisonMadeAgain() {
    Comparison c = Compare(kOut, kBack);
    PointModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetPoints(&c.points);

    // TP1 read 2 mm lower on the way back; then its height written as no number.
    QStringList back = kBack;
    back[1] = u"TP1|0.498|51.297|1.202|50.799"_s;
    model.SetPoints(nullptr);
    c = Compare(kOut, back);
    model.SetPoints(&c.points);
    QCOMPARE(model.index(1, PointModel::ReturnGhColumn).data().toString(), u"10.999"_s);
    QCOMPARE(model.index(1, PointModel::DifferenceColumn).data().toString(), u"1"_s);

    back[1] = u"TP1|0.498|51.297|1.202|?"_s;
    model.SetPoints(nullptr);
    c = Compare(kOut, back);
    model.SetPoints(&c.points);
    QCOMPARE(Rows(model)[1], u"TP1|GHが数値ではありません||"_s);
}

QTEST_GUILESS_MAIN(TestPointModel)
#include "tst_pointmodel.moc"
