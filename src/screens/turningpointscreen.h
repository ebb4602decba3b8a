// Turning-point entry screen.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "screens/form.h"

namespace kovanta {

class TurningPointScreen : public Form {
    Q_OBJECT
  public:
    static constexpr ScreenId kId = ScreenId::TurningPoint;
    // The controls the handlers use, by their defined names.
    static constexpr const char* kJobLabel = "Label3";
    static constexpr const char* kNameBox = "Combo1";
    static constexpr const char* kBsBox = "Text1";
    static constexpr const char* kIhEcho = "Label7";
    static constexpr const char* kFsBox = "Text2";
    static constexpr const char* kGhEcho = "Label8";
    static constexpr const char* kToStationsButton = "SSCommand3";
    static constexpr const char* kNextTurningButton = "SSCommand2";
    static constexpr const char* kNextStationButton = "SSCommand1";
    explicit TurningPointScreen(Program& program);

    void Load() override;
    void FsChanged();
    void BsChanged();
    void NextStation();       // NEXT→
    void NextTurningPoint();  // " TP→"
    void ToStations();        // FS

  private:
    // Bound when the screen is built; a control the definition lacks stops the program.
    QLabel* const jobLabel_ = Control<QLabel>(kJobLabel);
    QComboBox* const nameBox_ = Control<QComboBox>(kNameBox);
    QLineEdit* const bsBox_ = Control<QLineEdit>(kBsBox);
    QLabel* const ihEcho_ = Control<QLabel>(kIhEcho);
    QLineEdit* const fsBox_ = Control<QLineEdit>(kFsBox);
    QLabel* const ghEcho_ = Control<QLabel>(kGhEcho);
    QPushButton* const toStationsButton_ = Control<QPushButton>(kToStationsButton);
    QPushButton* const nextTurningButton_ = Control<QPushButton>(kNextTurningButton);
    QPushButton* const nextStationButton_ = Control<QPushButton>(kNextStationButton);

    void EchoGH();
    // Records the row entry has worked out; false, with the reason told and nothing recorded,
    // when a reading or a height is beyond exact arithmetic.
    bool Record();
};

const ScreenDef& TurningPointScreenDefinition();

}  // namespace kovanta
