// The adjusted heights from the command line, as a user runs it (the built program as a child
// process with no display): `kovanta check ... --adjust` and `kovanta export ... --closing-gh H`.
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "childprocess.h"
#include "core/fieldbook.h"
#include "formats/ldbfile.h"
#include "spreadsheetreader.h"
#include "testsupport.h"

using namespace kovanta;
using namespace Qt::StringLiterals;
using namespace kovanta::test;

namespace {

bool SaveBook(const QString& path, const QStringList& rows) {
    CellTable cells(kFieldBookColumns);
    for (const QString& c : {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s}) cells.AppendCell(c);
    for (const QString& row : rows) {
        const QStringList parts = row.split(u'|');
        for (int c = 0; c < kFieldBookColumns; ++c) cells.AppendCell(parts.value(c));
    }
    FieldBook book;
    book.TakeRows(std::move(cells));
    return SaveLevelDatabase(path, book).Ok();
}

// Two set-ups, the line 3 mm high at its end (99.500 against 99.497): −1.5 mm rounds to −2.
const QStringList kGood{u"仮|1.500|101.500||100.000"_s, u"TP1|1.100|100.350|2.250|99.250"_s,
                        u"0|||1.200|99.150"_s, u"TP2|0.800|100.000|1.150|99.200"_s,
                        u"1|||0.500|99.500"_s};

bool Matches(const QString& pattern, const QString& text) {
    return QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text).hasMatch();
}

}  // namespace

class TestAdjustCommand : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void checkAdjusts_data();
    void checkAdjusts();
    void adjustNeedsTheKnownHeight();
    void exportAddsColumns();
    void exportAddsNumbersToExcel();
    void exportRefuses_data();
    void exportRefuses();

  private:
    QTemporaryDir dir_;
    QString good_, wrong_;
};

void TestAdjustCommand::initTestCase() {
    QVERIFY(dir_.isValid());
    good_ = dir_.filePath(u"good.ldb"_s);
    wrong_ = dir_.filePath(u"wrong.ldb"_s);
    QVERIFY(SaveBook(good_, kGood));
    QStringList wrong = kGood;
    wrong[2] = u"0|||1.200|99.160"_s;
    QVERIFY(SaveBook(wrong_, wrong));
}

void TestAdjustCommand::checkAdjusts_data() {
    QTest::addColumn<bool>("wrongBook");
    QTest::addColumn<QString>("allowance");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");
    const QStringList table{u"^5\\. 成果表（閉合差の配分: 器械点ごとに等配分）$"_s,
                            u"^\\s+閉合差 E = 3 mm、器械点数 n = 3.*$"_s,
                            u"^\\s+点名\\s+観測GH\\s+補正量\\s+調整GH$"_s,
                            u"^\\s+仮\\s+100\\.000\\s+0\\s+100\\.000$"_s,
                            u"^\\s+TP1\\s+99\\.250\\s+-1\\s+99\\.249$"_s,
                            u"^\\s+0\\s+99\\.150\\s+-2\\s+99\\.148$"_s,
                            u"^\\s+TP2\\s+99\\.200\\s+-2\\s+99\\.198$"_s,
                            u"^\\s+1\\s+99\\.500\\s+-3\\s+99\\.497$"_s};
    QTest::newRow("within") << false << u"10"_s << 0 << table;
    // 3 mm against 2·√0.25 = 1 mm: the table stays, marked, and the command fails.
    QTest::newRow("beyond") << false << u"2"_s << 1
                            << table + QStringList{u"^\\s+許容範囲外: 調整は参考値$"_s};
    QTest::newRow("book with a wrong row")
        << true << u"10"_s << 1
        << QStringList{u"^\\s+各行の検算に合わない行があります。野帳を直してから.*$"_s};
}

