// Station foresight entry screen.
#include "screens/form4.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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
constexpr ControlDef kForm4Controls[] = {
    {.name = "Label1", .kind = Kind::Label, .left = 120, .top = 120, .width = 1092, .height = 252,
     .tabIndex = 9, .text = "File Name", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue, .align = Align::Centre},
    {.name = Form4::kJobLabel, .kind = Kind::Label, .left = 1200, .top = 120, .width = 4212, .height = 252,
     .tabIndex = 10, .text = "", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue, .align = Align::Centre},
    {.name = "Label4", .kind = Kind::Label, .left = 5400, .top = 120, .width = 1332, .height = 252,
     .tabIndex = 11, .text = "を編集中です", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue},
    {.name = "Label5", .kind = Kind::Label, .left = 1680, .top = 480, .width = 3852, .height = 372,
     .tabIndex = 12, .text = "FS値を入力してください", .font = Gothic(16.2, false),
     .fore = Palette::Orange, .align = Align::Centre, .transparent = true},
    {.name = "Frame1", .kind = Kind::Frame, .left = 480, .top = 840, .width = 5892,
     .height = 972, .tabIndex = 0, .back = Palette::DarkGrey},
    {.name = "Label7", .kind = Kind::Label, .container = "Frame1", .left = 480, .top = 240,
     .width = 1332, .height = 252, .tabIndex = 5, .text = "No.", .font = Gothic(10.8),
     .fore = Palette::White, .align = Align::Centre, .transparent = true},
    {.name = "Label8", .kind = Kind::Label, .container = "Frame1", .left = 2280, .top = 240,
     .width = 1332, .height = 252, .tabIndex = 4, .text = "ＦＳ", .font = Gothic(10.8),
     .fore = Palette::White, .align = Align::Centre, .transparent = true},
    {.name = "Label9", .kind = Kind::Label, .container = "Frame1", .left = 4080, .top = 240,
     .width = 1332, .height = 252, .tabIndex = 3, .text = "ＧＨ", .font = Gothic(10.8),
     .fore = Palette::White, .align = Align::Centre, .transparent = true},
    {.name = Form4::kNoBox, .kind = Kind::TextBox, .container = "Frame1", .left = 480, .top = 480,
     .width = 1332, .height = 300, .tabIndex = 1, .text = "0", .imeOff = true},
    {.name = Form4::kFsBox, .kind = Kind::TextBox, .container = "Frame1", .left = 2280, .top = 480,
     .width = 1332, .height = 300, .tabIndex = 2, .text = "0", .imeOff = true},
    {.name = Form4::kGhEcho, .kind = Kind::Label, .container = "Frame1", .left = 4080, .top = 480,
     .width = 1332, .height = 300, .tabIndex = 6, .text = "0", .font = Gothic(12),
     .fore = Palette::Navy, .back = Palette::Silver},
    {.name = Form4::kToTurningButton, .kind = Kind::Button3D, .left = 2040, .top = 1920, .width = 1332,
     .height = 372, .tabIndex = 13, .text = "TP", .font = Gothic(12), .fore = Palette::Red},
    {.name = Form4::kNextTurningButton, .kind = Kind::Button3D, .left = 3600, .top = 1920, .width = 1332,
     .height = 372, .tabIndex = 7, .text = "TP→", .font = Gothic(10.8),
     .fore = Palette::Blue},
    {.name = Form4::kNextStationButton, .kind = Kind::Button3D, .left = 5040, .top = 1920, .width = 1332,
     .height = 372, .tabIndex = 8, .text = "NEXT→", .font = Gothic(10.8),
     .fore = Palette::Blue},
};
// clang-format on

constexpr ScreenDef kForm4 = {
    .name = "Form4",
    .caption = "FS値入力.F",
    .left = 108,
    .top = 4020,
    .width = 6864,
    .height = 2424,
    .back = Palette::Black,
    .controls = kForm4Controls,
};

}  // namespace

const ScreenDef& Form4Definition() {
    return kForm4;
}

// ---------------------------------------------------------------------------------------------

Form4::Form4(Program& program) : Form(program, kId, Form4Definition()) {
    connect(fsBox_, &QLineEdit::textChanged, this, &Form4::FsChanged);
    connect(nextStationButton_, &QPushButton::clicked, this, &Form4::NextStation);
    connect(nextTurningButton_, &QPushButton::clicked, this, &Form4::ToTurningPoint);
    connect(toTurningButton_, &QPushButton::clicked, this, &Form4::SkipToTurningPoint);
}

void Form4::Load() {
    jobLabel_->setText(program().JobName);
    noBox_->setText(QString::number(program().Book().NextStationNo()));
    // The echo stands for the FS box from the start, so a station recorded with its FS still "0"
    // gets the instrument height as its GH, not 0.
    FsChanged();
}

void Form4::FsChanged() {
    ghEcho_->setText(StationGHEcho(program().Book().CurrentIH(), fsBox_->text()));
}

void Form4::Record() {
    Program& p = program();
    const QString number = noBox_->text();
    FieldBook& book = p.Book();
    book.Record(StationRow(number, fsBox_->text(), ghEcho_->text()), book.CurrentIH(),
                NextStationNumberAfter(number));
}

void Form4::NextStation() {
    Record();
    program().Unload(kId);
    program().Show(ScreenId::Form4);
}

void Form4::ToTurningPoint() {
    Record();
    program().Unload(kId);
    program().Show(ScreenId::Form2);
}

void Form4::SkipToTurningPoint() {
    program().Unload(kId);
    program().Show(ScreenId::Form2);
}

}  // namespace kovanta
