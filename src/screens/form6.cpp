// Exit confirmation screen.
#include "screens/form6.h"

#include <QPushButton>

#include "screens/definitions.h"
#include "screens/program.h"

namespace kovanta {

// ---------------------------------------------------------------------------------------------
// Screen definition
// ---------------------------------------------------------------------------------------------

namespace {

// One entry per control, kept compact so that the table reads as a table.
// clang-format off
constexpr ControlDef kForm6Controls[] = {
    // Deliberately 168 twips wider than the window: the right end is clipped.
    {.name = "Label1", .kind = Kind::Label, .left = 0, .top = 240, .width = 3252, .height = 372,
     .tabIndex = 0, .text = "本当に終了しますか？", .font = Gothic(13.8),
     .fore = Palette::Orange, .back = Palette::Black, .align = Align::Centre},
    {.name = Form6::kYesButton, .kind = Kind::Button3D, .left = 120, .top = 840, .width = 1332,
     .height = 372, .tabIndex = 1, .text = "YES", .font = Gothic(12), .fore = Palette::Red},
    {.name = Form6::kNoButton, .kind = Kind::Button3D, .left = 1560, .top = 840, .width = 1332,
     .height = 372, .tabIndex = 2, .text = "NO", .font = Gothic(12), .fore = Palette::Red},
};
// clang-format on

constexpr ScreenDef kForm6 = {
    .name = "Form6",
    .caption = "確認.F",
    .left = 384,
    .top = 720,
    .width = 3084,
    .height = 1548,
    .back = Palette::Black,
    .fore = Palette::Black,
    .controls = kForm6Controls,
};

}  // namespace

const ScreenDef& Form6Definition() {
    return kForm6;
}

// ---------------------------------------------------------------------------------------------

Form6::Form6(Program& program) : Form(program, kId, Form6Definition()) {
    connect(yesButton_, &QPushButton::clicked, this, &Form6::Yes);
    connect(noButton_, &QPushButton::clicked, this, &Form6::No);
}

void Form6::Yes() {
    program().Unload(kId);
    program().Unload(ScreenId::Form7);  // the job is gone, saved or not
    program().Show(ScreenId::Form10);
}

void Form6::No() {
    program().Unload(kId);
    program().Show(ScreenId::Form5);
}

}  // namespace kovanta
