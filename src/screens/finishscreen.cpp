// Finish screen: save the job, go back to it, or end it.
#include "screens/finishscreen.h"

#include <QPushButton>

#include "core/celltable.h"
#include "formats/ldbfile.h"
#include "screens/definitions.h"
#include "screens/fieldbookscreen.h"
#include "screens/program.h"
#include "ui/commondialog.h"
#include "ui/grid.h"

namespace kovanta {

// ---------------------------------------------------------------------------------------------
// Screen definition
// ---------------------------------------------------------------------------------------------

namespace {

// One entry per control, kept compact so that the table reads as a table.
// clang-format off
constexpr ControlDef kFinishControls[] = {
    {.name = FinishScreen::kSaveButton, .kind = Kind::Button3D, .left = 240, .top = 120, .width = 1092,
     .height = 492, .tabIndex = 0, .text = "SAVE", .font = Gothic(12), .fore = Palette::Blue},
    {.name = FinishScreen::kBackButton, .kind = Kind::Button3D, .left = 240, .top = 720, .width = 1092,
     .height = 492, .tabIndex = 2, .text = "BACK→", .font = Gothic(12), .fore = Palette::Red},
    {.name = FinishScreen::kEndButton, .kind = Kind::Button3D, .left = 240, .top = 1320, .width = 1092,
     .height = 492, .tabIndex = 1, .text = "END", .font = Gothic(12), .fore = Palette::Red},
    {.name = FinishScreen::kFileDialog, .kind = Kind::CommonDialog},
};
// clang-format on

constexpr ScreenDef kFinishScreen = {
    .name = "Form5",
    .caption = "終了.F",
    .left = 396,
    .top = 720,
    .width = 1632,
    .height = 2004,
    .back = Palette::Black,
    .controls = kFinishControls,
};

}  // namespace

const ScreenDef& FinishScreenDefinition() {
    return kFinishScreen;
}

// ---------------------------------------------------------------------------------------------

FinishScreen::FinishScreen(Program& program) : Form(program, kId, FinishScreenDefinition()) {
    connect(saveButton_, &QPushButton::clicked, this, &FinishScreen::Save);
    connect(backButton_, &QPushButton::clicked, this, &FinishScreen::Back);
    connect(endButton_, &QPushButton::clicked, this, &FinishScreen::End);
}

void FinishScreen::Back() {
    if (FieldBookScreen* book = TheProgram().Loaded<FieldBookScreen>())
        book->RestoreEntering();
    TheProgram().Show(ScreenId::Station);
    TheProgram().Unload(kId);
}

void FinishScreen::End() {
    TheProgram().Unload(kId);
    TheProgram().Show(ScreenId::ExitQuestion);
}

void FinishScreen::Save() {
    Program& p = TheProgram();
    auto* dialog = fileDialog_;
    dialog->NameFilter = QStringLiteral("Level Database(*.ldb)");
    // A continued job goes back into the file it came from (the dialog asks before replacing it).
    dialog->FileName = p.JobFile.isEmpty() ? p.JobName : p.JobFile;
    if (!dialog->ShowSave()) {
        p.MsgBox(QStringLiteral("保存しないんですか？"), this);
        return;
    }
    if (!p.Loaded<FieldBookScreen>())
        return;
    // The worker writes from a copy: nothing it reads can change under it.
    const CellTable cells = p.Book().Cells();
    const QString path = dialog->FileName;
    const LdbSaveResult result =
        p.RunLongWork(this, QStringLiteral("保存しています…"), [&](const WorkProgress& update) {
            return SaveLevelDatabase(
                path, cells.Rows(),
                [&cells](qsizetype row, int col) { return cells.Cell(row, col); }, update);
        });
    // Anything short of a complete, verified file is said plainly, with whether an existing
    // file was left as it was.
    if (!result.Ok() && !result.message.isEmpty())
        p.MsgBox(result.message, this);
}

}  // namespace kovanta
