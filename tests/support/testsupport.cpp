#include "testsupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>

namespace kovanta::test {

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
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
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
