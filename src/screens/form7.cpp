// Running field book screen.
#include "screens/form7.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <string_view>
#include <utility>

#include "core/conversions.h"
#include "screens/bookactions.h"
#include "screens/definitions.h"
#include "screens/form2.h"
#include "screens/form3.h"
#include "screens/form4.h"
#include "screens/program.h"
#include "ui/commondialog.h"
#include "ui/grid.h"
#include "ui/printbutton.h"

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
    {.name = Form7::kJobLabel, .kind = Kind::Label, .left = 1200, .top = 120, .width = 4332, .height = 252,
     .tabIndex = 1, .text = "", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue, .align = Align::Centre},
    {.name = "Label2", .kind = Kind::Label, .left = 5520, .top = 120, .width = 1452, .height = 252,
     .tabIndex = 5, .text = "を表示中・・・", .font = Gothic(10.2), .fore = Palette::Blue,
     .back = Palette::LightBlue, .align = Align::Centre},
    // Text colour is left to the platform (button text).
    {.name = Form7::kGrid, .kind = Kind::Grid, .left = 120, .top = 480, .width = 5652, .height = 4332,
     .tabIndex = 0, .back = Palette::White},
    {.name = Form7::kControlsFrame, .kind = Kind::Frame, .left = 5880, .top = 3000, .width = 1092,
     .height = 1812, .tabIndex = 2, .text = "Controls", .font = Gothic(10.2),
     .fore = Palette::LightGrey, .back = Palette::DarkGrey},
    {.name = Form7::kUndoButton, .kind = Kind::Button3D, .container = Form7::kControlsFrame, .left = 120, .top = 360,
     .width = 852, .height = 372, .tabIndex = 6, .text = "UNDO", .font = Gothic(12),
     .fore = Palette::Blue},
    {.name = Form7::kPrintButton, .kind = Kind::Button3D, .container = Form7::kControlsFrame, .left = 120, .top = 840,
     .width = 852, .height = 372, .tabIndex = 7, .text = "PRINT", .font = Gothic(12),
     .fore = Palette::Blue},
    {.name = Form7::kFinishButton, .kind = Kind::Button3D, .container = Form7::kControlsFrame, .left = 120,
     .top = 1320, .width = 852, .height = 372, .tabIndex = 3, .text = "FINISH",
     .font = Gothic(12), .fore = Palette::Red},
    {.name = Form7::kPrintDialog, .kind = Kind::CommonDialog},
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

// A control's place on the desktop, in twips, as the definitions put its screen and it.
QRect DefinedPlace(const ScreenDef& screen, const char* control) {
    for (const ControlDef& c : screen.controls) {
        if (std::string_view(c.name) == control)
            return QRect(screen.left + c.left, screen.top + c.top, c.width, c.height);
    }
    return {};
}

}  // namespace

const ScreenDef& Form7Definition() {
    return kForm7;
}

// ---------------------------------------------------------------------------------------------

Form7::Form7(Program& program) : Form(program, kId, Form7Definition()) {
    connect(undoButton_, &QPushButton::clicked, this, &Form7::Undo);
    connect(printButton_, &QPushButton::clicked, this, &Form7::Print);
    connect(finishButton_, &QPushButton::clicked, this, &Form7::Finish);
}

// The grid outlives this part of the screen while its widgets are taken down: it must not ask a
// screen that is already gone what covers it.
Form7::~Form7() {
    grid_->SetCoveredHeight({});
}

Grid& Form7::Grid1() const {
    return *grid_;
}

void Form7::Load() {
    Program& p = program();
    Grid& grid = Grid1();
    for (int col = 1; col <= 4; ++col) grid.SetColumnWidthTwips(col, 1200);
    grid.FitFirstColumn();
    jobLabel_->setText(p.JobName);
    p.Book().AppendHeader();
    grid.SetBook(&p.Book());
    grid.SetCoveredHeight([this] { return CoveredGridHeight(); });
    AddBookActions(*this, grid, p, p.Book());
}

int Form7::CoveredGridHeight() const {
    // The entry screens open over the lower part of the field book; the newest row belongs
    // above the one in front.
    const QRect grid = DefinedPlace(kForm7, "Grid1");
    int covered = 0;
    for (const auto& [id, def] : {std::pair{ScreenId::Form2, &Form2Definition()},
                                  std::pair{ScreenId::Form3, &Form3Definition()},
                                  std::pair{ScreenId::Form4, &Form4Definition()}}) {
        const QWidget* entry = program().Loaded(id);
        if (!entry || !entry->isVisible())
            continue;
        const QRect over = grid.intersected(QRect(def->left, def->top, def->width, def->height));
        if (!over.isEmpty() && over.bottom() == grid.bottom())
            covered = std::max(covered, grid.bottom() + 1 - over.top());
    }
    return TwipsToPixels(covered);
}

void Form7::Undo() {
    Program& p = program();
    p.Unload(ScreenId::Form2);
    p.Unload(ScreenId::Form3);
    p.Unload(ScreenId::Form4);
    switch (p.Book().Undo()) {
        case UndoOutcome::StationRemoved:
        case UndoOutcome::TurningPointToStations:
            p.Show(ScreenId::Form4);
            return;
        case UndoOutcome::TurningPointToTurning:
            p.Show(ScreenId::Form2);
            return;
        case UndoOutcome::AbandonJob:
            p.Show(ScreenId::Form10);
            p.Unload(kId);
            return;
        case UndoOutcome::NothingRecorded:
            p.Show(ScreenId::Form1);
            p.Unload(kId);
            return;
    }
}

void Form7::Finish() {
    finishButton_->hide();
    undoButton_->hide();
    controlsFrame_->hide();
    program().Unload(ScreenId::Form2);
    program().Unload(ScreenId::Form3);
    program().Unload(ScreenId::Form4);
    program().Show(ScreenId::Form5);
}

void Form7::RestoreEntering() {
    controlsFrame_->show();
    finishButton_->show();
    undoButton_->show();
}

void Form7::Print() {
    RunPrintButton(this, *printDialog_, program().Book(), program().JobName);
}

}  // namespace kovanta
