// The common dialog control: its properties reach the dialogs in Qt's terms, and Cancel reaches
// the caller as a failure.
#include <QPrinter>
#include <QTest>
#include <QWidget>

#include "scripteddialogs.h"
#include "ui/commondialog.h"
#include "ui/dialogs.h"

using namespace kovanta;
using kovanta::test::ScriptedDialogs;

class CommonDialogTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void fileDialogsTakeAndGiveTheName();
    void cancelIsAFailure();
    void printerDialogGivesCopiesAndLeavesOneCopyToThePrinter();
};

void CommonDialogTest::fileDialogsTakeAndGiveTheName() {
    ScriptedDialogs dialogs;
    QWidget owner;
    CommonDialog dialog(dialogs, &owner);
    dialog.NameFilter = QStringLiteral("Level Database(*.ldb)");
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
