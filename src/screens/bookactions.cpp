#include "screens/bookactions.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScreen>

#include "core/celltable.h"
#include "core/checks.h"
#include "core/fieldbook.h"
#include "formats/export.h"
#include "screens/checkwindow.h"
#include "screens/comparewindow.h"
#include "screens/continuejob.h"
#include "screens/form.h"
#include "screens/networkwindow.h"
#include "screens/profilewindow.h"
#include "screens/program.h"
#include "ui/dialogs.h"
#include "ui/grid.h"

namespace kovanta {

namespace {

// Beside the screen where there is room, else as far right as the desktop allows: the field
// book stays in view.
void PlaceBeside(QWidget& window, const QWidget& screen) {
    const QRect desktop = screen.screen() ? screen.screen()->availableGeometry() : QRect();
    QPoint at = screen.frameGeometry().topRight() + QPoint(8, 0);
    if (desktop.isValid()) {
        at.setX(std::max(desktop.left(), std::min(at.x(), desktop.right() - window.width())));
        at.setY(std::max(desktop.top(), std::min(at.y(), desktop.bottom() - window.height())));
    }
    window.move(at);
}

// The heights the 検算 window and the 縦断図 window ask for when they share the desktop's
// height: on 1366 x 768 both show whole with their title bars.
constexpr int kCheckWindowHeight = 466;
constexpr int kProfileLeastHeight = 214;
constexpr int kGap = 8;

// The 検算 window goes to the right of the program's screens at the top, the 縦断図 window below
// it: each as large as it asks where there is room and smaller where there is not, so that on a
// 1366 x 768 desktop both of them, the field book and the entry screen can all be seen. A
// desktop too narrow for that gets them at its right edge.
void PlaceAside(QWidget& window, const QWidget& screen, bool upper) {
    const QScreen* display = screen.screen();
    if (!display)
        return;
    const QRect desktop = display->availableGeometry();
    // The window is not framed yet: take the larger of its screen's frame and a usual title bar.
    const QRect outer = screen.frameGeometry();
    const QRect inner = screen.geometry();
    const QMargins frame(
        std::max(inner.left() - outer.left(), 4), std::max(inner.top() - outer.top(), 30),
        std::max(outer.right() - inner.right(), 4), std::max(outer.bottom() - inner.bottom(), 8));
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
    const int height =
        upper ? upperHeight
              : std::min(shared - upperHeight, std::max(window.height(), least.height()));
    // Placed by the area inside the frame, which is where a window manager puts it whatever it
    // makes of a position that includes the frame.
    if (width >= least.width() && height >= least.height()) {
        const int top = desktop.top() + (upper ? 0 : upperHeight + frames + kGap);
        window.setGeometry(left + frame.left(), top + frame.top(), width, height);
        return;
    }
    const QSize size = window.size();
    QPoint at(desktop.right() + 1 - frame.right() - size.width(),
              upper ? desktop.top() + frame.top()
                    : desktop.bottom() + 1 - frame.bottom() - size.height());
    at.setX(std::max(at.x(), desktop.left() + frame.left()));
    at.setY(std::max(at.y(), desktop.top() + frame.top()));
    window.setGeometry(QRect(at, size));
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
    const std::optional<QString> path = program.Dialogs().SaveFileName(
        &screen,
        csv ? QStringLiteral("CSV ファイル (*.csv)") : QStringLiteral("Excel ブック (*.xlsx)"),
        ExportProposal(jobName, csv ? QStringLiteral("csv") : QStringLiteral("xlsx")));
    if (!path)
        return;

    // The viewer's book has a file of its own, and its job name is that file's path; an export
    // never replaces it.
    const bool opened = &book == &program.ViewerBook();
    const QString source = opened ? jobName : QString();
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

void InsertStationAfterSelected(QWidget& screen, Grid& grid, Program& program) {
    const qsizetype row = SelectedRow(screen, grid, program);
    if (row < 0)
        return;
    FieldBook& book = program.Book();
    const std::optional<QStringList> typed = program.Dialogs().AskTexts(
        &screen, QStringLiteral("中間点を挿入"),
        QStringLiteral(
            "行 %1（%2 %3）の後に中間点を挿入します。\nGH はその器械点の IH から計算します。")
            .arg(row)
            .arg(KindText(book.Kind(row)), book.Text(row, NameColumn)),
        {QStringLiteral("No."), QStringLiteral("FS")}, {QString(), QString()});
    if (!typed)
        return;
    const CorrectionOutcome outcome = book.InsertStation(row, typed->value(0), typed->value(1));
    if (outcome.Done())
        grid.setCurrentIndex(grid.model()->index(static_cast<int>(row + 1), FsColumn));
    else
        program.MsgBox(outcome.message, &screen);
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
    const std::optional<QStringList> typed = program.Dialogs().AskTexts(
        &screen, QStringLiteral("訂正"),
        QStringLiteral("行 %1（%2 %3）の %4\n記録された値: %5\n\n元の値は訂正の一覧に残ります。")
            .arg(row)
            .arg(KindText(kind), book.Text(row, NameColumn), ColumnLabel(column),
                 recorded.isEmpty() ? QStringLiteral("（空欄）") : recorded),
        {QStringLiteral("新しい値")}, {recorded});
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
                             PlaceBeside(*made, *s);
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
