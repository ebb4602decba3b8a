// Station foresight entry screen.
#pragma once

#include "screens/form.h"

namespace kovanta {

class Form4 : public Form {
    Q_OBJECT
public:
    static constexpr ScreenId kId = ScreenId::Form4;
    explicit Form4(Program& program);

    void Load() override;
    void FsChanged();
    void NextStation();     // NEXT→
    void ToTurningPoint();  // TP→
    void SkipToTurningPoint();  // TP

private:
    void Record();
};

const ScreenDef& Form4Definition();

}  // namespace kovanta
