// Field book screen.
#pragma once

#include "screens/form.h"

namespace kovanta {

class Grid;

class Form7 : public Form {
    Q_OBJECT
public:
    static constexpr ScreenId kId = ScreenId::Form7;
    explicit Form7(Program& program);

    void Load() override;
    void Undo();
    void Print();
    void Finish();
    // BACK→ on the finish screen: the buttons come back for entry.
    void RestoreEntering();
    Grid& Grid1() const;
    // Pixels at the bottom of Grid1 that the entry screen in front covers, by the screens'
    // defined places; 0 with none in front.
    int CoveredGridHeight() const;
};

const ScreenDef& Form7Definition();

}  // namespace kovanta
