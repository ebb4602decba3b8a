// Main screen: start a job, open a saved one, end the program.
#pragma once

#include "screens/form.h"

namespace kovanta {

class Form10 : public Form {
    Q_OBJECT
public:
    static constexpr ScreenId kId = ScreenId::Form10;
    explicit Form10(Program& program);

    void Load() override;
    void Start();
    void Open();
    void End();
};

const ScreenDef& Form10Definition();

}  // namespace kovanta
