// Benchmark entry screen.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "screens/form.h"

namespace kovanta {

class BenchmarkScreen : public Form {
    Q_OBJECT
  public:
    static constexpr ScreenId kId = ScreenId::Benchmark;
    // The controls the handlers use, by their defined names.
    static constexpr const char* kJobLabel = "Label3";
    static constexpr const char* kNameBox = "Combo1";
    static constexpr const char* kBsBox = "Text2";
    static constexpr const char* kIhEcho = "Label6";
    static constexpr const char* kGhBox = "Text1";
    static constexpr const char* kBackButton = "SSCommand2";
    static constexpr const char* kNextTurningButton = "SSCommand3";
    static constexpr const char* kNextStationButton = "SSCommand1";
    explicit BenchmarkScreen(Program& program);

    void Load() override;
    void EchoIH();
    void NextStation();       // NEXT→
    void NextTurningPoint();  // NEXT TP→
    void Back();              // ← BACK

  private:
    // Bound when the screen is built; a control the definition lacks stops the program.
    QLabel* const jobLabel_ = Control<QLabel>(kJobLabel);
    QComboBox* const nameBox_ = Control<QComboBox>(kNameBox);
    QLineEdit* const bsBox_ = Control<QLineEdit>(kBsBox);
    QLabel* const ihEcho_ = Control<QLabel>(kIhEcho);
    QLineEdit* const ghBox_ = Control<QLineEdit>(kGhBox);
    QPushButton* const backButton_ = Control<QPushButton>(kBackButton);
    QPushButton* const nextTurningButton_ = Control<QPushButton>(kNextTurningButton);
    QPushButton* const nextStationButton_ = Control<QPushButton>(kNextStationButton);

    // Records the row entry has worked out; false, with the reason told and nothing recorded,
    // when a reading or a height is beyond exact arithmetic.
    bool Record();
};

const ScreenDef& BenchmarkScreenDefinition();

}  // namespace kovanta
