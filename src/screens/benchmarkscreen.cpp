// Benchmark entry screen.
#include "screens/benchmarkscreen.h"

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
constexpr ControlDef kBenchmarkControls[] = {
    {.name = "Label1", .kind = Kind::Label, .left = 120, .top = 120, .width = 1092, .height = 252,
     .tabIndex = 12, .text = "File Name", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue, .align = Align::Centre},
    {.name = BenchmarkScreen::kJobLabel, .kind = Kind::Label, .left = 1200, .top = 120, .width = 4092, .height = 252,
     .tabIndex = 13, .text = "", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue, .align = Align::Centre},
    {.name = "Label4", .kind = Kind::Label, .left = 5280, .top = 120, .width = 1332, .height = 252,
     .tabIndex = 14, .text = "を編集中です", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue},
    {.name = "Label5", .kind = Kind::Label, .left = 1560, .top = 600, .width = 3852, .height = 372,
     .tabIndex = 15, .text = "基準値を入力してください", .font = Gothic(16.2, false),
     .fore = Palette::Orange, .align = Align::Centre, .transparent = true},
    {.name = "Frame1", .kind = Kind::Frame, .left = 720, .top = 1080, .width = 5412,
     .height = 1332, .tabIndex = 0, .back = Palette::DarkGrey},
    {.name = "Label7", .kind = Kind::Label, .container = "Frame1", .left = 240, .top = 480,
     .width = 972, .height = 252, .tabIndex = 7, .text = "基準点", .font = Gothic(10.8),
     .fore = Palette::White, .align = Align::Centre, .transparent = true},
    {.name = "Label8", .kind = Kind::Label, .container = "Frame1", .left = 1320, .top = 480,
     .width = 1212, .height = 252, .tabIndex = 6, .text = "ＢＳ", .font = Gothic(10.8),
     .fore = Palette::White, .align = Align::Centre, .transparent = true},
    {.name = "Label9", .kind = Kind::Label, .container = "Frame1", .left = 2640, .top = 480,
     .width = 1212, .height = 252, .tabIndex = 5, .text = "ＩＨ", .font = Gothic(10.8),
     .fore = Palette::White, .align = Align::Centre, .transparent = true},
    {.name = "Label10", .kind = Kind::Label, .container = "Frame1", .left = 3960, .top = 480,
     .width = 1212, .height = 252, .tabIndex = 4, .text = "ＧＨ", .font = Gothic(10.8),
     .fore = Palette::White, .align = Align::Centre, .transparent = true},
    {.name = BenchmarkScreen::kNameBox, .kind = Kind::ComboBox, .container = "Frame1", .left = 240, .top = 720,
     .width = 972, .height = 312, .tabIndex = 1, .items = "KBM\nBM\n仮",
     .font = Gothic(10.8, false)},
    {.name = BenchmarkScreen::kBsBox, .kind = Kind::TextBox, .container = "Frame1", .left = 1320, .top = 720,
     .width = 1212, .height = 300, .tabIndex = 2, .text = "0", .imeOff = true},
    {.name = BenchmarkScreen::kIhEcho, .kind = Kind::Label, .container = "Frame1", .left = 2640, .top = 720,
     .width = 1212, .height = 300, .tabIndex = 8, .text = "0", .font = Gothic(12),
     .fore = Palette::Navy},
    {.name = BenchmarkScreen::kGhBox, .kind = Kind::TextBox, .container = "Frame1", .left = 3960, .top = 720,
     .width = 1212, .height = 300, .tabIndex = 3, .text = "0", .imeOff = true},
    {.name = BenchmarkScreen::kBackButton, .kind = Kind::Button3D, .left = 720, .top = 2640, .width = 1332,
     .height = 372, .tabIndex = 10, .text = "← BACK", .font = Gothic(10.8),
     .fore = Palette::Red},
    {.name = BenchmarkScreen::kNextTurningButton, .kind = Kind::Button3D, .left = 3360, .top = 2640, .width = 1332,
     .height = 372, .tabIndex = 9, .text = "NEXT TP→", .font = Gothic(10.2),
     .fore = Palette::Blue},
    {.name = BenchmarkScreen::kNextStationButton, .kind = Kind::Button3D, .left = 4800, .top = 2640, .width = 1332,
     .height = 372, .tabIndex = 11, .text = "NEXT→", .font = Gothic(10.8),
     .fore = Palette::Blue},
};
// clang-format on

