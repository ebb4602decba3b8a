// The lines of the 水準網平均 window as their model holds them: the length typed where the
// source has none (a number, none, or a reason), 除外 ticked, a book's line renewed without
// losing what was typed, lines removed and numbered anew, suspects marked; Qt's model contract
// watched by QAbstractItemModelTester throughout.
#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QTest>

#include "models/networklinemodel.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

namespace {

// D reads with ParseStored, the strict reading. Bad text stops the test through qFatal, so a typo
// in the test data cannot pass as a missing length.
Decimal D(const QString& text) {
    Decimal d;
    if (Decimal::ParseStored(text, &d) != Decimal::ParseStatus::Ok)
        qFatal("not a number: %s", qPrintable(text));
    return d;
}

// A line "A>B 1.234" with S (km) when given; typed: the source records no length.
NetworkLineEntry Entry(const QString& route, const QString& dh, const QString& s, bool typed) {
    // Every entry has 4 set-ups. The source "src " plus the route is what the problem messages
    // quote, as in "路線 1（src A>B）". An empty s leaves lengthKm unset; typed marks the length as
    // one the user enters.
    NetworkLineEntry e;
    e.line.source = u"src "_s + route;
    e.line.start = route.section(u'>', 0, 0);
    e.line.end = route.section(u'>', 1, 1);
    e.line.heightDifference = D(dh);
    e.line.setUps = 4;
    if (!s.isEmpty())
        e.line.lengthKm = D(s);
    e.lengthTyped = typed;
    return e;
}

QModelIndex Cell(const NetworkLineModel& m, int row, int column) {
    return m.index(row, column);
}

}  // namespace

class TestNetworkLineModel : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void typedLength_data();
    void typedLength();
    void onlyALengthTheSourceLacksIsTyped();
    void excludedIsACheckBox();
    void bookLineRenewedKeepsWhatWasSet();
    void removedLinesAreNumberedAnew();
    void suspectsAreMarked();
};

// Lengths are trimmed before they are read, so " 2 " gives 2. "1,5" is refused because a comma is
// no decimal point, and both 0 and -0.4 are refused as not above zero.
void TestNetworkLineModel::typedLength_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("length");   // as the network takes it; empty for none
    QTest::addColumn<QString>("problem");  // a part of the reason; empty for none
    QTest::newRow("figure") << u"1.25"_s << u"1.25"_s << QString();
    QTest::newRow("blanks around") << u" 2 "_s << u"2"_s << QString();
    QTest::newRow("none") << QString() << QString() << QString();
    QTest::newRow("not a number") << u"1,5"_s << QString() << u"「1,5」は数値ではありません"_s;
    QTest::newRow("zero") << u"0"_s << QString() << u"0 より大きく"_s;
    QTest::newRow("negative") << u"-0.4"_s << QString() << u"0 より大きく"_s;
}

void TestNetworkLineModel::typedLength() {
    QFETCH(QString, typed);
    QFETCH(QString, length);
    QFETCH(QString, problem);
    NetworkLineModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.Append({Entry(u"A>B"_s, u"1.000"_s, QString(), true)});
    QSignalSpy edited(&model, &NetworkLineModel::Edited);
    // setData accepts even text that cannot be a length: the text is stored and the problem comes
    // later from Lines.
    QVERIFY(model.setData(Cell(model, 0, NetworkLineModel::LengthColumn), typed, Qt::EditRole));
    // Edited fires once for any non-blank text; a blank entry leaves the line as it was and fires
    // nothing.
    QCOMPARE(edited.size(), typed.trimmed().isEmpty() ? 0 : 1);
    // The cell shows the trimmed text as typed, even when it is refused, so "1,5" stays visible
    // for correcting.
    QCOMPARE(Cell(model, 0, NetworkLineModel::LengthColumn).data().toString(), typed.trimmed());

    std::vector<NetworkLine> lines;
    // Lines still returns the refused line, without a length, and gives the reason separately,
    // prefixed with its 1-based line number and its source.
    const QStringList problems = model.Lines(&lines);
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(lines[0].lengthKm ? lines[0].lengthKm->ToText(0) : QString(), length);
    if (problem.isEmpty()) {
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        // A sound length has no foreground colour and keeps the view's default.
        QVERIFY(!Cell(model, 0, NetworkLineModel::LengthColumn).data(Qt::ForegroundRole).isValid());
    } else {
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems[0].startsWith(u"路線 1（src A>B）"_s), qPrintable(problems[0]));
        QVERIFY2(problems[0].contains(problem), qPrintable(problems[0]));
        // The cell says so in red, with the reason on its tip.
        QCOMPARE(
            Cell(model, 0, NetworkLineModel::LengthColumn).data(Qt::ForegroundRole).value<QColor>(),
            QColor(0xC0, 0, 0));
        QCOMPARE(Cell(model, 0, NetworkLineModel::LengthColumn).data(Qt::ToolTipRole).toString(),
                 problems[0]);
    }
}

