// Station foresight entry screen.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "screens/form.h"

namespace kovanta {

class StationScreen : public Form {
    Q_OBJECT
  public:
    static constexpr ScreenId kId = ScreenId::Station;
    // The controls the handlers use, by their defined names.
    static constexpr const char* kJobLabel = "Label3";
    static constexpr const char* kNoBox = "Text2";
    static constexpr const char* kFsBox = "Text1";
    static constexpr const char* kGhEcho = "Label6";
    static constexpr const char* kNextStationButton = "SSCommand1";
    static constexpr const char* kNextTurningButton = "SSCommand2";
    static constexpr const char* kToTurningButton = "SSCommand4";
    explicit StationScreen(Program& program);

    void Load() override;
    void FsChanged();
    void NextStation();         // NEXT→
    void ToTurningPoint();      // TP→
    void SkipToTurningPoint();  // TP

  private:
    // The book's proposal moved (a station put in at the end): the No. box follows unless the
    // user has typed another number.
    void ProposalMoved();
    QString proposed_;  // the number the No. box was given
    // Bound when the screen is built; a control the definition lacks stops the program.
    QLabel* const jobLabel_ = Control<QLabel>(kJobLabel);
    QLineEdit* const noBox_ = Control<QLineEdit>(kNoBox);
    QLineEdit* const fsBox_ = Control<QLineEdit>(kFsBox);
    QLabel* const ghEcho_ = Control<QLabel>(kGhEcho);
    QPushButton* const nextStationButton_ = Control<QPushButton>(kNextStationButton);
    QPushButton* const nextTurningButton_ = Control<QPushButton>(kNextTurningButton);
    QPushButton* const toTurningButton_ = Control<QPushButton>(kToTurningButton);

    // Records the row entry has worked out; false, with the reason told and nothing recorded,
    // when a reading or a height is beyond exact arithmetic.
    bool Record();
};

const ScreenDef& StationScreenDefinition();

}  // namespace kovanta
