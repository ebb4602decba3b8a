#include "screens/form.h"

#include <QCloseEvent>

#include "screens/program.h"
#include "ui/formsengine.h"

namespace kovanta {

Form::Form(Program& program, ScreenId id, const ScreenDef& def)
    : QWidget(nullptr), program_(program), id_(id) {
    BuildScreen(*this, def, program.Dialogs());
}

void Form::MissingControl(const char* name, const char* kind) const {
    qFatal("%s has no control %s of kind %s", qPrintable(objectName()), name, kind);
}

void Form::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace kovanta
