// A system without the converter for the Japanese code page (no glibc gconv modules): nothing
// stops the program; the conversions say they failed, and OPEN and SAVE tell the user why.
#include <dlfcn.h>
#include <iconv.h>
#include <strings.h>

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>

#include "formats/cp932.h"
#include "formats/ldbfile.h"
#include "jobsteps.h"
#include "screens/benchmarkscreen.h"
#include "screens/fieldbookscreen.h"
#include "screens/finishscreen.h"
#include "screens/mainscreen.h"
#include "testsupport.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

std::atomic<bool> converterMissing{false};

}  // namespace

// Stands in for the C library's: while converterMissing, the code page has no converter.
extern "C" iconv_t iconv_open(const char* to, const char* from) {
    if (converterMissing && (strcasecmp(to, "CP932") == 0 || strcasecmp(from, "CP932") == 0)) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    using Open = iconv_t (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "iconv_open"));
    return real(to, from);
}

namespace {

// The converter is missing for the life of this object.
struct MissingConverter {
    MissingConverter() { converterMissing = true; }
    ~MissingConverter() { converterMissing = false; }
};

}  // namespace

class BrokenConverterTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void conversionsSayTheyFailed();
    void openAndSaveTellWhy();
};

void BrokenConverterTest::conversionsSayTheyFailed() {
    QVERIFY(Cp932ConverterProblem().isEmpty());
    MissingConverter missing;
    const QString problem = Cp932ConverterProblem();
    QVERIFY2(problem.contains(u"CP932"_s) && problem.contains(u"gconv"_s), qPrintable(problem));

    const Cp932Encoded encoded = EncodeCp932(u"測点"_s);
    QVERIFY(!encoded.ok);
    QVERIFY(encoded.converterFailed);
    // Plain ASCII needs no converter.
    QVERIFY(EncodeCp932(u"BS 1.500"_s).ok);

    const Cp932Decoded decoded = DecodeCp932(QByteArray("BM\x91\xaa\x93_"));
    QVERIFY(decoded.converterFailed);
    QVERIFY(decoded.text.startsWith(u"BM"_s));
    QVERIFY(decoded.text.contains(QChar(0xFFFD)));
    QVERIFY(decoded.invalidSequences > 0);
}

void BrokenConverterTest::openAndSaveTellWhy() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Session s;
    Program& p = s.program;

    // SAVE of a running job.
    StartJob(p, u"現場A"_s);
    Flush();
    Form* bench = p.Loaded(ScreenId::Benchmark);
    QVERIFY(bench);
    Enter(bench, BenchmarkScreen::kNameBox, u"BM1"_s);
    Enter(bench, BenchmarkScreen::kGhBox, u"100"_s);
    Enter(bench, BenchmarkScreen::kBsBox, u"1.5"_s);
    Click(bench, BenchmarkScreen::kNextStationButton);
    Flush();
    auto* book = p.Loaded<FieldBookScreen>();
    QVERIFY(book);
    Click(book, FieldBookScreen::kFinishButton);
    Flush();
    auto* finish = p.Loaded<FinishScreen>();
    QVERIFY(finish);
    const QString path = dir.filePath(u"job.ldb"_s);
    {
        MissingConverter missing;
        s.dialogs.AnswerFile(path);
        Click(finish, FinishScreen::kSaveButton);
        Flush();
    }
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(u"CP932"_s), qPrintable(s.dialogs.messages[0]));
    QVERIFY(!QFileInfo::exists(path));

    // The same SAVE once the converter is back; then OPEN without it.
    s.dialogs.AnswerFile(path);
    Click(finish, FinishScreen::kSaveButton);
    Flush();
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY(QFileInfo::exists(path));
    Click(finish, FinishScreen::kEndButton);
    Flush();
    Click(p.Loaded(ScreenId::ExitQuestion), "SSCommand1");
    Flush();
    Form* main = p.Loaded(ScreenId::Main);
    QVERIFY(main);
    {
        MissingConverter missing;
        s.dialogs.AnswerFile(path);
        Click(main, MainScreen::kOpenButton);
        Flush();
    }
    QCOMPARE(s.dialogs.messages.size(), 2);
    QVERIFY2(s.dialogs.messages[1].contains(u"CP932"_s), qPrintable(s.dialogs.messages[1]));
    QVERIFY(!p.IsLoaded(ScreenId::Viewer));
    QVERIFY(p.IsLoaded(ScreenId::Main));
    QCOMPARE(p.ViewerJobName, QString());
}

QTEST_MAIN(BrokenConverterTest)
#include "tst_brokenconverter.moc"
