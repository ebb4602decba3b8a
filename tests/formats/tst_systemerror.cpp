// The system's errors in the program's one language: the table of the errors a user meets, and
// the reason a file that cannot be read gives, in Japanese whatever the C library says.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

#include "core/systemerror.h"
#include "files.h"
#include "formats/gsiimport.h"
#include "permissions.h"

using namespace kovanta;
using kovanta::test::WriteAll;
using namespace Qt::StringLiterals;

class TestSystemError : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void errorsInJapanese_data();
    void errorsInJapanese();
    void readErrorsOfPaths();
};

void TestSystemError::errorsInJapanese_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("permission") << EACCES << u"権限がありません"_s;
    QTest::newRow("operation not permitted") << EPERM << u"権限がありません"_s;
    QTest::newRow("no space") << ENOSPC << u"ディスクの空き容量が足りません"_s;
    QTest::newRow("quota") << EDQUOT << u"ディスクの空き容量が足りません"_s;
    QTest::newRow("not found") << ENOENT << u"ファイルまたはフォルダが見つかりません"_s;
    QTest::newRow("read-only file system") << EROFS << u"読み取り専用のファイルシステムです"_s;
    QTest::newRow("file too large") << EFBIG << u"ファイルが大きすぎます"_s;
    QTest::newRow("is a directory") << EISDIR << u"フォルダです"_s;
    QTest::newRow("closed pipe") << EPIPE << u"出力先のパイプが閉じられています"_s;
    QTest::newRow("device error") << EIO << u"装置の読み書きでエラーが起きました"_s;
    // Any other by its number, so that it can still be looked up.
    QTest::newRow("other") << ENOTSUP << u"システムのエラー（番号 %1）"_s.arg(ENOTSUP);
}

void TestSystemError::errorsInJapanese() {
    QFETCH(int, error);
    QFETCH(QString, text);
    QCOMPARE(SystemErrorText(error), text);
}

void TestSystemError::readErrorsOfPaths() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(ReadErrorOf(dir.filePath(u"none"_s)), ENOENT);
    QCOMPARE(ReadErrorOf(dir.path()), 0);
    // A file that may not be read: the reader says why in Japanese, not in the C library's
    // English.
    const QString gsi = dir.filePath(u"day.gsi"_s);
    QVERIFY(WriteAll(gsi, "410001+000000BF \r\n"));
    QVERIFY(QFile::setPermissions(gsi, QFileDevice::WriteOwner));
    const test::AsUnprivileged unprivileged;
    if (!unprivileged.Binding())
        QSKIP("file modes do not bind this process");
    QCOMPARE(ReadErrorOf(gsi), EACCES);
    const QString message = ReadGsiFile(gsi).problem.Message();
    QVERIFY2(message.contains(u"を読めません: 権限がありません"_s), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestSystemError)
#include "tst_systemerror.moc"
