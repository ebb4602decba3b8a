// Qt's own dialogs speak the desktop's language: run under a Japanese locale, the file dialogs
// and the overwrite question show Japanese buttons. (The program's own message box has only OK,
// which Japanese leaves as it is.)
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/dialogs.h"
#include "ui/translations.h"

using namespace kovanta;

namespace {

QStringList ButtonTexts(QWidget* dialog) {
    QStringList texts;
    for (auto* box : dialog->findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* button : box->buttons())
            if (button->isVisible())
                texts << button->text();
    }
    return texts;
}

// The dialog that comes up next: calls look(dialog) on it once it is shown, then closes it,
// even when a check inside look failed.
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

}  // namespace

class TranslationsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void fileDialogButtons_data();
    void fileDialogButtons();
    void overwriteQuestion();
    void printDialogSpeaksJapanese();
};

void TranslationsTest::initTestCase() {
    QCOMPARE(QLocale().language(), QLocale::Japanese);
    QVERIFY2(InstallQtTranslations(), "no Qt translation for Japanese (qt6-translations-l10n)");
}

void TranslationsTest::fileDialogButtons_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("open") << false
                          << QStringList{QString::fromUtf8("開く(&O)"),
                                         QString::fromUtf8("キャンセル")};
    QTest::newRow("save") << true
                          << QStringList{QString::fromUtf8("保存(&S)"),
                                         QString::fromUtf8("キャンセル")};
}

void TranslationsTest::fileDialogButtons() {
    QFETCH(bool, save);
    QFETCH(QStringList, expected);
    QStringList seen;
    WhenShown("QFileDialog", [&seen](QDialog* dialog) { seen = ButtonTexts(dialog); });
    QtDialogs dialogs;
    const QString filter = QStringLiteral("Level Database(*.ldb)");
    const auto chosen = save ? dialogs.SaveFileName(nullptr, filter, QString())
                             : dialogs.OpenFileName(nullptr, filter, QString());
    QVERIFY(!chosen);
    QCOMPARE(seen, expected);
}

void TranslationsTest::overwriteQuestion() {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("job.ldb"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList question;
    WhenShown("QFileDialog", [&question](QDialog* dialog) {
        // Save over the existing file: the question comes up inside accept().
        WhenShown("QMessageBox", [&question](QDialog* box) {
            question = ButtonTexts(box);
            if (auto* no = static_cast<QMessageBox*>(box)->button(QMessageBox::No))
                no->click();
        });
        dialog->accept();  // QFileDialog's own, through QDialog
    });
    QtDialogs dialogs;
    QVERIFY(!dialogs.SaveFileName(nullptr, QStringLiteral("Level Database(*.ldb)"), existing));
    QCOMPARE(question,
             (QStringList{QString::fromUtf8("はい(&Y)"), QString::fromUtf8("いいえ(&N)")}));
}

// Qt's Japanese catalogue leaves some of the print dialog's texts untranslated ("Pages" beside
// 印刷範囲); the program supplies them. Every text the dialog shows is looked at.
void TranslationsTest::printDialogSpeaksJapanese() {
    QCOMPARE(QCoreApplication::translate("QPrintSettingsOutput", "Pages"),
             QString::fromUtf8("ページ指定"));
    QCOMPARE(QCoreApplication::translate("QPrintSettingsOutput", "Print range"),
             QString::fromUtf8("印刷範囲"));  // the catalogue's own still answers
    QStringList english;
    WhenShown("QPrintDialog", [&english](QDialog* dialog) {
        QStringList texts;
        for (auto* button : dialog->findChildren<QAbstractButton*>()) texts << button->text();
        for (auto* label : dialog->findChildren<QLabel*>()) texts << label->text();
        for (auto* group : dialog->findChildren<QGroupBox*>()) texts << group->title();
        for (auto* tabs : dialog->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
        // A word of two or more Latin letters that is not a name of its own (PDF, OK) or a
        // unit is Qt's English.
        static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
        for (const QString& text : std::as_const(texts)) {
            for (const auto& match : word.globalMatch(text)) {
                const QString w = match.captured();
                if (w != u"PDF" && w != u"OK" && w != u"mm" && w != u"pt" && w != u"in")
                    english << text;
            }
        }
    });
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.exec();
    english.removeDuplicates();
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u" | ")));
}

int main(int argc, char** argv) {
    // The desktop's language, whatever the test runner's.
    qputenv("LANG", "ja_JP.UTF-8");
    qputenv("LC_ALL", "ja_JP.UTF-8");
    qputenv("LANGUAGE", "ja");
    QApplication app(argc, argv);
    TranslationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translations.moc"
