// `kovanta check` as a user runs it: the built program as a child process with no display at
// all, on level database files written by the program's own saving.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "childprocess.h"
#include "core/fieldbook.h"
#include "formats/ldbfile.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

// Saves a header and rows "name|BS|IH|FS|GH" as a level database file.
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

const QStringList kGood{u"仮|1.500|101.500||100.000"_s, u"TP1|1.100|100.350|2.250|99.250"_s,
                        u"0|||1.200|99.150"_s, u"TP2|0.800|100.000|1.150|99.200"_s,
                        u"1|||0.500|99.500"_s};

}  // namespace

class TestCheckCommand : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void checksFiles_data();
    void checksFiles();
    void unreadableFiles_data();
    void unreadableFiles();
    void badUsage_data();
    void badUsage();

  private:
    QTemporaryDir dir_;
};

void TestCheckCommand::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(QFile::exists(QStringLiteral(KOVANTA_BINARY)));
}

void TestCheckCommand::checksFiles_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");  // patterns of whole lines the report must hold

    const QStringList sums{u"^\\s+ΣBS\\s+3\\.400$"_s, u"^\\s+ΣFS\\s+3\\.900$"_s,
                           u"^\\s+ΣBS−ΣFS\\s+-0\\.500$"_s,
                           u"^\\s+GH\\(last\\)−GH\\(first\\)\\s+-0\\.500$"_s};
    QTest::newRow("good") << kGood << QStringList{} << 0
                          << sums + QStringList{u"^結果: すべての検算に合格しました$"_s};

    QStringList wrong = kGood;
    wrong[2] = u"0|||1.200|99.160"_s;
    QTest::newRow("wrong GH") << wrong << QStringList{} << 1
                              << sums +
                                     QStringList{u"^\\s+行 3  0  GH 記録 99\\.160 計算 99\\.150$"_s,
                                                 u"^結果: 不合格の検算があります$"_s};

    const QStringList closure{u"--closing-gh"_s, u"99.510"_s, u"--length-km"_s, u"0.4"_s,
                              u"--allowance-mm"_s};
    QTest::newRow("closure within")
        << kGood << closure + QStringList{u"20"_s} << 0
        << QStringList{u"^4\\. 既知点への閉合: 合格$"_s, u"^\\s+閉合差\\s+-10 mm$"_s};
    QTest::newRow("closure beyond")
        << kGood << closure + QStringList{u"10"_s} << 1
        << QStringList{u"^4\\. 既知点への閉合: 不合格$"_s, u"^\\s+許容 k√S\\s+6\\.3 mm.*$"_s};
    QTest::newRow("option=value form")
        << kGood << QStringList{u"--closing-gh=99.500"_s, u"--length-km=1"_s, u"--allowance-mm=5"_s}
        << 0 << QStringList{u"^4\\. 既知点への閉合: 合格$"_s};
    QTest::newRow("closure typed in full-width digits")
        << kGood << QStringList{u"--closing-gh"_s, u"９９．５１０"_s,   u"--length-km"_s,
                                u"０．４"_s,       u"--allowance-mm"_s, u"２０"_s}
        << 0 << QStringList{u"^4\\. 既知点への閉合: 合格$"_s, u"^\\s+閉合差\\s+-10 mm$"_s};
    QTest::newRow("header only") << QStringList{} << QStringList{} << 0
                                 << QStringList{u"^記録行数: 0.*$"_s};
}

void TestCheckCommand::checksFiles() {
    QFETCH(QStringList, rows);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);

    const QString path = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".ldb"_s);
    QVERIFY(SaveBook(path, rows));
    const ProcessRun run = RunKovanta(QStringList{u"check"_s, path} + options);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.out.startsWith(u"検算: "_s + path + u'\n'), qPrintable(run.out));
    for (const QString& line : lines) {
        QVERIFY2(
            QRegularExpression(line, QRegularExpression::MultilineOption).match(run.out).hasMatch(),
            qPrintable(line + u"\n---\n"_s + run.out));
    }
}

void TestCheckCommand::unreadableFiles_data() {
    QTest::addColumn<QByteArray>("bytes");  // written to the file; none: no file at all
    QTest::addColumn<bool>("reportToo");    // a file cut short is checked as far as it goes
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\x00junk", 9) << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("cut short") << QByteArray("\r\nBS\r\nIH\r\nFS\r\nGH\r\nBM\r\n1.500\r\n") << true;
}

void TestCheckCommand::unreadableFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, reportToo);
    const QString path = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".ldb"_s);
    if (!bytes.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const LdbOpenResult expected = OpenLevelDatabase(path);
    QVERIFY(!expected.message.isEmpty());

    const ProcessRun run = RunKovanta({u"check"_s, path});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, expected.message + u'\n');
    QCOMPARE(run.out.startsWith(u"検算: "_s), reportToo);
}

void TestCheckCommand::badUsage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no file") << QStringList{u"check"_s} << u"ファイルを指定してください"_s;
    QTest::newRow("two files") << QStringList{u"check"_s, u"a.ldb"_s, u"b.ldb"_s}
                               << u"ファイルは一つだけ指定してください"_s;
    QTest::newRow("unknown option")
        << QStringList{u"check"_s, u"a.ldb"_s, u"--tolerance"_s} << u"tolerance"_s;
    QTest::newRow("option without value")
        << QStringList{u"check"_s, u"a.ldb"_s, u"--length-km"_s} << u"length-km"_s;
    QTest::newRow("part of the closure")
        << QStringList{u"check"_s, u"a.ldb"_s, u"--closing-gh"_s, u"1"_s}
        << u"--closing-gh, --length-km, --allowance-mm の三つが必要です"_s;
    // A mistyped closure value is a usage error naming the option, never a failed check.
    const auto closure = [](const QString& gh, const QString& km, const QString& mm) {
        return QStringList{u"check"_s,       u"a.ldb"_s, u"--closing-gh"_s,   gh,
                           u"--length-km"_s, km,         u"--allowance-mm"_s, mm};
    };
    QTest::newRow("GH no number") << closure(u"abc"_s, u"1"_s, u"5"_s)
                                  << u"--closing-gh の値「abc」は数値ではありません"_s;
    QTest::newRow("length with its unit")
        << closure(u"1"_s, u"2km"_s, u"5"_s) << u"--length-km の値「2km」は数値ではありません"_s;
    QTest::newRow("length nan") << closure(u"1"_s, u"nan"_s, u"5"_s) << u"--length-km"_s;
    QTest::newRow("length negative")
        << closure(u"1"_s, u"-2"_s, u"5"_s) << u"--length-km の値「-2」は 0 より大きい"_s;
    QTest::newRow("length zero") << closure(u"1"_s, u"0"_s, u"5"_s)
                                 << u"--length-km の値「0」は 0 より大きい"_s;
    QTest::newRow("allowance negative")
        << closure(u"1"_s, u"1"_s, u"-5"_s) << u"--allowance-mm の値「-5」は 0 より大きい"_s;
    QTest::newRow("value empty") << closure(u""_s, u"1"_s, u"5"_s) << u"--closing-gh"_s;
    QTest::newRow("option repeated")
        << closure(u"1"_s, u"1"_s, u"5"_s) + QStringList{u"--length-km"_s, u"2"_s}
        << u"--length-km が 2 回指定されています"_s;
}

void TestCheckCommand::badUsage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    const ProcessRun run = RunKovanta(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    QVERIFY2(run.err.contains(u"使い方: kovanta check"_s), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestCheckCommand)
#include "tst_checkcommand.moc"
