// Main screen: start a new job or open a saved one.
#include "screens/mainscreen.h"

#include <QLineEdit>
#include <QPushButton>

#include "screens/definitions.h"
#include "screens/openjob.h"
#include "screens/program.h"
#include "screens/recovery.h"
#include "ui/commondialog.h"
#include "ui/formsengine.h"
#include "ui/grid.h"

namespace kovanta {

// ---------------------------------------------------------------------------------------------
// Screen definition
// ---------------------------------------------------------------------------------------------

namespace {

// One entry per control, kept compact so that the table reads as a table.
// Positions of the page controls are relative to SSTab1; page 0 is "新規作成", page 1 "参照".
// clang-format off
constexpr ControlDef kMainControls[] = {
    {.name = "SSTab1", .kind = Kind::TabControl, .left = 120, .top = 120, .width = 3612,
     .height = 2172, .tabIndex = 0, .text = "新規作成\n参照", .currentPage = 1},
    {.name = "Label1", .kind = Kind::Label, .container = "SSTab1", .page = 0, .left = 120,
     .top = 840, .width = 3372, .height = 252, .tabIndex = 6,
     .text = "作成するファイル名を入力してください", .font = Gothic(9),
     .back = Palette::LightBlue, .align = Align::Centre},
    // Job names may be Japanese, so this box keeps its input method.
    {.name = MainScreen::kJobNameBox, .kind = Kind::TextBox, .container = "SSTab1", .page = 0, .left = 120,
     .top = 1080, .width = 3372, .height = 264, .tabIndex = 1, .text = ""},
    {.name = MainScreen::kEndButton, .kind = Kind::Button3D, .container = "SSTab1", .page = 0, .left = 960,
     .top = 1440, .width = 1092, .height = 372, .tabIndex = 5, .text = "END",
     .font = Gothic(12), .fore = Palette::Red},
    {.name = MainScreen::kStartButton, .kind = Kind::Button3D, .container = "SSTab1", .page = 0, .left = 2160,
     .top = 1440, .width = 1092, .height = 372, .tabIndex = 4, .text = "START",
     .font = Gothic(12), .fore = Palette::Blue},
    {.name = MainScreen::kOpenButton, .kind = Kind::Button3D, .container = "SSTab1", .page = 1, .left = 600,
     .top = 960, .width = 1092, .height = 492, .tabIndex = 3, .text = "OPEN",
     .font = Gothic(16.2), .fore = Palette::Blue},
    {.name = MainScreen::kEndButton2, .kind = Kind::Button3D, .container = "SSTab1", .page = 1, .left = 1800,
     .top = 960, .width = 1092, .height = 492, .tabIndex = 2, .text = "END",
     .font = Gothic(16.2), .fore = Palette::Red},
    {.name = MainScreen::kOpenDialog, .kind = Kind::CommonDialog, .container = "SSTab1", .page = 1},
};
// clang-format on

constexpr ScreenDef kMainScreen = {
    .name = "Form10",
    .caption = "Kovanta（Main Form）",
    .left = 2856,
    .top = 2628,
    .width = 3828,
    .height = 2484,
    .back = Palette::Black,
    .controls = kMainControls,
};

}  // namespace

const ScreenDef& MainScreenDefinition() {
    return kMainScreen;
}

// ---------------------------------------------------------------------------------------------

MainScreen::MainScreen(Program& program) : Form(program, kId, MainScreenDefinition()) {
    connect(startButton_, &QPushButton::clicked, this, &MainScreen::Start);
    connect(endButton_, &QPushButton::clicked, this, &MainScreen::End);
    connect(endButton2_, &QPushButton::clicked, this, &MainScreen::End);
    connect(openButton_, &QPushButton::clicked, this, &MainScreen::Open);
}

void MainScreen::Load() {
    // On the new-job page Tab goes from the name box to END before START.
    SetTabIndex(*this, *endButton_, 3);
    TheProgram().Book().SetNextStationNo(0);
}

void MainScreen::Start() {
    const QString name = jobNameBox_->text();
    Program& p = TheProgram();
    if (name.isEmpty()) {
        p.MsgBox(QStringLiteral("ファイル名を入力してください"), this);
        return;
    }
    if (name == QStringLiteral("案内板")) {
        p.Show(ScreenId::Notice);
        return;
    }
    // A new job starts from nothing, exactly as after a fresh start of the program.
    p.Book().Clear();
    p.JobName = name;
    p.JobFile.clear();
    p.JobNotSaved();
    if (JobRecovery* recovery = p.Recovery())
        recovery->BeginJob(name, this);
    p.Unload(kId);
    p.Show(ScreenId::FieldBook);
    p.Show(ScreenId::Benchmark);
}

void MainScreen::End() {
    TheProgram().End();
}

void MainScreen::Open() {
    Program& p = TheProgram();
    auto* dialog = openDialog_;
    dialog->NameFilter = QStringLiteral("Level Database(*.ldb);;Leica GSI (*.gsi *.GSI)");
    if (!dialog->ShowOpen())
        return;
    OpenJobFile(p, dialog->FileName, this);
}

}  // namespace kovanta
