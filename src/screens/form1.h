// Startup splash.
#pragma once

#include "screens/form.h"

namespace kovanta {

class Form1 : public Form {
    Q_OBJECT
public:
    static constexpr ScreenId kId = ScreenId::Form1;
    explicit Form1(Program& program);

    // Timer2: "Now Loading!!" goes off and on.
    void Blink();
    // Timer1: the splash gives way to the main screen.
    void HandOver();
};

const ScreenDef& Form1Definition();

}  // namespace kovanta
