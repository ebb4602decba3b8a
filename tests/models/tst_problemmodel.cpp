// The rows of the 検算 window that do not agree, as their model lists them: one line a problem,
// the row and column each points at, and a check run again after a correction; Qt's model
// contract watched by QAbstractItemModelTester throughout.
#include <QAbstractItemModelTester>
#include <QTest>

#include "core/checks.h"
#include "core/fieldbook.h"
#include "models/problemmodel.h"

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

CheckResult Check(const QStringList& rows) {
    FieldBook book;
    Fill(book, rows);
    return CheckFieldBook(book);
}

QStringList Lines(const ProblemModel& model) {
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) lines << model.index(row).data().toString();
    return lines;
}

// A to B over TP1 with a side shot: GH = IH − FS, IH = GH + BS on every row.
const QStringList kLine{u"A|1.500|11.500||10.000"_s, u"TP1|1.200|12.200|0.500|11.000"_s,
                        u"0|||1.000|11.200"_s, u"B|||2.000|10.200"_s};

}  // namespace

class TestProblemModel : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void listsEveryProblemWithItsCell();
    void followsTheCheckRunAgain();
};

void TestProblemModel::listsEveryProblemWithItsCell() {
    // TP1's GH typed 0.1 m high: its GH is not 11.500 − 0.500 and its IH not GH + 1.200; B's FS
    // is no number.
    QStringList rows = kLine;
    rows[1] = u"TP1|1.200|12.200|0.500|11.100"_s;
    rows[3] = u"B|||2,000|10.200"_s;
    const CheckResult result = Check(rows);
    ProblemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QCOMPARE(model.rowCount(), 0);
    model.SetProblems(&result.problems);
    QVERIFY(!model.index(0, 1).isValid());  // one column: a line a problem
    QCOMPARE(Lines(model), (QStringList{u"行 2  TP1  GH 記録 11.100 計算 11.000"_s,
                                        u"行 2  TP1  IH 記録 12.200 計算 12.300"_s,
                                        u"行 4  B  FS 数値ではありません: \"2,000\""_s}));
    const QList<std::pair<qsizetype, int>> cells{{2, GhColumn}, {2, IhColumn}, {4, FsColumn}};
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        QCOMPARE(index.data(ProblemModel::RowRole).value<qsizetype>(), cells[row].first);
        QCOMPARE(index.data(ProblemModel::ColumnRole).toInt(), cells[row].second);
    }
}

void TestProblemModel::followsTheCheckRunAgain() {
    QStringList rows = kLine;
    rows[2] = u"0|||1.000|11.300"_s;
    CheckResult result = Check(rows);
    ProblemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetProblems(&result.problems);
    QCOMPARE(Lines(model), QStringList{u"行 3  0  GH 記録 11.300 計算 11.200"_s});

    // The side shot's GH put right and the book checked again: nothing left to list. The window
    // lets go of the old result before it is replaced.
    model.SetProblems(nullptr);
    result = Check(kLine);
    model.SetProblems(&result.problems);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).isValid());
}

QTEST_GUILESS_MAIN(TestProblemModel)
#include "tst_problemmodel.moc"