constexpr ScreenDef kBenchmarkScreen = {
    .name = "Form3",
    .caption = "基準値入力.F",
    .left = 60,
    .top = 3108,
    .width = 6732,
    .height = 3240,
    .back = Palette::Black,
    .controls = kBenchmarkControls,
};

}  // namespace

// Hands Form the static definition it builds this screen from; each control name the
// BenchmarkScreen header binds must appear in kBenchmarkControls, since a missing one stops the
// program when the screen is built.
const ScreenDef& BenchmarkScreenDefinition() {
    return kBenchmarkScreen;
}

// ---------------------------------------------------------------------------------------------

BenchmarkScreen::BenchmarkScreen(Program& program)
    : Form(program, kId, BenchmarkScreenDefinition()) {
    // GH and BS both feed the IH echo, so an edit to either box works the echo out again from the
    // current text of both boxes.
    connect(ghBox_, &QLineEdit::textChanged, this, &BenchmarkScreen::EchoIH);
    connect(bsBox_, &QLineEdit::textChanged, this, &BenchmarkScreen::EchoIH);
    // Both NEXT buttons record the benchmark first and only move on when that succeeds; BACK
    // records nothing.
    connect(nextStationButton_, &QPushButton::clicked, this, &BenchmarkScreen::NextStation);
    connect(nextTurningButton_, &QPushButton::clicked, this, &BenchmarkScreen::NextTurningPoint);
    connect(backButton_, &QPushButton::clicked, this, &BenchmarkScreen::Back);
}

// Shows the program's job name in the label between "File Name" and "を編集中です".
void BenchmarkScreen::Load() {
    jobLabel_->setText(TheProgram().JobName);
}

// Only displays: BenchmarkIHEcho reads the book and the two raw box texts, and nothing is written
// to the book here.
void BenchmarkScreen::EchoIH() {
    ihEcho_->setText(BenchmarkIHEcho(TheProgram().Book(), ghBox_->text(), bsBox_->text()));
}

// Takes the name from the combo's current text and the GH and BS readings exactly as their boxes
// show them.
bool BenchmarkScreen::Record() {
    // Worked out exactly from the readings as their cells show them.
    FieldBook& book = TheProgram().Book();
    const RecordedRow recorded =
        RecordedBenchmark(nameBox_->currentText(), book, ghBox_->text(), bsBox_->text());
    // A refusal is shown over this screen, and false keeps the screen open with its typed values,
    // so the surveyor can change them and press NEXT again.
    if (recorded.Refused()) {
        TheProgram().MsgBox(recorded.refusal, this);
        return false;
    }
    // The row is filed under the station number the book gives at the moment of recording.
    book.Record(recorded.row, book.NextStationNo());
    return true;
}

void BenchmarkScreen::NextStation() {
    // When recording fails, nothing is unloaded and no other screen is shown.
    if (!Record())
        return;
    // This screen is unloaded before the station entry screen is shown.
    TheProgram().Unload(kId);
    TheProgram().Show(ScreenId::Station);
}

// Follows the same steps as NextStation, except that the turning point entry screen comes next.
void BenchmarkScreen::NextTurningPoint() {
    if (!Record())
        return;
    TheProgram().Unload(kId);
    TheProgram().Show(ScreenId::TurningPoint);
}

// Drops whatever was typed without recording it, and unloads both this screen and the field book
// before showing the main screen.
void BenchmarkScreen::Back() {
    TheProgram().Unload(kId);
    TheProgram().Unload(ScreenId::FieldBook);
    TheProgram().Show(ScreenId::Main);
}

}  // namespace kovanta
