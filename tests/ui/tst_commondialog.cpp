// The common dialog control: its properties reach the dialogs in Qt's terms, and Cancel reaches
// the caller as a failure.
#include <QPrinter>
#include <QTest>
#include <QWidget>

#include "ui/commondialog.h"
#include "ui/dialogs.h"
#include "scripteddialogs.h"

using namespace kovanta;
using kovanta::test::ScriptedDialogs;

class CommonDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filterInQtTerms_data();
    void filterInQtTerms();
    void fileDialogsTakeAndGiveTheName();
    void cancelIsAFailure();
    void printerDialogGivesCopiesAndLeavesOneCopyToThePrinter();
};

void CommonDialogTest::filterInQtTerms_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("qt");
    QTest::addColumn<QString>("selected");
    QTest::newRow("level database, index 2 is out of range")
        << "Level Database(*.ldb)|*.ldb" << 2 << "Level Database(*.ldb)" << "Level Database(*.ldb)";
    QTest::newRow("description without patterns")
        << "Text|*.txt" << 1 << "Text (*.txt)" << "Text (*.txt)";
    QTest::newRow("two entries, second chosen")
        << "Level Database(*.ldb)|*.ldb|All files|*.*" << 2
        << "Level Database(*.ldb);;All files (*.*)" << "All files (*.*)";
    QTest::newRow("several patterns") << "Books|*.ldb;*.txt" << 0 << "Books (*.ldb *.txt)"
                                      << "Books (*.ldb *.txt)";
    QTest::newRow("empty") << "" << 1 << "" << "";
}

void CommonDialogTest::filterInQtTerms() {
    QFETCH(QString, filter);
    QFETCH(int, index);
    QFETCH(QString, qt);
    QFETCH(QString, selected);
    QString chosen;
    QCOMPARE(QtFilterFromCommonFilter(filter, index, &chosen), qt);
    QCOMPARE(chosen, selected);
}

void CommonDialogTest::fileDialogsTakeAndGiveTheName() {
    ScriptedDialogs dialogs;
    QWidget owner;
    CommonDialog dialog(dialogs, &owner);
    dialog.Filter = QStringLiteral("Level Database(*.ldb)|*.ldb");
    dialog.FilterIndex = 2;
    dialog.FileName = QStringLiteral("survey1");
    dialogs.AnswerFile(QStringLiteral("/data/jobs/survey1"));
    QVERIFY(dialog.ShowSave());
    QCOMPARE(dialogs.requests.size(), 1);
    QCOMPARE(dialogs.requests[0].kind, ScriptedDialogs::Kind::Save);
    QCOMPARE(dialogs.requests[0].initialName, QStringLiteral("survey1"));
    QCOMPARE(dialogs.requests[0].filter, QStringLiteral("Level Database(*.ldb)"));
    QCOMPARE(dialog.FileName, QStringLiteral("/data/jobs/survey1"));  // no extension added

    dialogs.AnswerFile(QStringLiteral("/data/jobs/other.ldb"));
    QVERIFY(dialog.ShowOpen());
    QCOMPARE(dialogs.requests[1].kind, ScriptedDialogs::Kind::Open);
    QCOMPARE(dialogs.requests[1].initialName, QStringLiteral("/data/jobs/survey1"));
    QCOMPARE(dialog.FileName, QStringLiteral("/data/jobs/other.ldb"));
}

void CommonDialogTest::cancelIsAFailure() {
    ScriptedDialogs dialogs;
    QWidget owner;
    CommonDialog dialog(dialogs, &owner);
    dialog.FileName = QStringLiteral("keep");
    dialogs.AnswerCancel();
    dialogs.AnswerCancel();
    dialogs.AnswerCancel();
    QVERIFY(!dialog.ShowSave());
    QVERIFY(!dialog.ShowOpen());
    QVERIFY(!dialog.ShowPrinter());
    QCOMPARE(dialog.FileName, QStringLiteral("keep"));
}

void CommonDialogTest::printerDialogGivesCopiesAndLeavesOneCopyToThePrinter() {
    ScriptedDialogs dialogs;
    QWidget owner;
    CommonDialog dialog(dialogs, &owner);
    dialogs.AnswerPrinter(3, QStringLiteral("/tmp/out.pdf"));
    QVERIFY(dialog.ShowPrinter());
    QCOMPARE(dialog.Copies, 3);
    // Each copy is its own document; the printer must not multiply them again.
    QCOMPARE(dialog.Printer().copyCount(), 1);
}

QTEST_MAIN(CommonDialogTest)
#include "tst_commondialog.moc"
