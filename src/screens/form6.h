// Exit confirmation.
#pragma once

#include "screens/form.h"

namespace kovanta {

class Form6 : public Form {
    Q_OBJECT
public:
    static constexpr ScreenId kId = ScreenId::Form6;
    explicit Form6(Program& program);

    void Yes();
    void No();
};

const ScreenDef& Form6Definition();

}  // namespace kovanta
