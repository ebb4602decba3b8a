// Finish screen: save the job, go back to it, or end it.
#include "screens/form5.h"

#include <QPushButton>

#include "core/ldbfile.h"
#include "screens/definitions.h"
#include "screens/form7.h"
#include "screens/program.h"
#include "ui/commondialog.h"
#include "ui/grid.h"
#include "ui/progresswindow.h"

namespace kovanta {

// ---------------------------------------------------------------------------------------------
// Screen definition
// ---------------------------------------------------------------------------------------------

namespace {

// One entry per control, kept compact so that the table reads as a table.
// clang-format off
constexpr ControlDef kForm5Controls[] = {
    {.name = Form5::kSaveButton, .kind = Kind::Button3D, .left = 240, .top = 120, .width = 1092,
     .height = 492, .tabIndex = 0, .text = "SAVE", .font = Gothic(12), .fore = Palette::Blue},
    {.name = Form5::kBackButton, .kind = Kind::Button3D, .left = 240, .top = 720, .width = 1092,
     .height = 492, .tabIndex = 2, .text = "BACK→", .font = Gothic(12), .fore = Palette::Red},
    {.name = Form5::kEndButton, .kind = Kind::Button3D, .left = 240, .top = 1320, .width = 1092,
     .height = 492, .tabIndex = 1, .text = "END", .font = Gothic(12), .fore = Palette::Red},
    {.name = Form5::kFileDialog, .kind = Kind::CommonDialog},
};
// clang-format on

constexpr ScreenDef kForm5 = {
    .name = "Form5",
    .caption = "終了.F",
    .left = 396,
    .top = 720,
    .width = 1632,
    .height = 2004,
    .back = Palette::Black,
    .controls = kForm5Controls,
};

}  // namespace

const ScreenDef& Form5Definition() {
    return kForm5;
}

// ---------------------------------------------------------------------------------------------

Form5::Form5(Program& program) : Form(program, kId, Form5Definition()) {
    connect(saveButton_, &QPushButton::clicked, this, &Form5::Save);
    connect(backButton_, &QPushButton::clicked, this, &Form5::Back);
    connect(endButton_, &QPushButton::clicked, this, &Form5::End);
}

void Form5::Back() {
    if (Form7* book = program().loaded<Form7>())
        book->RestoreEntering();
    program().Show(ScreenId::Form4);
    program().Unload(kId);
}

void Form5::End() {
    program().Unload(kId);
    program().Show(ScreenId::Form6);
}

void Form5::Save() {
    Program& p = program();
    auto* dialog = fileDialog_;
    dialog->NameFilter = QStringLiteral("Level Database(*.ldb)");
    dialog->FileName = p.JobName;
    if (!dialog->ShowSave()) {
        p.MsgBox(QStringLiteral("保存しないんですか？"), this);
        return;
    }
    if (!p.loaded<Form7>())
        return;
    LdbSaveResult result;
    {
        ProgressWindow progress(this, QStringLiteral("保存しています…"));
        result = SaveLevelDatabase(
            dialog->FileName, p.Book(),
            [&progress](qsizetype done, qsizetype total) { return progress.Update(done, total); });
    }
    // Anything short of a complete, verified file is said plainly, with whether an existing
    // file was left as it was.
    if (!result.Ok() && !result.message.isEmpty())
        p.MsgBox(result.message, this);
}

}  // namespace kovanta
