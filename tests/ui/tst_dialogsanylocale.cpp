// The dialogs under the locale the test runner has (C): the buttons still speak Japanese, as the
// texts above them do, and everything a job writes is proposed in one folder, the documents
// folder where there is one and the home folder otherwise, which is never made unasked.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/dialogs.h"
#include "ui/printout.h"
#include "ui/translations.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

namespace {

QTemporaryDir* home = nullptr;

QStringList ButtonTexts(QWidget* dialog) {
    QStringList texts;
    for (auto* box : dialog->findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* button : box->buttons())
            if (button->isVisible())
                texts << button->text();
    }
    return texts;
}

// Calls look(dialog) on the next modal dialog once it is shown, then rejects it.
template <class Look>
void WhenShown(const char* className, Look look) {
    QTimer::singleShot(0, [className, look] {
        QWidget* dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = QApplication::activeModalWidget();
                return dialog && dialog->inherits(className) && dialog->isVisible();
            },
            5000);
        if (!shown || !dialog)
            return;
        auto* d = qobject_cast<QDialog*>(dialog);
        look(d);
        if (d && d->isVisible())
            d->reject();
    });
}

// The folder the save dialog opens in for a bare file name.
QString SaveDialogFolder() {
    QString folder;
    WhenShown("QFileDialog", [&folder](QDialog* dialog) {
        folder = static_cast<QFileDialog*>(dialog)->directory().absolutePath();
    });
    QtDialogs dialogs;
    dialogs.SaveFileName(nullptr, u"CSV ファイル (*.csv)"_s, u"現場A.csv"_s);
    return folder;
}

}  // namespace

class DialogsAnyLocaleTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void buttonsAgreeWithTheText();
    void listWithAButtonForTheWholeList();
    void oneFolderForWhatAJobWrites();
};

void DialogsAnyLocaleTest::initTestCase() {
    QCOMPARE(QLocale::system().language(), QLocale::C);
    QVERIFY2(InstallQtTranslations(), "no Qt translation for Japanese (qt6-translations-l10n)");
}

void DialogsAnyLocaleTest::buttonsAgreeWithTheText() {
    QtDialogs dialogs;
    QStringList question;
    WhenShown("QMessageBox", [&question](QDialog* box) { question = ButtonTexts(box); });
    QVERIFY(!dialogs.Question(nullptr, u"ジョブを復元しますか?「いいえ」で破棄します。"_s));
    QCOMPARE(question, (QStringList{u"はい(&Y)"_s, u"いいえ(&N)"_s}));

    QStringList save;
    WhenShown("QFileDialog", [&save](QDialog* dialog) { save = ButtonTexts(dialog); });
    QVERIFY(!dialogs.SaveFileName(nullptr, u"Excel ブック (*.xlsx)"_s, u"a.xlsx"_s));
    QCOMPARE(save, (QStringList{u"保存(&S)"_s, u"キャンセル"_s}));

    QStringList ask;
    WhenShown("QInputDialog", [&ask](QDialog* dialog) { ask = ButtonTexts(dialog); });
    QVERIFY(!dialogs.AskText(nullptr, u"名前"_s));
    QCOMPARE(ask, (QStringList{u"OK"_s, u"キャンセル"_s}));
}

// The list of a GSI file's lines with 「網平均…」 beside OK: an item picked, or the whole list.
void DialogsAnyLocaleTest::listWithAButtonForTheWholeList() {
    QtDialogs dialogs;
    const QStringList items{u"路線 1"_s, u"路線 2"_s, u"路線 3"_s};
    QStringList buttons;
    WhenShown("QDialog", [&buttons](QDialog* dialog) {
        buttons = ButtonTexts(dialog);
        dialog->findChild<QComboBox*>(u"ChooseDialogList"_s)->setCurrentIndex(1);
        for (auto* box : dialog->findChildren<QDialogButtonBox*>())
            QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QCOMPARE(dialogs.ChooseItem(nullptr, u"路線を選んでください"_s, items, u"網平均…"_s),
             std::optional<int>(1));
    // In the order the desktop puts a dialog's buttons.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"OK"_s, u"キャンセル"_s, u"網平均…"_s}));

    WhenShown("QDialog", [](QDialog* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"ChooseDialogWholeList"_s),
                          Qt::LeftButton);
    });
    QCOMPARE(dialogs.ChooseItem(nullptr, u"路線を選んでください"_s, items, u"網平均…"_s),
             std::optional<int>(DialogInterface::kWholeList));

    // Closed any other way, nothing is picked.
    WhenShown("QDialog", [](QDialog*) {});
    QCOMPARE(dialogs.ChooseItem(nullptr, u"路線を選んでください"_s, items, u"網平均…"_s),
             std::nullopt);
}

void DialogsAnyLocaleTest::oneFolderForWhatAJobWrites() {
    const QString documents = QDir(home->path()).filePath(u"Documents"_s);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);

    // No documents folder: the home folder, for the save dialog and the printer's file alike.
    QCOMPARE(DefaultOutputFolder(), home->path());
    QCOMPARE(SaveDialogFolder(), home->path());
    QCOMPARE(PreparePdfOutput(printer, u"現場A"_s), QDir(home->path()).filePath(u"現場A.pdf"_s));
    QVERIFY(!QFileInfo::exists(documents));

    // Once the user has one, both go there.
    QVERIFY(QDir().mkpath(documents));
    QCOMPARE(SaveDialogFolder(), documents);
    QCOMPARE(PreparePdfOutput(printer, u"現場A"_s), QDir(documents).filePath(u"現場A.pdf"_s));
}

int main(int argc, char** argv) {
    // A home of its own, with no desktop settings naming another documents folder.
    QTemporaryDir dir;
    home = &dir;
    qputenv("HOME", QFile::encodeName(dir.path()));
    qunsetenv("XDG_CONFIG_HOME");
    QApplication app(argc, argv);
    DialogsAnyLocaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogsanylocale.moc"