void TestAdjustCommand::checkAdjusts() {
    QFETCH(bool, wrongBook);
    QFETCH(QString, allowance);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    const QString path = wrongBook ? wrong_ : good_;
    const ProcessRun run =
        RunKovanta({u"check"_s, path, u"--closing-gh"_s, u"99.497"_s, u"--length-km"_s, u"0.25"_s,
                    u"--allowance-mm"_s, allowance, u"--adjust"_s});
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QCOMPARE(run.exitCode, exitCode);
    // The table comes after the check's own report.
    const qsizetype result = run.out.indexOf(u"\n結果: "_s);
    QVERIFY(result > 0);
    QVERIFY(run.out.indexOf(u"5. 成果表"_s) > result);
    for (const QString& line : lines)
        QVERIFY2(Matches(line, run.out), qPrintable(line + u"\n---\n"_s + run.out));
    if (wrongBook)
        QVERIFY(!run.out.contains(u"調整GH"_s));
}

void TestAdjustCommand::adjustNeedsTheKnownHeight() {
    const ProcessRun run = RunKovanta({u"check"_s, good_, u"--adjust"_s});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(u"--adjust には --closing-gh"_s), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestAdjustCommand::exportAddsColumns() {
    const QString out = dir_.filePath(u"adjusted.csv"_s);
    const ProcessRun run = RunKovanta({u"export"_s, good_, out, u"--closing-gh"_s, u"99.497"_s});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    const QByteArray bytes = test::ReadAll(out);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(bytes.mid(3)),
             u",BS,IH,FS,GH,補正量,調整GH\r\n"
             "仮,1.500,101.500,,100.000,0,100.000\r\n"
             "TP1,1.100,100.350,2.250,99.250,-1,99.249\r\n"
             "0,,,1.200,99.150,-2,99.148\r\n"
             "TP2,0.800,100.000,1.150,99.200,-2,99.198\r\n"
             "1,,,0.500,99.500,-3,99.497\r\n"_s);
}

void TestAdjustCommand::exportAddsNumbersToExcel() {
    bool pythonFound = false;
    const QString python = test::PythonWithOpenpyxl(&pythonFound);
    if (python.isEmpty())
        QFAIL(pythonFound ? test::kOpenpyxlMissing : test::kPythonMissing);
    const QString out = dir_.filePath(u"adjusted.xlsx"_s);
    const ProcessRun run = RunKovanta({u"export"_s, good_, out, u"--closing-gh"_s, u"99.497"_s});
    QCOMPARE(run.exitCode, 0);
    QString error;
    const QJsonObject json = test::ReadBack(python, test::ReadAs::Xlsx, out, &error);
    QVERIFY2(!json.isEmpty(), qPrintable(error));
    const QJsonArray rows = json[u"rows"_s].toArray();
    QCOMPARE(rows.size(), 6);
    const QJsonArray header = rows[0].toArray();
    QCOMPARE(header[5].toObject()[u"v"_s].toString(), u"補正量"_s);
    QCOMPARE(header[6].toObject()[u"v"_s].toString(), u"調整GH"_s);
    const QJsonArray last = rows[5].toArray();
    QCOMPARE(last[5].toObject()[u"v"_s].toDouble(), -3.0);
    QCOMPARE(last[6].toObject()[u"v"_s].toDouble(), 99.497);
    QVERIFY(last[6].toObject()[u"t"_s].toString() != u"str"_s);
}

void TestAdjustCommand::exportRefuses_data() {
    QTest::addColumn<bool>("wrongBook");
    QTest::addColumn<QString>("known");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("wrong row") << true << u"99.497"_s << 1 << u"野帳を直してから"_s;
    QTest::newRow("known no number") << false << u"99,5"_s << 2 << u"--closing-gh"_s;
}

void TestAdjustCommand::exportRefuses() {
    QFETCH(bool, wrongBook);
    QFETCH(QString, known);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    const QString out = dir_.filePath(u"refused.csv"_s);
    const ProcessRun run =
        RunKovanta({u"export"_s, wrongBook ? wrong_ : good_, out, u"--closing-gh"_s, known});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestAdjustCommand)
#include "tst_adjustcommand.moc"
