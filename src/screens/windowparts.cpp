#include "screens/windowparts.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include "ui/controls.h"
#include "ui/formsengine.h"

namespace kovanta {

QFont GothicFont(double points, bool bold) {
    return ToFont(FontDef{Face::PGothic, points, bold, false}, QFont());
}

QLabel* ValueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(120);
    return label;
}

QLineEdit* InputBox(const char* name, QWidget* parent) {
    auto* box = new NumericLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaximumWidth(140);
    return box;
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(GothicFont(12, true));
    button->setAutoDefault(false);
    return button;
}

class CloseHold::Filter final : public QObject {
  public:
    using QObject::QObject;
    bool closeAsked = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close)
            return QObject::eventFilter(watched, event);
        // Refused for now, made later.
        event->ignore();
        closeAsked = true;
        return true;
    }
};

CloseHold::CloseHold(QWidget& window) : window_(&window), filter_(new Filter(&window)) {
    window.installEventFilter(filter_);
}

CloseHold::~CloseHold() {
    if (!window_)
        return;
    const bool close = filter_->closeAsked;
    window_->removeEventFilter(filter_);
    delete filter_;
    // Deleted once control is back in the event loop, after the work's caller has returned.
    if (close)
        window_->close();
}

}  // namespace kovanta
