// Benchmark entry screen.
#pragma once

#include "screens/form.h"

namespace kovanta {

class Form3 : public Form {
    Q_OBJECT
public:
    static constexpr ScreenId kId = ScreenId::Form3;
    explicit Form3(Program& program);

    void Load() override;
    void EchoIH();
    void NextStation();       // NEXT→
    void NextTurningPoint();  // NEXT TP→
    void Back();              // ← BACK

private:
    void Record();
};

const ScreenDef& Form3Definition();

}  // namespace kovanta