void TestNetworkLineModel::onlyALengthTheSourceLacksIsTyped() {
    NetworkLineModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.Append({Entry(u"A>B"_s, u"1.000"_s, u"0.8"_s, false),
                  Entry(u"B>C"_s, u"-0.500"_s, QString(), true)});
    const auto length = [&](int row) { return Cell(model, row, NetworkLineModel::LengthColumn); };
    // Only a line whose source lacks a length (lengthTyped) has an editable length cell. On row 0,
    // setData returns false and 0.8 stays.
    QVERIFY(!(model.flags(length(0)) & Qt::ItemIsEditable));
    QVERIFY(model.flags(length(1)) & Qt::ItemIsEditable);
    QVERIFY(!model.setData(length(0), u"5"_s, Qt::EditRole));
    QCOMPARE(length(0).data().toString(), u"0.8"_s);
    // The route shows as "start → end", and the difference keeps its three decimals ("-0.500"),
    // unlike ToText(0).
    QCOMPARE(Cell(model, 1, NetworkLineModel::RouteColumn).data().toString(), u"B → C"_s);
    QCOMPARE(Cell(model, 1, NetworkLineModel::DifferenceColumn).data().toString(), u"-0.500"_s);
    // Row headers number the lines from 1.
    QCOMPARE(model.headerData(1, Qt::Vertical, Qt::DisplayRole).toInt(), 2);
    // Nothing else is typed.
    for (int column = 0; column < NetworkLineModel::ColumnCount; ++column)
        if (column != NetworkLineModel::LengthColumn)
            QVERIFY(!(model.flags(Cell(model, 1, column)) & Qt::ItemIsEditable));
}

