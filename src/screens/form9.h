// Notice screen.
#pragma once

#include <QPushButton>

#include "screens/form.h"

namespace kovanta {

class Form9 : public Form {
    Q_OBJECT
  public:
    static constexpr ScreenId kId = ScreenId::Form9;
    // The controls the handlers use, by their defined names.
    static constexpr const char* kOkButton = "SSCommand1";
    explicit Form9(Program& program);

    void Ok();

  private:
    // Bound when the screen is built; a control the definition lacks stops the program.
    QPushButton* const okButton_ = Control<QPushButton>(kOkButton);
};

const ScreenDef& Form9Definition();

}  // namespace kovanta
