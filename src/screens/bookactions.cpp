#include "screens/bookactions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>

#include "core/celltable.h"
#include "core/checks.h"
#include "core/corrections.h"
#include "core/correctiontext.h"
#include "core/fieldbook.h"
#include "formats/cp932.h"
#include "formats/export.h"
#include "screens/checkwindow.h"
#include "screens/comparewindow.h"
#include "screens/continuejob.h"
#include "screens/form.h"
#include "screens/networkwindow.h"
#include "screens/profilewindow.h"
#include "screens/program.h"
#include "screens/windowparts.h"
#include "ui/dialogs.h"
#include "ui/grid.h"

namespace kovanta {

namespace {

// The heights the 検算 window and the 縦断図 window ask for when they share the desktop's
// height: on 1366 x 768 both show whole with their title bars.
constexpr int kCheckWindowHeight = 466;
constexpr int kProfileLeastHeight = 214;
constexpr int kGap = 8;

// The 検算 window goes to the right of the program's screens at the top, the 縦断図 window below
// it: on a 1366 x 768 desktop both of them, the field book and the entry screen can all be seen.
// The 検算 window alone takes the desktop's height, and gives the 縦断図 window its share when
// that opens. Each is as large as it asks where there is room and smaller where there is not,
// its frame on the desktop; a desktop too narrow for that gets them at its right edge.
void PlaceAside(QWidget& window, QWidget& screen, bool upper) {
    const QRect desktop = AvailableArea(screen);
    if (!desktop.isValid())
        return;
    const QMargins frame = FrameAround(window, screen);
    const int frames = frame.top() + frame.bottom();
    int left = desktop.left();
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (qobject_cast<Form*>(other) && other->isVisible())
            left = std::max(left, other->frameGeometry().right() + 1 + kGap);
    }
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    const int width =
        std::min(window.width(), desktop.right() + 1 - left - frame.left() - frame.right());
    // The 検算 window takes what it asks for where the 縦断図 window keeps its least height
    // below it; the 縦断図 window has the rest.
    const int shared = desktop.height() - kGap - 2 * frames;
    const int upperHeight = std::min(kCheckWindowHeight, shared - kProfileLeastHeight);
    auto* check = upper ? nullptr : screen.findChild<CheckWindow*>();
    auto* profile = upper ? screen.findChild<ProfileWindow*>() : nullptr;
    const bool sharing = profile && profile->isVisible();
    const int height =
        upper ? (sharing ? upperHeight : desktop.height() - frames)
              : std::min(shared - upperHeight, std::max(window.height(), least.height()));
    if (width < least.width() || height < least.height()) {
        FitInto(window, desktop, frame,
                QPoint(desktop.right() + 1, upper ? desktop.top() : desktop.bottom() + 1),
                window.size());
        return;
    }
    const int top = desktop.top() + (upper ? 0 : upperHeight + frames + kGap);
    FitInto(window, desktop, frame, QPoint(left, top), QSize(width, height));
    // A 検算 window that took the whole height makes room.
    if (check && check->isVisible() && check->frameGeometry().bottom() >= top) {
        const QRect inner = check->geometry();
        SetGeometrySettled(
            *check, QRect(inner.x(), inner.y(), inner.width(),
                          std::max(check->minimumSizeHint().height(),
                                   top - kGap - inner.y() - FrameAround(*check, screen).bottom())));
    }
}

// Every action with a key goes through here. The key works in the window of the grid and in
// each window its keys are shared with (ShareBookKeys): the surveyor types on the entry screens,
// not on the book. Keys are function keys, which no entry box uses; a modal dialog still takes
// them. Scoped to windows, not the whole application, so that a key never has two books to act
// on.
void SetBookKey(QAction& action, const QKeySequence& key) {
    action.setShortcut(key);
    action.setShortcutContext(Qt::WindowShortcut);
    action.setShortcutVisibleInContextMenu(true);
}

// Opens the window the first time, brings it back to the front after that.
template <class Window, class Make>
void AddWindowAction(Grid& grid, const QString& text, const QKeySequence& key, Make make) {
    auto* action = new QAction(text, &grid);
    if (!key.isEmpty())
        SetBookKey(*action, key);
    QObject::connect(
        action, &QAction::triggered, &grid, [&grid, make, window = QPointer<Window>()]() mutable {
            if (!window) {
                window = make();
                ShareBookKeys(grid, *window);
                PlaceAside(*window, *window->parentWidget(), std::is_same_v<Window, CheckWindow>);
            }
            window->show();
            window->raise();
            window->activateWindow();
        });
    grid.addAction(action);
}

// The job's name with the spreadsheet's extension: beside the opened file for the viewer, the
// typed name for a running job.
QString ExportProposal(const QString& jobName, const QString& extension) {
    QString base = jobName.isEmpty() ? QStringLiteral("野帳") : jobName;
    if (base.endsWith(QLatin1String(".ldb"), Qt::CaseInsensitive))
        base.chop(4);
    return base + u'.' + extension;
}

void ExportBook(QWidget& screen, Program& program, const FieldBook& book, ExportFormat format) {
    const bool csv = format == ExportFormat::Csv;
    const QString jobName = program.JobNameOf(book);
    // The viewer's book has a file of its own, which an export never replaces; a line of a GSI
    // file is proposed by its file's name and its number, beside it.
    const bool opened = &book == &program.ViewerBook();
    const Program::Source& viewed = program.ViewerSource;
    const QString source = opened ? viewed.path : QString();
    const QString proposal = opened && viewed.kind == Program::Source::Kind::GsiLine
                                 ? QFileInfo(viewed.path)
                                       .dir()
                                       .filePath(QStringLiteral("%1-路線%2")
                                                     .arg(QFileInfo(viewed.path).completeBaseName(),
                                                          QString::number(viewed.line)))
                                 : jobName;
    const std::optional<QString> path = program.Dialogs().SaveFileName(
        &screen,
        csv ? QStringLiteral("CSV ファイル (*.csv)") : QStringLiteral("Excel ブック (*.xlsx)"),
        ExportProposal(proposal, csv ? QStringLiteral("csv") : QStringLiteral("xlsx")));
    if (!path)
        return;

    const XlsxDocument document{
        .jobName = jobName, .sourcePath = source, .corrections = book.Corrections()};
    // The worker writes from a copy: nothing it reads can change under it.
    const CellTable cells = book.Cells();
    const ExportResult result = program.RunLongWork(
        &screen, QStringLiteral("書き出しています…"), [&](const WorkProgress& update) {
            return csv ? ExportCsv(*path, cells, CsvEncoding::Utf8WithBom, update, source)
                       : ExportXlsx(*path, cells, document, update);
        });
    // As with SAVE, a finished export says nothing; anything short of it says why.
    if (!result.Ok() && !result.message.isEmpty())
        program.MsgBox(result.message, &screen);
}

QAction* AddAction(Grid& grid, const QString& text, const char* name, QKeySequence key) {
    auto* action = new QAction(text, &grid);
    action->setObjectName(QString::fromLatin1(name));
    SetBookKey(*action, key);
    grid.addAction(action);
    return action;
}

QString KindText(RowKind kind) {
    switch (kind) {
        case RowKind::Benchmark:
            return QStringLiteral("水準点");
        case RowKind::TurningPoint:
            return QStringLiteral("転点");
        case RowKind::Station:
            return QStringLiteral("中間点");
        case RowKind::Header:
            break;
    }
    return QStringLiteral("見出し");
}

// The book row of the grid's selected cell, or -1 with the user told why there is none.
qsizetype SelectedRow(QWidget& screen, Grid& grid, Program& program) {
    const QModelIndex at = grid.currentIndex();
    if (!at.isValid() || at.row() < 1 || at.row() >= program.Book().RowCount()) {
        program.MsgBox(QStringLiteral("表の中で対象の行を選んでください。"), &screen);
        return -1;
    }
    return at.row();
}

void RemoveSelectedStation(QWidget& screen, Grid& grid, Program& program) {
    const qsizetype row = SelectedRow(screen, grid, program);
    if (row < 0)
        return;
    FieldBook& book = program.Book();
    if (book.Kind(row) != RowKind::Station) {
        program.MsgBox(book.RemoveStation(row).message, &screen);
        return;
    }
    const QString question =
        QStringLiteral(
            "行 %1 の中間点 %2（%3）を削除しますか？\n削除した中間点は訂正の一覧に残ります。")
            .arg(row)
            .arg(book.Text(row, NameColumn),
                 StationValuesText(book.Cell(row, FsColumn), book.Cell(row, GhColumn)));
    if (!program.Dialogs().Question(&screen, question))
        return;
    const CorrectionOutcome outcome = book.RemoveStation(row);
    if (!outcome.Done())
        program.MsgBox(outcome.message, &screen);
}

// Why a name cannot go into a level database file (a character code page 932 does not have),
// or nothing: said in the dialog, before the book holds a name SAVE would refuse.
QString NotStorableName(const QString& name) {
    const Cp932Encoded encoded = EncodeCp932(name);
    if (encoded.ok || encoded.converterFailed)
        return {};
    return QStringLiteral("「%1」の %2 はレベルデータベースファイルに保存できない文字です。")
        .arg(name, DescribeCharacter(encoded.badCodePoint));
}

void InsertStationAfterSelected(QWidget& screen, Grid& grid, Program& program) {
    const qsizetype row = SelectedRow(screen, grid, program);
    if (row < 0)
        return;
    FieldBook& book = program.Book();
    // Each box as the correction of that cell reads it; the form stays open on a refusal.
    const auto check = [](const QStringList& texts) {
        const CorrectedText no =
            CorrectedCellText(RowKind::Station, NameColumn, texts.value(0), {});
        if (!no.ok)
            return QStringLiteral("No.: ") + no.refusal;
        if (const QString why = NotStorableName(no.text); !why.isEmpty())
            return QStringLiteral("No.: ") + why;
        const CorrectedText fs = CorrectedCellText(RowKind::Station, FsColumn, texts.value(1), {});
        return fs.ok ? QString() : QStringLiteral("FS: ") + fs.refusal;
    };
    const std::optional<QStringList> typed = program.Dialogs().AskTexts(
        &screen, QStringLiteral("中間点を挿入"),
        QStringLiteral(
            "行 %1（%2 %3）の後に中間点を挿入します。\nGH はその器械点の IH から計算します。")
            .arg(row)
            .arg(KindText(book.Kind(row)), book.Text(row, NameColumn)),
        {QStringLiteral("No."), QStringLiteral("FS")}, {QString(), QString()}, check);
    if (!typed)
        return;
    const CorrectionOutcome outcome = book.InsertStation(row, typed->value(0), typed->value(1));
    if (outcome.Done())
        grid.setCurrentIndex(grid.model()->index(static_cast<int>(row + 1), FsColumn));
    else
        program.MsgBox(outcome.message, &screen);
}

// The checks' findings on row, as the 検算 lists them; none when the row agrees.
QStringList ProblemsOfRow(const FieldBook& book, qsizetype row) {
    QStringList found;
    for (const RowProblem& problem : CheckFieldBook(book).problems)
        if (problem.row == row)
            found << ProblemText(problem);
    return found;
}

QString RowTitle(const FieldBook& book, qsizetype row) {
    const QString name = book.Text(row, NameColumn);
    return QStringLiteral("行 %1（%2 %3）")
        .arg(row)
        .arg(KindText(book.Kind(row)), name.isEmpty() ? QStringLiteral("名前なし") : name);
}

// 高さを計算し直す on a row that does not agree with its readings: retyping a reading as it
// stands changes nothing, so this is how such a row is put right.
void RecomputeSelectedRow(QWidget& screen, Grid& grid, Program& program) {
    const qsizetype row = SelectedRow(screen, grid, program);
    if (row < 0)
        return;
    FieldBook& book = program.Book();
    const QStringList wrong = ProblemsOfRow(book, row);
    if (wrong.isEmpty()) {
        program.MsgBox(RowTitle(book, row) +
                           QStringLiteral("の高さは読み取り値と合っています。計算し直すものはあり"
                                          "ません。"),
                       &screen);
        return;
    }
    const bool setUp = book.Kind(row) != RowKind::Station;
    const QString question =
        QStringLiteral(
            "%1の高さを読み取り値から計算し直します。\n%2\n\n%3変わった値はすべて、"
            "元の値とともに訂正の一覧に残ります。計算し直しますか？")
            .arg(RowTitle(book, row), wrong.join(u'\n'),
                 setUp ? QStringLiteral("この行より後の高さも計算し直します。") : QString());
    if (!program.Dialogs().Question(&screen, question))
        return;
    const CorrectionOutcome outcome = book.Recompute(row);
    if (outcome.status == CorrectionOutcome::Status::Refused)
        program.MsgBox(outcome.message, &screen);
    else if (!outcome.Done())
        program.MsgBox(QStringLiteral("読み取り値から計算し直しても変わる値はありません。"),
                       &screen);
}

}  // namespace

