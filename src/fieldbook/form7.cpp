// Running field book screen.
#include "shell/definitions.h"

namespace kovanta {

// ---------------------------------------------------------------------------------------------
// Screen definition
// ---------------------------------------------------------------------------------------------

namespace {

// One entry per control, kept compact so that the table reads as a table.
// The title labels take no focus; their tab indexes only fill the gaps left by the controls
// that do.
// clang-format off
constexpr ControlDef kForm7Controls[] = {
    {.name = "Label1", .kind = Kind::Label, .left = 120, .top = 120, .width = 1092, .height = 252,
     .tabIndex = 4, .text = "File Name", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue, .align = Align::Centre},
    {.name = "Label3", .kind = Kind::Label, .left = 1200, .top = 120, .width = 4332, .height = 252,
     .tabIndex = 1, .text = "", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue, .align = Align::Centre},
    {.name = "Label2", .kind = Kind::Label, .left = 5520, .top = 120, .width = 1452, .height = 252,
     .tabIndex = 5, .text = "を表示中・・・", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue, .align = Align::Centre},
    // Text colour is left to the platform (button text).
    {.name = "Grid1", .kind = Kind::Grid, .left = 120, .top = 480, .width = 5652, .height = 4332,
     .tabIndex = 0, .back = Palette::White},
    {.name = "Frame1", .kind = Kind::Frame, .left = 5880, .top = 3000, .width = 1092,
     .height = 1812, .tabIndex = 2, .text = "Controls", .font = Gothic(10.2),
     .fore = Palette::LightGrey, .back = Palette::DarkGrey},
    {.name = "SSCommand2", .kind = Kind::Button3D, .container = "Frame1", .left = 120, .top = 360,
     .width = 852, .height = 372, .tabIndex = 6, .text = "UNDO", .font = Gothic(12),
     .fore = Palette::Blue},
    {.name = "SSCommand3", .kind = Kind::Button3D, .container = "Frame1", .left = 120, .top = 840,
     .width = 852, .height = 372, .tabIndex = 7, .text = "PRINT", .font = Gothic(12),
     .fore = Palette::Blue},
    {.name = "SSCommand1", .kind = Kind::Button3D, .container = "Frame1", .left = 120,
     .top = 1320, .width = 852, .height = 372, .tabIndex = 3, .text = "FINISH",
     .font = Gothic(12), .fore = Palette::Red},
    {.name = "CommonDialog1", .kind = Kind::CommonDialog},
};
// clang-format on

constexpr ScreenDef kForm7 = {
    .name = "Form7",
    .caption = "処理状況表示.F",
    .left = 2460,
    .top = 624,
    .width = 7128,
    .height = 5016,
    .back = Palette::Black,
    .controls = kForm7Controls,
};

}  // namespace

const ScreenDef& Form7Definition() {
    return kForm7;
}

// ---------------------------------------------------------------------------------------------

}  // namespace kovanta
