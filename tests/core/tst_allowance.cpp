// The one judgement of an allowance c·√S mm that the closure on a known height, the forward and
// return runs and the network's loops all use: on the limit, just inside and just outside it,
// and the allowance as the reports show it beside the value. The allowances are those of the
// public survey rules' levelling classes (国土交通省 作業規程の準則: 往復差 2.5 mm√S for class 1,
// 5 mm√S for class 2; closure 10 mm√S for class 3); √2.4 = 1.549193…, √0.99 = 0.994987… worked
// with a calculator.
#include <QTest>

#include "core/allowance.h"
#include "core/checks.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(kovanta::CheckVerdict)

namespace {

Decimal D(const QString& text) {
    Decimal d;
    if (Decimal::Parse(text, &d) != Decimal::ParseStatus::Ok)
        qFatal("not a number: %s", qPrintable(text));
    return d;
}

}  // namespace

class TestAllowance : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void judgesAndShows_data();
    void judgesAndShows();
    void valueBeyondArithmeticIsNotJudged();
};

void TestAllowance::judgesAndShows_data() {
    QTest::addColumn<QString>("value");  // mm
    QTest::addColumn<QString>("c");      // mm
    QTest::addColumn<QString>("km");
    QTest::addColumn<CheckVerdict>("verdict");
    QTest::addColumn<QString>("shown");  // mm
    using V = CheckVerdict;

    // 10·√1 = 10 mm: on the limit holds.
    QTest::newRow("on the limit") << u"10"_s << u"10"_s << u"1"_s << V::Holds << u"10.0"_s;
    QTest::newRow("on the limit, minus") << u"-10"_s << u"10"_s << u"1"_s << V::Holds << u"10.0"_s;
    QTest::newRow("a tenth inside") << u"9.9"_s << u"10"_s << u"1"_s << V::Holds << u"10.0"_s;
    QTest::newRow("a tenth outside") << u"10.1"_s << u"10"_s << u"1"_s << V::Fails << u"10.0"_s;
    // 5·√0.04 = 1 mm exactly, though 5 × √0.04 in binary floating point is not sure to be.
    QTest::newRow("on the limit of class 2")
        << u"1"_s << u"5"_s << u"0.04"_s << V::Holds << u"1.0"_s;
    QTest::newRow("outside class 1") << u"1"_s << u"2.5"_s << u"0.04"_s << V::Fails << u"0.5"_s;
    // 10·√2.4 = 15.4919…: a tenth would show 15.5 beside a closure of 15.5 that fails.
    QTest::newRow("just outside, shown to hundredths")
        << u"15.5"_s << u"10"_s << u"2.4"_s << V::Fails << u"15.49"_s;
    QTest::newRow("just inside, a tenth is enough")
        << u"15.4"_s << u"10"_s << u"2.4"_s << V::Holds << u"15.5"_s;
    // A value of thousandths shows its allowance to thousandths, and further where 15.492
    // would say it holds.
    QTest::newRow("just outside, thousandths")
        << u"15.492"_s << u"10"_s << u"2.4"_s << V::Fails << u"15.4919"_s;
    QTest::newRow("just inside, thousandths")
        << u"15.491"_s << u"10"_s << u"2.4"_s << V::Holds << u"15.492"_s;
    // 10·√0.99 = 9.94987…
    QTest::newRow("hundredths outside")
        << u"9.95"_s << u"10"_s << u"0.99"_s << V::Fails << u"9.9499"_s;
    // 2.5·√0.01 = 0.25 exactly: a half rounds away from zero, as every figure shown.
    QTest::newRow("half rounds up") << u"0.2"_s << u"2.5"_s << u"0.01"_s << V::Holds << u"0.3"_s;
    QTest::newRow("beyond the rounded half")
        << u"0.3"_s << u"2.5"_s << u"0.01"_s << V::Fails << u"0.25"_s;
    // No length: only a closure of nothing holds.
    QTest::newRow("no length, nothing") << u"0"_s << u"10"_s << u"0"_s << V::Holds << u"0.0"_s;
    QTest::newRow("no length, a tenth") << u"0.1"_s << u"10"_s << u"0"_s << V::Fails << u"0.0"_s;
}

void TestAllowance::judgesAndShows() {
    QFETCH(QString, value);
    QFETCH(QString, c);
    QFETCH(QString, km);
    QFETCH(CheckVerdict, verdict);
    QFETCH(QString, shown);
    double allowed = -1;
    QCOMPARE(JudgeRootAllowance(D(value), D(c), D(km), &allowed), verdict);
    QCOMPARE(AllowanceShown(D(value), allowed, verdict), shown);
}

void TestAllowance::valueBeyondArithmeticIsNotJudged() {
    double allowed = -1;
    QCOMPARE(JudgeRootAllowance(Decimal::Overflow(), D(u"10"_s), D(u"1"_s), &allowed),
             CheckVerdict::CannotCheck);
    QCOMPARE(allowed, 10.0);
    // Squares beyond exact arithmetic are compared in floating point: 10¹⁵ mm is far outside.
    QCOMPARE(JudgeRootAllowance(D(u"1000000000000000.000001"_s), D(u"10"_s), D(u"1"_s), &allowed),
             CheckVerdict::Fails);
}

QTEST_GUILESS_MAIN(TestAllowance)
#include "tst_allowance.moc"