void ShareBookKeys(const Grid& grid, QWidget& window) {
    for (QAction* action : grid.actions()) {
        if (!action->shortcut().isEmpty() && !window.actions().contains(action))
            window.addAction(action);
    }
}

void CorrectSelectedCell(QWidget& screen, Grid& grid, Program& program) {
    const qsizetype row = SelectedRow(screen, grid, program);
    if (row < 0)
        return;
    const int column = grid.currentIndex().column();
    FieldBook& book = program.Book();
    const RowKind kind = book.Kind(row);
    if (!IsCorrectable(kind, column)) {
        program.MsgBox(CorrectedCellText(kind, column, QString(), {}).refusal +
                           QStringLiteral("\n訂正できるのは、水準点の GH と BS、転点の FS と "
                                          "BS、中間点の FS、各行の名前と番号です。"),
                       &screen);
        return;
    }
    const QString recorded = book.Text(row, column);
    // Read as the book reads it, so that the dialog stays open on whatever the book would refuse,
    // and says so when the value would not change.
    const auto check = [&book, row, column, kind](const QStringList& texts) {
        const CorrectedText text =
            CorrectedCellText(kind, column, texts.value(0), book.Cell(row, column));
        if (!text.ok)
            return text.refusal;
        if (column == NameColumn)
            if (const QString why = NotStorableName(text.text); !why.isEmpty())
                return why;
        if (text.text != book.Cell(row, column))
            return QString();
        QString same = QStringLiteral("記録された値と同じです。");
        if (column != NameColumn && !ProblemsOfRow(book, row).isEmpty())
            same += QStringLiteral(
                "\nこの行の高さは読み取り値と合っていません。読み取り値から計算し直すには、"
                "表の右クリックメニューの「高さを計算し直す」を使ってください。");
        return same;
    };
    const std::optional<QStringList> typed = program.Dialogs().AskTexts(
        &screen, QStringLiteral("訂正"),
        QStringLiteral("行 %1（%2 %3）の %4\n記録された値: %5\n\n元の値は訂正の一覧に残ります。")
            .arg(row)
            .arg(KindText(kind), book.Text(row, NameColumn), ColumnLabel(column),
                 recorded.isEmpty() ? QStringLiteral("（空欄）") : recorded),
        {QStringLiteral("新しい値")}, {recorded}, check);
    if (!typed)
        return;
    const CorrectionOutcome outcome = book.Correct(row, column, typed->value(0));
    if (outcome.status == CorrectionOutcome::Status::Refused)
        program.MsgBox(outcome.message, &screen);
}