void TestNetworkLineModel::excludedIsACheckBox() {
    NetworkLineModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    NetworkLineEntry unusable = Entry(u"C>D"_s, u"0.100"_s, QString(), true);
    unusable.problem = u"各行の検算に合わない行があります: 行 3"_s;
    model.Append({Entry(u"A>B"_s, u"1.000"_s, u"1"_s, false), unusable});
    const QModelIndex box = Cell(model, 0, NetworkLineModel::ExcludedColumn);
    // The excluded column is a check box that starts unticked; ticking it counts as one edit.
    QVERIFY(model.flags(box) & Qt::ItemIsUserCheckable);
    QCOMPARE(box.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    QSignalSpy edited(&model, &NetworkLineModel::Edited);
    QVERIFY(model.setData(box, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(edited.size(), 1);
    QCOMPARE(box.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);

    // A line its source cannot give is not taken, whatever is ticked: the reason is said.
    const QModelIndex unusableBox = Cell(model, 1, NetworkLineModel::ExcludedColumn);
    // A line with a problem has no check box and refuses to be ticked. Its route cell shows the
    // problem in place of the route.
    QVERIFY(!(model.flags(unusableBox) & Qt::ItemIsUserCheckable));
    QVERIFY(!model.setData(unusableBox, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(Cell(model, 1, NetworkLineModel::RouteColumn).data().toString(), unusable.problem);
    std::vector<NetworkLine> lines;
    QCOMPARE(model.Lines(&lines),
             QStringList{u"路線 2（src C>D）: 各行の検算に合わない行があります: 行 3"_s});
    QVERIFY(lines[0].excluded);
    QVERIFY(!lines[1].excluded);
}

void TestNetworkLineModel::bookLineRenewedKeepsWhatWasSet() {
    NetworkLineModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    NetworkLineEntry book = Entry(u"A>B"_s, u"1.000"_s, QString(), true);
    book.line.source = u"現場A"_s;
    model.Append({book});
    model.setData(Cell(model, 0, NetworkLineModel::LengthColumn), u"1.4"_s, Qt::EditRole);
    model.setData(Cell(model, 0, NetworkLineModel::ExcludedColumn), Qt::Checked,
                  Qt::CheckStateRole);

    // The book got a row: a new end point and Δh; the typed S, the exclusion and the name stay.
    NetworkLine grown;
    grown.source = u"other"_s;
    grown.start = u"A"_s;
    grown.end = u"C"_s;
    grown.heightDifference = D(u"2.345"_s);
    grown.setUps = 3;
    QSignalSpy edited(&model, &NetworkLineModel::Edited);
    // A renewal counts as one edit.
    model.Renew(0, grown, QString());
    QCOMPARE(edited.size(), 1);
    std::vector<NetworkLine> lines;
    QVERIFY(model.Lines(&lines).isEmpty());
    QCOMPARE(lines[0].source, u"現場A"_s);
    QCOMPARE(lines[0].end, u"C"_s);
    QCOMPARE(lines[0].heightDifference.ToText(), u"2.345"_s);
    QCOMPARE(lines[0].setUps, std::optional<qint64>(3));
    QCOMPARE(lines[0].lengthKm->ToText(0), u"1.4"_s);
    QVERIFY(lines[0].excluded);

    // A row that fails its check: the reason until the book is sound again.
    model.Renew(0, std::nullopt, u"各行の検算に合わない行があります"_s);
    // Renewing with no line and a reason turns the row into a problem, reported by Lines; renewing
    // with a line again clears it.
    QCOMPARE(model.Lines(&lines).size(), 1);
    model.Renew(0, grown, QString());
    QVERIFY(model.Lines(&lines).isEmpty());
}

void TestNetworkLineModel::removedLinesAreNumberedAnew() {
    NetworkLineModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.Append({Entry(u"A>B"_s, u"1.000"_s, u"1"_s, false),
                  Entry(u"B>C"_s, u"1.000"_s, u"1"_s, false),
                  Entry(u"C>A"_s, u"-2.000"_s, u"1"_s, false)});
    QSignalSpy edited(&model, &NetworkLineModel::Edited);
    QSignalSpy numbers(&model, &QAbstractItemModel::headerDataChanged);
    // Removing two rows at once fires Edited once and headerDataChanged once, since the surviving
    // C → A moves up and is renumbered from 3 to 1.
    QVERIFY(model.removeRows(0, 2));
    QCOMPARE(edited.size(), 1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).toInt(), 1);
    QCOMPARE(numbers.size(), 1);
    QCOMPARE(Cell(model, 0, NetworkLineModel::RouteColumn).data().toString(), u"C → A"_s);
    // After the removal only row 0 is left, so removing row 1 is refused.
    QVERIFY(!model.removeRows(1, 1));
}

void TestNetworkLineModel::suspectsAreMarked() {
    NetworkLineModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.Append(
        {Entry(u"A>B"_s, u"1.000"_s, u"1"_s, false), Entry(u"B>C"_s, u"1.000"_s, u"1"_s, false)});
    QSignalSpy edited(&model, &NetworkLineModel::Edited);
    // SetMarked takes row indexes. Marked rows show their source in red (0xC0, 0, 0), the same red
    // as a refused length.
    model.SetMarked({1});
    // Marking shows a result: it is no change to what the network is made of.
    QCOMPARE(edited.size(), 0);
    QVERIFY(!Cell(model, 0, NetworkLineModel::SourceColumn).data(Qt::ForegroundRole).isValid());
    QCOMPARE(
        Cell(model, 1, NetworkLineModel::SourceColumn).data(Qt::ForegroundRole).value<QColor>(),
        QColor(0xC0, 0, 0));
    // An empty set clears every mark, leaving the default colour.
    model.SetMarked({});
    QVERIFY(!Cell(model, 1, NetworkLineModel::SourceColumn).data(Qt::ForegroundRole).isValid());
}

QTEST_GUILESS_MAIN(TestNetworkLineModel)
#include "tst_networklinemodel.moc"
