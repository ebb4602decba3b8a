#include <QStringList>
#include <QTest>
#include <functional>

#include "core/celltable.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

using Edit = std::function<void(CellTable&)>;
Q_DECLARE_METATYPE(Edit)

namespace {

// Three columns with empty cells at the start, the middle and the end of rows.
CellTable StartTable() {
    CellTable table(3);
    for (QStringView cell : {u"1", u"a", u"", u"2", u"", u"bb", u"3", u"ccc", u"dd"})
        table.AppendCell(cell);
    return table;
}

// Every complete row, cells joined by '|'.
QStringList RowsOf(const CellTable& table) {
    QStringList rows;
    for (qsizetype row = 0; row < table.Rows(); ++row) {
        QStringList cells;
        for (int col = 0; col < table.Columns(); ++col) cells << table.Cell(row, col).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

}  // namespace

class TestCellTable : public QObject {
    Q_OBJECT
  private slots:
    void editsKeepEveryOtherCell_data();
    void editsKeepEveryOtherCell();
};

void TestCellTable::editsKeepEveryOtherCell_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("nothing") << Edit([](CellTable&) {})
                             << QStringList{u"1|a|"_s, u"2||bb"_s, u"3|ccc|dd"_s};

    QTest::newRow("last row, longer") << Edit([](CellTable& t) { t.SetCell(2, 1, u"cccccc"); })
                                      << QStringList{u"1|a|"_s, u"2||bb"_s, u"3|cccccc|dd"_s};
    QTest::newRow("last row, emptied") << Edit([](CellTable& t) { t.SetCell(2, 1, u""); })
                                       << QStringList{u"1|a|"_s, u"2||bb"_s, u"3||dd"_s};
    QTest::newRow("last row, empty cell filled") << Edit([](CellTable& t) {
        t.AppendRow(u"4");
        t.SetCell(3, 2, u"GH");
        t.SetCell(3, 1, u"FS");
    }) << QStringList{u"1|a|"_s, u"2||bb"_s, u"3|ccc|dd"_s, u"4|FS|GH"_s};
    QTest::newRow("middle row, longer") << Edit([](CellTable& t) { t.SetCell(1, 1, u"xyz"); })
                                        << QStringList{u"1|a|"_s, u"2|xyz|bb"_s, u"3|ccc|dd"_s};
    QTest::newRow("middle row, shorter") << Edit([](CellTable& t) { t.SetCell(1, 2, u"b"); })
                                         << QStringList{u"1|a|"_s, u"2||b"_s, u"3|ccc|dd"_s};
    QTest::newRow("first cell emptied") << Edit([](CellTable& t) { t.SetCell(0, 0, u""); })
                                        << QStringList{u"|a|"_s, u"2||bb"_s, u"3|ccc|dd"_s};
    QTest::newRow("set from a cell of its own") << Edit([](CellTable& t) {
        t.SetCell(0, 2, t.Cell(2, 1));
        t.SetCell(2, 1, t.Cell(2, 2));
    }) << QStringList{u"1|a|ccc"_s, u"2||bb"_s, u"3|dd|dd"_s};
    QTest::newRow("set outside the table") << Edit([](CellTable& t) {
        t.SetCell(3, 0, u"x");
        t.SetCell(-1, 0, u"x");
        t.SetCell(0, 3, u"x");
        t.SetCell(0, -1, u"x");
    }) << QStringList{u"1|a|"_s, u"2||bb"_s, u"3|ccc|dd"_s};

    QTest::newRow("last row removed")
        << Edit([](CellTable& t) { t.RemoveRow(2); }) << QStringList{u"1|a|"_s, u"2||bb"_s};
    QTest::newRow("middle row removed")
        << Edit([](CellTable& t) { t.RemoveRow(1); }) << QStringList{u"1|a|"_s, u"3|ccc|dd"_s};
    QTest::newRow("first row removed")
        << Edit([](CellTable& t) { t.RemoveRow(0); }) << QStringList{u"2||bb"_s, u"3|ccc|dd"_s};
    QTest::newRow("every row removed, then one appended") << Edit([](CellTable& t) {
        while (t.Rows() > 0) t.RemoveRow(t.Rows() - 1);
        t.AppendRow(u"new");
    }) << QStringList{u"new||"_s};
    QTest::newRow("removed outside the table") << Edit([](CellTable& t) {
        t.RemoveRow(3);
        t.RemoveRow(-1);
    }) << QStringList{u"1|a|"_s, u"2||bb"_s, u"3|ccc|dd"_s};
    QTest::newRow("middle row removed, then a row appended and set") << Edit([](CellTable& t) {
        t.RemoveRow(1);
        t.AppendRow(u"4");
        t.SetCell(2, 1, u"1.234");
        t.SetCell(1, 0, u"3a");
    }) << QStringList{u"1|a|"_s, u"3a|ccc|dd"_s, u"4|1.234|"_s};
    QTest::newRow("last row removed, then cells appended") << Edit([](CellTable& t) {
        t.RemoveRow(2);
        for (QStringView cell : {u"", u"", u"z"}) t.AppendCell(cell);
    }) << QStringList{u"1|a|"_s, u"2||bb"_s, u"||z"_s};

    QTest::newRow("a row partly appended is not a row") << Edit([](CellTable& t) {
        t.AppendCell(u"4");
        t.AppendCell(u"e");
    }) << QStringList{u"1|a|"_s, u"2||bb"_s, u"3|ccc|dd"_s};
    QTest::newRow("truncated to one row")
        << Edit([](CellTable& t) { t.Truncate(1); }) << QStringList{u"1|a|"_s};
    QTest::newRow("truncation drops a row partly appended") << Edit([](CellTable& t) {
        t.AppendCell(u"4");
        t.Truncate(10);
        t.AppendRow(u"5");
    }) << QStringList{u"1|a|"_s, u"2||bb"_s, u"3|ccc|dd"_s, u"5||"_s};
    QTest::newRow("cleared, then refilled") << Edit([](CellTable& t) {
        t.Clear();
        for (QStringView cell : {u"x", u"", u"yy"}) t.AppendCell(cell);
    }) << QStringList{u"x||yy"_s};
}

void TestCellTable::editsKeepEveryOtherCell() {
    QFETCH(Edit, edit);
    QFETCH(QStringList, rows);
    CellTable table = StartTable();
    edit(table);
    QCOMPARE(RowsOf(table), rows);
    // An empty cell reads as the null text, as a cell never written does.
    for (qsizetype row = 0; row < table.Rows(); ++row) {
        for (int col = 0; col < table.Columns(); ++col)
            QCOMPARE(table.Text(row, col).isNull(), table.Cell(row, col).isEmpty());
    }
    QVERIFY(table.Cell(table.Rows(), 0).isEmpty());
    QVERIFY(table.Cell(0, table.Columns()).isEmpty());
}

QTEST_APPLESS_MAIN(TestCellTable)
#include "tst_celltable.moc"