void AddCorrectionActions(QWidget& screen, Grid& grid, Program& program) {
    QAction* correct =
        AddAction(grid, QStringLiteral("訂正…"), "CorrectAction", QKeySequence(Qt::Key_F2));
    QObject::connect(correct, &QAction::triggered, &screen,
                     [&screen, &grid, &program] { CorrectSelectedCell(screen, grid, program); });
    QObject::connect(&grid, &QAbstractItemView::doubleClicked, &screen,
                     [&screen, &grid, &program](const QModelIndex& index) {
                         grid.setCurrentIndex(index);
                         CorrectSelectedCell(screen, grid, program);
                     });
    QAction* remove =
        AddAction(grid, QStringLiteral("この中間点を削除"), "RemoveStationAction", QKeySequence());
    QObject::connect(remove, &QAction::triggered, &screen,
                     [&screen, &grid, &program] { RemoveSelectedStation(screen, grid, program); });
    QAction* insert =
        AddAction(grid, QStringLiteral("中間点を挿入…"), "InsertStationAction", QKeySequence());
    QObject::connect(insert, &QAction::triggered, &screen, [&screen, &grid, &program] {
        InsertStationAfterSelected(screen, grid, program);
    });
    QAction* recompute =
        AddAction(grid, QStringLiteral("高さを計算し直す"), "RecomputeAction", QKeySequence());
    QObject::connect(recompute, &QAction::triggered, &screen,
                     [&screen, &grid, &program] { RecomputeSelectedRow(screen, grid, program); });
}

