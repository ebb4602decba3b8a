// `kovanta compare` as a user runs it: the built program as a child process with no display,
// on pairs of level database files written by the program's own saving.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "childprocess.h"
#include "core/fieldbook.h"
#include "formats/ldbfile.h"

using namespace kovanta;
using namespace Qt::StringLiterals;
using namespace kovanta::test;

namespace {

bool SaveCells(const QString& path, CellTable&& cells) {
    FieldBook book;
    book.TakeRows(std::move(cells));
    return SaveLevelDatabase(path, book).Ok();
}

// Saves a header and rows "name|BS|IH|FS|GH".
bool SaveBook(const QString& path, const QStringList& rows) {
    CellTable cells(kFieldBookColumns);
    for (const QString& c : {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s}) cells.AppendCell(c);
    for (const QString& row : rows) {
        const QStringList parts = row.split(u'|');
        for (int c = 0; c < kFieldBookColumns; ++c) cells.AppendCell(parts.value(c));
    }
    return SaveCells(path, std::move(cells));
}

QString Mm(qint64 mm) {
    const QString sign = mm < 0 ? u"-"_s : QString();
    mm = std::abs(mm);
    return sign + u"%1.%2"_s.arg(mm / 1000).arg(mm % 1000, 3, 10, QLatin1Char('0'));
}

// A line of turningPoints turning points from BM1 to BM2 and the same line back, the return
// run ending 1 mm above where the forward run started.
void SaveLongPair(const QString& out, const QString& back, qsizetype turningPoints) {
    std::vector<qint64> heights{100000};
    for (qsizetype i = 1; i <= turningPoints + 1; ++i)
        heights.push_back(heights.back() + (i % 7) * 37 - 111);
    auto make = [&](bool forward) {
        CellTable cells(kFieldBookColumns);
        for (const QString& c : {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s}) cells.AppendCell(c);
        const qsizetype last = static_cast<qsizetype>(heights.size()) - 1;
        auto nameOf = [&](qsizetype i) {
            return i == 0 ? u"BM1"_s : i == last ? u"BM2"_s : u"TP%1"_s.arg(i);
        };
        qint64 ih = 0;
        for (qsizetype step = 0; step <= last; ++step) {
            const qsizetype i = forward ? step : last - step;
            qint64 gh = heights[static_cast<size_t>(i)];
            if (!forward && step == last)
                gh += 1;
            const qint64 bs = 1200 + (i % 5) * 100;
            QStringList row{nameOf(i), Mm(bs), Mm(gh + bs), Mm(ih - gh), Mm(gh)};
            if (step == 0)
                row[3].clear();
            if (step == last) {
                row[1].clear();
                row[2].clear();
            }
            for (const QString& c : row) cells.AppendCell(c);
            ih = gh + bs;
        }
        return cells;
    };
    QVERIFY(SaveCells(out, make(true)));
    QVERIFY(SaveCells(back, make(false)));
}

// A to B over TP1, +0.200 m; back from B (its height taken as 50 m) over TP1, −0.199 m.
const QStringList kOut{u"A|1.500|11.500||10.000"_s, u"TP1|1.200|12.200|0.500|11.000"_s,
                       u"0|||1.000|11.200"_s, u"B|||2.000|10.200"_s};
const QStringList kBack{u"B|2.001|52.001||50.000"_s, u"TP1|0.498|51.299|1.200|50.801"_s,
                        u"A|||1.498|49.801"_s};

}  // namespace

class TestCompareCommand : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void compares_data();
    void compares();
    void unreadableFiles();
    void badUsage_data();
    void badUsage();
    void longPair();

  private:
    QString out_, back_;
    QTemporaryDir dir_;
};

void TestCompareCommand::initTestCase() {
    QVERIFY(dir_.isValid());
    out_ = dir_.filePath(u"out.ldb"_s);
    back_ = dir_.filePath(u"back.ldb"_s);
    QVERIFY(SaveBook(out_, kOut));
    QVERIFY(SaveBook(back_, kBack));
}

void TestCompareCommand::compares_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");
    const QStringList common{u"^\\s+往復差（和）\\s+1 mm$"_s,
                             u"^\\s+TP1\\s+11\\.000\\s+11\\.001\\s+-1$"_s,
                             u"^\\s+B\\s+10\\.200\\s+10\\.200\\s+0$"_s};
    // 1 mm against 2.5·√0.04 = 0.5 mm, 5·√0.04 = 1.0 mm.
    QTest::newRow("class 1") << QStringList{u"--length-km"_s, u"0.04"_s, u"--class"_s, u"1"_s} << 1
                             << common + QStringList{u"^往復差: 不合格$"_s};
    QTest::newRow("class 2") << QStringList{u"--length-km=0.04"_s, u"--class=2"_s} << 0
                             << common + QStringList{u"^往復差: 合格$"_s,
                                                     u"^\\s+許容 c√S\\s+1\\.0 mm（c = 5 mm.*$"_s};
    QTest::newRow("typed c") << QStringList{u"--length-km"_s, u"1"_s, u"--allowance-mm"_s, u"0.9"_s}
                             << 1 << common;
}

