// Turning-point entry screen.
#include "screens/form2.h"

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
constexpr ControlDef kForm2Controls[] = {
    {.name = "Label1", .kind = Kind::Label, .left = 120, .top = 120, .width = 1212, .height = 252,
     .tabIndex = 12, .text = "File Name", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue, .align = Align::Centre},
    {.name = Form2::kJobLabel, .kind = Kind::Label, .left = 1320, .top = 120, .width = 3972, .height = 252,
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
    {.name = Form2::kNameBox, .kind = Kind::ComboBox, .container = "Frame1", .left = 120, .top = 600,
     .width = 732, .height = 312, .tabIndex = 16,
     .items = "TP\nTP1\nTP2\nTP3\nTP4\nTP5\nTP6\nTP7\nTP8\nTP9\nTP10\n"
              "TP11\nTP12\nTP13\nTP14\nTP15\nTP16\nTP17\nTP18\nTP19\nTP20",
     .font = Gothic(10.8, false), .fore = Palette::Navy},
    // Disabled until the FS box first changes, so the backsight is typed after the foresight.
    {.name = Form2::kBsBox, .kind = Kind::TextBox, .container = "Frame1", .left = 960, .top = 600,
     .width = 1212, .height = 300, .tabIndex = 2, .text = "0", .enabled = false,
     .imeOff = true},
    {.name = Form2::kIhEcho, .kind = Kind::Label, .container = "Frame1", .left = 2280, .top = 600,
     .width = 1212, .height = 300, .tabIndex = 8, .text = "0", .font = Gothic(12),
     .fore = Palette::Navy},
    {.name = Form2::kFsBox, .kind = Kind::TextBox, .container = "Frame1", .left = 3600, .top = 600,
     .width = 1212, .height = 300, .tabIndex = 1, .text = "0", .imeOff = true},
    {.name = Form2::kGhEcho, .kind = Kind::Label, .container = "Frame1", .left = 4920, .top = 600,
     .width = 1212, .height = 300, .tabIndex = 7, .text = "0", .font = Gothic(12),
     .fore = Palette::Navy},
    {.name = Form2::kToStationsButton, .kind = Kind::Button3D, .left = 2280, .top = 2160, .width = 1332,
     .height = 372, .tabIndex = 9, .text = "FS", .font = Gothic(12), .fore = Palette::Red},
    {.name = Form2::kNextTurningButton, .kind = Kind::Button3D, .left = 3720, .top = 2160, .width = 1332,
     .height = 372, .tabIndex = 10, .text = " TP→", .font = Gothic(10.8),
     .fore = Palette::Blue},
    {.name = Form2::kNextStationButton, .kind = Kind::Button3D, .left = 5160, .top = 2160, .width = 1332,
     .height = 372, .tabIndex = 11, .text = "NEXT→", .font = Gothic(10.8),
     .fore = Palette::Blue},
};
// clang-format on

constexpr ScreenDef kForm2 = {
    .name = "Form2",
    .caption = "TP値入力.F",
    .left = 24,
    .top = 3852,
    .width = 6684,
    .height = 2700,
    .back = Palette::Black,
    .controls = kForm2Controls,
};

}  // namespace

const ScreenDef& Form2Definition() {
    return kForm2;
}

// ---------------------------------------------------------------------------------------------

Form2::Form2(Program& program) : Form(program, kId, Form2Definition()) {
    connect(fsBox_, &QLineEdit::textChanged, this, &Form2::FsChanged);
    connect(bsBox_, &QLineEdit::textChanged, this, &Form2::BsChanged);
    connect(nextStationButton_, &QPushButton::clicked, this, &Form2::NextStation);
    connect(nextTurningButton_, &QPushButton::clicked, this, &Form2::NextTurningPoint);
    connect(toStationsButton_, &QPushButton::clicked, this, &Form2::ToStations);
}

void Form2::Load() {
    jobLabel_->setText(program().JobName);
    // The echoes stand for the boxes from the start: recorded with FS and BS still "0", the
    // turning point carries the line on at the same height instead of dropping it to 0.
    EchoGH();
}

void Form2::FsChanged() {
    EchoGH();
    bsBox_->setEnabled(true);
}

void Form2::EchoGH() {
    ghEcho_->setText(TurningPointGHEcho(program().Book().CurrentIH(), fsBox_->text()));
    // The new set-up stands on this GH: an IH left from an earlier FS (or the "0" of a BS never
    // typed) would carry a height into the line that no reading gave.
    BsChanged();
}

void Form2::BsChanged() {
    ihEcho_->setText(TurningPointIHEcho(ghEcho_->text(), bsBox_->text()));
}

void Form2::Record() {
    Program& p = program();
    const QString ih = ihEcho_->text();
    FieldBook& book = p.Book();
    book.Record(TurningPointRow(nameBox_->currentText(), bsBox_->text(), ih, fsBox_->text(),
                                ghEcho_->text()),
                ParseLeadingNumber(ih), book.NextStationNo());
}

void Form2::NextStation() {
    Record();
    program().Unload(kId);
    program().Show(ScreenId::Form4);
}

void Form2::NextTurningPoint() {
    Record();
    program().Unload(kId);
    program().Show(ScreenId::Form2);
}

void Form2::ToStations() {
    program().Unload(kId);
    program().Show(ScreenId::Form4);
}

}  // namespace kovanta
