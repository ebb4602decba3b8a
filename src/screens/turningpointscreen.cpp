// Turning-point entry screen.
#include "screens/turningpointscreen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/conversions.h"
#include "core/levelling.h"
#include "screens/definitions.h"
#include "screens/program.h"

namespace kovanta {

// ---------------------------------------------------------------------------------------------
// Screen definition
// ---------------------------------------------------------------------------------------------

namespace {

// One entry per control, kept compact so that the table reads as a table.
// Labels and the frame take no focus; their tab indexes only fill the gaps left by the
// controls that do.
// clang-format off
constexpr ControlDef kTurningPointControls[] = {
    {.name = "Label1", .kind = Kind::Label, .left = 120, .top = 120, .width = 1212, .height = 252,
     .tabIndex = 12, .text = "File Name", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue, .align = Align::Centre},
    {.name = TurningPointScreen::kJobLabel, .kind = Kind::Label, .left = 1320, .top = 120, .width = 3972, .height = 252,
     .tabIndex = 13, .text = "", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue, .align = Align::Centre},
    {.name = "Label4", .kind = Kind::Label, .left = 5280, .top = 120, .width = 1332, .height = 252,
     .tabIndex = 14, .text = "を編集中です", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue},
    {.name = "Label5", .kind = Kind::Label, .left = 1440, .top = 480, .width = 3852, .height = 372,
     .tabIndex = 15, .text = "ＴＰ値を入力してください", .font = Gothic(16.2, false),
     .fore = Palette::Orange, .align = Align::Centre, .transparent = true},
    {.name = "Frame1", .kind = Kind::Frame, .left = 240, .top = 960, .width = 6252,
     .height = 1092, .tabIndex = 0, .back = Palette::DarkGrey},
    {.name = "Label2", .kind = Kind::Label, .container = "Frame1", .left = 120, .top = 360,
     .width = 732, .height = 252, .tabIndex = 17, .text = "No.", .font = Gothic(10.8),
     .fore = Palette::White, .align = Align::Centre, .transparent = true},
    {.name = "Label9", .kind = Kind::Label, .container = "Frame1", .left = 960, .top = 360,
     .width = 1212, .height = 252, .tabIndex = 6, .text = "ＢＳ", .font = Gothic(10.8),
     .fore = Palette::White, .align = Align::Centre, .transparent = true},
    {.name = "Label10", .kind = Kind::Label, .container = "Frame1", .left = 2280, .top = 360,
     .width = 1212, .height = 252, .tabIndex = 5, .text = "ＩＨ", .font = Gothic(10.8),
     .fore = Palette::White, .align = Align::Centre, .transparent = true},
    {.name = "Label11", .kind = Kind::Label, .container = "Frame1", .left = 3600, .top = 360,
     .width = 1212, .height = 252, .tabIndex = 4, .text = "ＦＳ", .font = Gothic(10.8),
     .fore = Palette::White, .align = Align::Centre, .transparent = true},
    {.name = "Label12", .kind = Kind::Label, .container = "Frame1", .left = 4920, .top = 360,
     .width = 1212, .height = 252, .tabIndex = 3, .text = "ＧＨ", .font = Gothic(10.8),
     .fore = Palette::White, .align = Align::Centre, .transparent = true},
    {.name = TurningPointScreen::kNameBox, .kind = Kind::ComboBox, .container = "Frame1", .left = 120, .top = 600,
     .width = 732, .height = 312, .tabIndex = 16,
     .items = "TP\nTP1\nTP2\nTP3\nTP4\nTP5\nTP6\nTP7\nTP8\nTP9\nTP10\n"
              "TP11\nTP12\nTP13\nTP14\nTP15\nTP16\nTP17\nTP18\nTP19\nTP20",
     .font = Gothic(10.8, false), .fore = Palette::Navy},
    // Disabled until the FS box first changes, so the backsight is typed after the foresight.
    {.name = TurningPointScreen::kBsBox, .kind = Kind::TextBox, .container = "Frame1", .left = 960, .top = 600,
     .width = 1212, .height = 300, .tabIndex = 2, .text = "0", .enabled = false,
     .imeOff = true},
    {.name = TurningPointScreen::kIhEcho, .kind = Kind::Label, .container = "Frame1", .left = 2280, .top = 600,
     .width = 1212, .height = 300, .tabIndex = 8, .text = "0", .font = Gothic(12),
     .fore = Palette::Navy},
    {.name = TurningPointScreen::kFsBox, .kind = Kind::TextBox, .container = "Frame1", .left = 3600, .top = 600,
     .width = 1212, .height = 300, .tabIndex = 1, .text = "0", .imeOff = true},
    {.name = TurningPointScreen::kGhEcho, .kind = Kind::Label, .container = "Frame1", .left = 4920, .top = 600,
     .width = 1212, .height = 300, .tabIndex = 7, .text = "0", .font = Gothic(12),
     .fore = Palette::Navy},
    {.name = TurningPointScreen::kToStationsButton, .kind = Kind::Button3D, .left = 2280, .top = 2160, .width = 1332,
     .height = 372, .tabIndex = 9, .text = "FS", .font = Gothic(12), .fore = Palette::Red},
    {.name = TurningPointScreen::kNextTurningButton, .kind = Kind::Button3D, .left = 3720, .top = 2160, .width = 1332,
     .height = 372, .tabIndex = 10, .text = " TP→", .font = Gothic(10.8),
     .fore = Palette::Blue},
    {.name = TurningPointScreen::kNextStationButton, .kind = Kind::Button3D, .left = 5160, .top = 2160, .width = 1332,
     .height = 372, .tabIndex = 11, .text = "NEXT→", .font = Gothic(10.8),
     .fore = Palette::Blue},
};
// clang-format on

constexpr ScreenDef kTurningPointScreen = {
    .name = "Form2",
    .caption = "TP値入力.F",
    .left = 24,
    .top = 3852,
    .width = 6684,
    .height = 2700,
    .back = Palette::Black,
    .controls = kTurningPointControls,
};

}  // namespace

const ScreenDef& TurningPointScreenDefinition() {
    return kTurningPointScreen;
}

// ---------------------------------------------------------------------------------------------

TurningPointScreen::TurningPointScreen(Program& program)
    : Form(program, kId, TurningPointScreenDefinition()) {
    connect(fsBox_, &QLineEdit::textChanged, this, &TurningPointScreen::FsChanged);
    connect(bsBox_, &QLineEdit::textChanged, this, &TurningPointScreen::BsChanged);
    connect(nextStationButton_, &QPushButton::clicked, this, &TurningPointScreen::NextStation);
    connect(nextTurningButton_, &QPushButton::clicked, this, &TurningPointScreen::NextTurningPoint);
    connect(toStationsButton_, &QPushButton::clicked, this, &TurningPointScreen::ToStations);
    // A correction of the set-up moves the height the echoes work from.
    connect(&program.Book(), &FieldBook::StateChanged, this, &TurningPointScreen::EchoGH);
}

void TurningPointScreen::Load() {
    jobLabel_->setText(TheProgram().JobName);
    // The echoes stand for the boxes from the start: recorded with FS and BS still "0", the
    // turning point carries the line on at the same height instead of dropping it to 0.
    EchoGH();
}

void TurningPointScreen::FsChanged() {
    EchoGH();
    bsBox_->setEnabled(true);
}

void TurningPointScreen::EchoGH() {
    ghEcho_->setText(TurningPointGHEcho(TheProgram().Book(), fsBox_->text()));
    // The new set-up stands on this GH: an IH left from an earlier FS (or the "0" of a BS never
    // typed) would carry a height into the line that no reading gave.
    BsChanged();
}

void TurningPointScreen::BsChanged() {
    ihEcho_->setText(TurningPointIHEcho(TheProgram().Book(), fsBox_->text(), bsBox_->text()));
}

bool TurningPointScreen::Record() {
    // Worked out exactly from the set-up's IH cell and the readings as their cells show them.
    FieldBook& book = TheProgram().Book();
    const RecordedRow recorded =
        RecordedTurningPoint(nameBox_->currentText(), book, fsBox_->text(), bsBox_->text());
    if (recorded.Refused()) {
        TheProgram().MsgBox(recorded.refusal, this);
        return false;
    }
    book.Record(recorded.row, book.NextStationNo());
    return true;
}

void TurningPointScreen::NextStation() {
    if (!Record())
        return;
    TheProgram().Unload(kId);
    TheProgram().Show(ScreenId::Station);
}

void TurningPointScreen::NextTurningPoint() {
    if (!Record())
        return;
    TheProgram().Unload(kId);
    TheProgram().Show(ScreenId::TurningPoint);
}

void TurningPointScreen::ToStations() {
    TheProgram().Unload(kId);
    TheProgram().Show(ScreenId::Station);
}

}  // namespace kovanta
