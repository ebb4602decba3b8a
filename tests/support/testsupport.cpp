#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStyleHints>
#include <QTest>

namespace kovanta::test {

QList<int> LoadedScreens(const Program& program) {
    QList<int> loaded;
    for (int id = 1; id <= 10; ++id) {
        if (program.IsLoaded(static_cast<ScreenId>(id)))
            loaded << id;
    }
    return loaded;
}

ModalDriver::ModalDriver(QString dialogName, std::function<void(QFileDialog*)> handler)
    : name_(std::move(dialogName)), handler_(std::move(handler)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(50);
}

void ModalDriver::Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages << box->text();
        box->done(QMessageBox::Ok);
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        ++fileDialogs;
        if (fileDialogs == 1 && dialog->objectName() == name_)
            handler_(dialog);
        if (dialog->isVisible())
            dialog->reject();
    }
}

void AllowImmediateClicks() {
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
}

Session::Session() {
    AllowImmediateClicks();
}

void Flush() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void Type(QWidget* widget, const QString& text) {
    Q_ASSERT(widget);
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80 && ch.isPrint()) {
            QTest::keyClick(widget, ch.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

void Retype(QWidget* widget, const QString& text) {
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_Delete);
    Type(widget, text);
}

void Click(QWidget* form, const char* buttonName) {
    Q_ASSERT(form);
    auto* button = form->findChild<QAbstractButton*>(QString::fromUtf8(buttonName));
    Q_ASSERT_X(button, "Click", buttonName);
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace kovanta::test
