// Station foresight entry screen.
#include "screens/stationscreen.h"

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
constexpr ControlDef kStationControls[] = {
    {.name = "Label1", .kind = Kind::Label, .left = 120, .top = 120, .width = 1092, .height = 252,
     .tabIndex = 9, .text = "File Name", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue, .align = Align::Centre},
    {.name = StationScreen::kJobLabel, .kind = Kind::Label, .left = 1200, .top = 120, .width = 4212, .height = 252,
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
    {.name = StationScreen::kNoBox, .kind = Kind::TextBox, .container = "Frame1", .left = 480, .top = 480,
     .width = 1332, .height = 300, .tabIndex = 1, .text = "0", .imeOff = true},
    {.name = StationScreen::kFsBox, .kind = Kind::TextBox, .container = "Frame1", .left = 2280, .top = 480,
     .width = 1332, .height = 300, .tabIndex = 2, .text = "0", .imeOff = true},
    {.name = StationScreen::kGhEcho, .kind = Kind::Label, .container = "Frame1", .left = 4080, .top = 480,
     .width = 1332, .height = 300, .tabIndex = 6, .text = "0", .font = Gothic(12),
     .fore = Palette::Navy, .back = Palette::Silver},
    {.name = StationScreen::kToTurningButton, .kind = Kind::Button3D, .left = 2040, .top = 1920, .width = 1332,
     .height = 372, .tabIndex = 13, .text = "TP", .font = Gothic(12), .fore = Palette::Red},
    {.name = StationScreen::kNextTurningButton, .kind = Kind::Button3D, .left = 3600, .top = 1920, .width = 1332,
     .height = 372, .tabIndex = 7, .text = "TP→", .font = Gothic(10.8),
     .fore = Palette::Blue},
    {.name = StationScreen::kNextStationButton, .kind = Kind::Button3D, .left = 5040, .top = 1920, .width = 1332,
     .height = 372, .tabIndex = 8, .text = "NEXT→", .font = Gothic(10.8),
     .fore = Palette::Blue},
};
// clang-format on

constexpr ScreenDef kStationScreen = {
    .name = "Form4",
    .caption = "FS値入力.F",
    .left = 108,
    .top = 4020,
    .width = 6864,
    .height = 2424,
    .back = Palette::Black,
    .controls = kStationControls,
};

}  // namespace

const ScreenDef& StationScreenDefinition() {
    return kStationScreen;
}

// ---------------------------------------------------------------------------------------------

StationScreen::StationScreen(Program& program) : Form(program, kId, StationScreenDefinition()) {
    connect(fsBox_, &QLineEdit::textChanged, this, &StationScreen::FsChanged);
    connect(nextStationButton_, &QPushButton::clicked, this, &StationScreen::NextStation);
    connect(nextTurningButton_, &QPushButton::clicked, this, &StationScreen::ToTurningPoint);
    connect(toTurningButton_, &QPushButton::clicked, this, &StationScreen::SkipToTurningPoint);
    // A correction of the set-up moves the height the echo works from.
    connect(&program.Book(), &FieldBook::StateChanged, this, &StationScreen::FsChanged);
    connect(&program.Book(), &FieldBook::RowInserted, this, &StationScreen::ProposalMoved);
}

void StationScreen::Load() {
    jobLabel_->setText(TheProgram().JobName);
    proposed_ = QString::number(TheProgram().Book().NextStationNo());
    noBox_->setText(proposed_);
    // The echo stands for the FS box from the start, so a station recorded with its FS still "0"
    // gets the instrument height as its GH, not 0.
    FsChanged();
}

void StationScreen::ProposalMoved() {
    const QString now = QString::number(TheProgram().Book().NextStationNo());
    if (now == proposed_ || noBox_->text() != proposed_)
        return;
    proposed_ = now;
    noBox_->setText(now);
}

void StationScreen::FsChanged() {
    ghEcho_->setText(StationGHEcho(TheProgram().Book(), fsBox_->text()));
}

bool StationScreen::Record() {
    // Worked out exactly from the set-up's IH cell and the FS as its cell shows it.
    const QString number = noBox_->text();
    FieldBook& book = TheProgram().Book();
    const RecordedRow recorded = RecordedStation(number, book, fsBox_->text());
    if (recorded.Refused()) {
        TheProgram().MsgBox(recorded.refusal, this);
        return false;
    }
    book.Record(recorded.row, NextStationNumberAfter(number));
    return true;
}

void StationScreen::NextStation() {
    if (!Record())
        return;
    TheProgram().Unload(kId);
    TheProgram().Show(ScreenId::Station);
}

void StationScreen::ToTurningPoint() {
    if (!Record())
        return;
    TheProgram().Unload(kId);
    TheProgram().Show(ScreenId::TurningPoint);
}

void StationScreen::SkipToTurningPoint() {
    TheProgram().Unload(kId);
    TheProgram().Show(ScreenId::TurningPoint);
}

}  // namespace kovanta
