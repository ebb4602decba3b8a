// Notice screen.
#pragma once

#include "screens/form.h"

namespace kovanta {

class Form9 : public Form {
    Q_OBJECT
public:
    static constexpr ScreenId kId = ScreenId::Form9;
    explicit Form9(Program& program);

    void Ok();
};

const ScreenDef& Form9Definition();

}  // namespace kovanta
