// Saved-job viewer.
#pragma once

#include "screens/form.h"

namespace kovanta {

class Grid;

class Form8 : public Form {
    Q_OBJECT
public:
    static constexpr ScreenId kId = ScreenId::Form8;
    explicit Form8(Program& program);

    void Load() override;
    void Print();
    void End();
    Grid& Grid1() const;
};

const ScreenDef& Form8Definition();

}  // namespace kovanta