void AddContinueAction(QWidget& screen, Grid& grid, Program& program) {
    QAction* go = AddAction(grid, QStringLiteral("このジョブを続ける"), "ContinueJobAction",
                            QKeySequence(Qt::Key_F5));
    QObject::connect(go, &QAction::triggered, &screen,
                     [&screen, &program] { ContinueViewedJob(program, &screen); });
}

void AddBookActions(QWidget& screen, Grid& grid, Program& program, const FieldBook& book) {
    grid.setContextMenuPolicy(Qt::ActionsContextMenu);
    // The screen owns the grid and the windows, and the program the book: all outlive the
    // actions.
    QWidget* s = &screen;
    Grid* g = &grid;
    Program* p = &program;
    const FieldBook* b = &book;
    AddWindowAction<CheckWindow>(grid, QStringLiteral("検算…"), QKeySequence(Qt::Key_F9),
                                 [=] { return new CheckWindow(*s, *g, *p, *b); });
    AddWindowAction<ProfileWindow>(grid, QStringLiteral("縦断図…"), QKeySequence(Qt::Key_F8),
                                   [=] { return new ProfileWindow(*s, *p, *b); });

    // The other run is chosen first; no window opens when that is cancelled or unreadable.
    QAction* compare =
        AddAction(grid, QStringLiteral("往復差…"), "CompareAction", QKeySequence(Qt::Key_F7));
    QObject::connect(compare, &QAction::triggered, &screen,
                     [=, window = QPointer<CompareWindow>()]() mutable {
                         if (!window) {
                             auto* made = new CompareWindow(*s, *p, *b);
                             if (!made->ChooseOtherRun()) {
                                 delete made;
                                 return;
                             }
                             window = made;
                             ShareBookKeys(*g, *made);
                             PlaceBesideScreens(*made, *s);
                         }
                         window->show();
                         window->raise();
                         window->activateWindow();
                     });

    // The book becomes the first line of a network; more come from files in the window.
    QAction* network =
        AddAction(grid, QStringLiteral("網平均…"), "NetworkAction", QKeySequence(Qt::Key_F6));
    QObject::connect(network, &QAction::triggered, &screen,
                     [=, window = QPointer<NetworkWindow>()]() mutable {
                         if (!window) {
                             window = new NetworkWindow(*p, s);
                             window->AddBook(*b);
                             ShareBookKeys(*g, *window);
                             PlaceNetworkWindow(*window);
                         }
                         window->show();
                         window->raise();
                         window->activateWindow();
                     });

    QAction* csv = AddAction(grid, QStringLiteral("CSV に書き出す…"), "ExportCsvAction",
                             QKeySequence(Qt::Key_F10));
    QObject::connect(csv, &QAction::triggered, &screen, [&screen, &program, &book] {
        ExportBook(screen, program, book, ExportFormat::Csv);
    });
    QAction* xlsx = AddAction(grid, QStringLiteral("Excel に書き出す…"), "ExportXlsxAction",
                              QKeySequence(Qt::Key_F11));
    QObject::connect(xlsx, &QAction::triggered, &screen, [&screen, &program, &book] {
        ExportBook(screen, program, book, ExportFormat::Xlsx);
    });
}

}  // namespace kovanta