void TestCompareCommand::compares() {
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    const ProcessRun run = RunKovanta(QStringList{u"compare"_s, out_, back_} + options);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.contains(u"    往路: "_s + out_ + u'\n'));
    for (const QString& line : lines) {
        QVERIFY2(
            QRegularExpression(line, QRegularExpression::MultilineOption).match(run.out).hasMatch(),
            qPrintable(line + u"\n---\n"_s + run.out));
    }
}

void TestCompareCommand::unreadableFiles() {
    const QString missing = dir_.filePath(u"missing.ldb"_s);
    const LdbOpenResult expected = OpenLevelDatabase(missing);
    for (const QStringList& files : {QStringList{out_, missing}, QStringList{missing, back_}}) {
        const ProcessRun run =
            RunKovanta(QStringList{u"compare"_s} + files +
                       QStringList{u"--length-km"_s, u"1"_s, u"--class"_s, u"3"_s});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, expected.message + u'\n');
        QVERIFY(run.out.isEmpty());
    }
}

void TestCompareCommand::badUsage_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("reason");
    QTest::newRow("one file") << QStringList{u"a.ldb"_s} << u"二つのファイルを指定してください"_s;
    QTest::newRow("no length") << QStringList{u"a.ldb"_s, u"b.ldb"_s, u"--class"_s, u"1"_s}
                               << u"--length-km で片道の路線長を指定してください"_s;
    QTest::newRow("negative length")
        << QStringList{u"a.ldb"_s, u"b.ldb"_s, u"--length-km"_s, u"-2"_s, u"--class"_s, u"1"_s}
        << u"--length-km には0以上の値を指定してください: -2"_s;
    QTest::newRow("length no number")
        << QStringList{u"a.ldb"_s, u"b.ldb"_s, u"--length-km"_s, u"2km"_s, u"--class"_s, u"1"_s}
        << u"--length-km の値が数値ではありません: 2km"_s;
    QTest::newRow("class 5") << QStringList{u"a.ldb"_s, u"b.ldb"_s,   u"--length-km"_s,
                                            u"2"_s,     u"--class"_s, u"5"_s}
                             << u"--class は 1, 2, 3, 4 のどれかにしてください: 5"_s;
    QTest::newRow("class and c") << QStringList{u"a.ldb"_s,          u"b.ldb"_s,
                                                u"--length-km"_s,    u"2"_s,
                                                u"--class"_s,        u"1"_s,
                                                u"--allowance-mm"_s, u"3"_s}
                                 << u"どちらか一つを指定してください"_s;
    QTest::newRow("neither class nor c")
        << QStringList{u"a.ldb"_s, u"b.ldb"_s, u"--length-km"_s, u"2"_s}
        << u"どちらか一つを指定してください"_s;
    QTest::newRow("negative c") << QStringList{u"a.ldb"_s, u"b.ldb"_s,          u"--length-km"_s,
                                               u"2"_s,     u"--allowance-mm"_s, u"-1"_s}
                                << u"--allowance-mm には0以上の値を指定してください: -1"_s;
    QTest::newRow("unknown option")
        << QStringList{u"a.ldb"_s, u"b.ldb"_s, u"--order"_s, u"1"_s} << u"order"_s;
}

void TestCompareCommand::badUsage() {
    QFETCH(QStringList, options);
    QFETCH(QString, reason);
    const ProcessRun run = RunKovanta(QStringList{u"compare"_s} + options);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    QVERIFY2(run.err.contains(u"使い方: kovanta compare"_s), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestCompareCommand::longPair() {
    const QString out = dir_.filePath(u"long-out.ldb"_s);
    const QString back = dir_.filePath(u"long-back.ldb"_s);
    SaveLongPair(out, back, 199998);
    if (QTest::currentTestFailed())
        return;
    const ProcessRun run = RunKovanta(
        {u"compare"_s, out, back, u"--length-km"_s, u"4"_s, u"--allowance-mm"_s, u"0.5"_s});
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QCOMPARE(run.exitCode, 0);  // 1 mm against 0.5·√4
    QVERIFY(run.out.startsWith(u"往復差: 合格\n"_s));
    QVERIFY(run.out.contains(u"往復差（和）"_s));
    // Every turning point of the line, the first one off by the return run's last millimetre.
    qsizetype turningPoints = 0;
    for (QStringView line : QStringView(run.out).split(u'\n'))
        turningPoints += line.startsWith(u"    TP") ? 1 : 0;
    QCOMPARE(turningPoints, 199998);
    QVERIFY(QRegularExpression(u"\\n    BM1 +[0-9.]+ +[0-9.]+ +-1\\n"_s).match(run.out).hasMatch());
    QVERIFY(
        QRegularExpression(u"\\n    TP199998 +[0-9.]+ +[0-9.]+ +0\\n"_s).match(run.out).hasMatch());
}

QTEST_GUILESS_MAIN(TestCompareCommand)
#include "tst_comparecommand.moc"
