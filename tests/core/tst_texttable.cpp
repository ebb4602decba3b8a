// The one layout of the reports' tables: names padded on the right to their column, figures on
// the left so that their points line up, a kanji counted as two columns, a fitted column as wide
// as its widest cell within its bounds, and no blank left at a line's end.
#include <QTest>

#include "core/texttable.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

class TestTextTable : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void linesUpNamesAndFigures();
    void fixedColumnsAndTail();
};

void TestTextTable::linesUpNamesAndFigures() {
    // Names fitted to at least 4 columns and at most 8; figures as wide as the widest.
    TextTable table({{TextTable::Align::Left, 4, 8, 0},
                     {TextTable::Align::Right, 0, -1, 2},
                     {TextTable::Align::Left, 0, -1, 2}});
    table.Add({u"点名"_s, u"GH"_s, u"注"_s});
    table.Add({u"BM1"_s, u"100.000"_s, QString()});
    table.Add({u"仮設点"_s, u"-0.5"_s, u"固定"_s});
    table.Add({u"ずっと長い点の名前"_s, u"1"_s, u"x"_s});  // 18 columns: beyond the most
    QString out;
    table.AppendTo(out);
    QCOMPARE(out,
             u"    点名           GH  注\n"
             u"    BM1       100.000\n"
             u"    仮設点       -0.5  固定\n"
             u"    ずっと長い点の名前        1  x\n"_s);
}

void TestTextTable::fixedColumnsAndTail() {
    // A label of 23 columns and a blank at least, figures ending in column 4 + 24 + 14: Σ and
    // kanji are two columns each; a longer label pushes its figure on.
    const TextTable lines({TextTable::Fixed(TextTable::Align::Left, 23),
                           TextTable::Fixed(TextTable::Align::Right, 14, 1)});
    QString out;
    lines.AppendRow(out, {u"ΣBS"_s, u"3.400"_s});
    lines.AppendRow(out, {u"閉合差"_s, u"-10"_s}, u" mm");
    lines.AppendRow(out, {u"abcdefghijklmnopqrstuvwxyz"_s, u"1.0"_s});
    const QString blanks(29, u' ');
    QCOMPARE(out, u"    ΣBS"_s + blanks + u"3.400\n    閉合差"_s + blanks +
                      u"-10 mm\n    abcdefghijklmnopqrstuvwxyz"_s + QString(12, u' ') + u"1.0\n"_s);
}

QTEST_GUILESS_MAIN(TestTextTable)
#include "tst_texttable.moc"
