// Finish screen: save, back to entry, end the job.
#pragma once

#include "screens/form.h"

namespace kovanta {

class Form5 : public Form {
    Q_OBJECT
public:
    static constexpr ScreenId kId = ScreenId::Form5;
    explicit Form5(Program& program);

    void Save();
    void Back();
    void End();
};

const ScreenDef& Form5Definition();

}  // namespace kovanta
