// Finish screen: save, back to entry, end the job.
#pragma once

#include <QPushButton>

#include "screens/form.h"
#include "ui/commondialog.h"

namespace kovanta {

class FinishScreen : public Form {
    Q_OBJECT
  public:
    static constexpr ScreenId kId = ScreenId::Finish;
    // The controls the handlers use, by their defined names.
    static constexpr const char* kSaveButton = "SSCommand1";
    static constexpr const char* kBackButton = "SSCommand4";
    static constexpr const char* kEndButton = "SSCommand3";
    static constexpr const char* kFileDialog = "CommonDialog1";
    explicit FinishScreen(Program& program);

    // SAVE; true once the book is in the file.
    bool Save();
    void Back();
    // END: a job changed since it was saved asks first whether to save it (はい saves and ends,
    // いいえ ends without, キャンセル stays); any other asks whether to end.
    void End();

  private:
    // Bound when the screen is built; a control the definition lacks stops the program.
    QPushButton* const saveButton_ = Control<QPushButton>(kSaveButton);
    QPushButton* const backButton_ = Control<QPushButton>(kBackButton);
    QPushButton* const endButton_ = Control<QPushButton>(kEndButton);
    CommonDialog* const fileDialog_ = Control<CommonDialog>(kFileDialog);
};

const ScreenDef& FinishScreenDefinition();

}  // namespace kovanta
