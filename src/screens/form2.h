// Turning-point entry screen.
#pragma once

#include "screens/form.h"

namespace kovanta {

class Form2 : public Form {
    Q_OBJECT
public:
    static constexpr ScreenId kId = ScreenId::Form2;
    explicit Form2(Program& program);

    void Load() override;
    void FsChanged();
    void BsChanged();
    void NextStation();       // NEXT→
    void NextTurningPoint();  // " TP→"
    void ToStations();        // FS

private:
    void EchoGH();
    void Record();
};

const ScreenDef& Form2Definition();

}  // namespace kovanta
