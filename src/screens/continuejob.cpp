#include "screens/continuejob.h"

#include <QDir>
#include <QFileInfo>

#include "core/checks.h"
#include "core/conversions.h"
#include "core/corrections.h"
#include "core/levelling.h"
#include "screens/program.h"
#include "screens/recovery.h"
#include "ui/dialogs.h"

namespace kovanta {

namespace {

QString RowName(const FieldBook& book, qsizetype row) {
    const QString name = book.Text(row, NameColumn);
    return name.isEmpty() ? QStringLiteral("名前なし") : name;
}

// Why the book cannot be continued at all, or nothing.
QString Refusal(const FieldBook& book) {
    if (book.RowCount() < 2 || book.Cell(1, IhColumn).isEmpty())
        return QStringLiteral(
            "1 行目に水準点（IH のある行）がありません。器械高が分からないため続けられません。");
    for (qsizetype row = 1; row < book.RowCount(); ++row) {
        const RowKind kind = book.Kind(row);
        for (int col : {BsColumn, IhColumn, FsColumn, GhColumn}) {
            const bool needed = kind == RowKind::Station     ? (col == FsColumn || col == GhColumn)
                                : kind == RowKind::Benchmark ? col != FsColumn
                                                             : true;
            if (!needed)
                continue;
            Decimal value;
            const Decimal::ParseStatus status = Decimal::ParseStored(book.Cell(row, col), &value);
            if (status == Decimal::ParseStatus::TooLong)
                return QStringLiteral("行 %1（%2）の %3 は桁数が多すぎて計算できません: 「%4」")
                    .arg(row)
                    .arg(RowName(book, row), ColumnLabel(col), book.Text(row, col));
            if (status != Decimal::ParseStatus::Ok)
                return QStringLiteral("行 %1（%2）の %3 が数値ではありません: 「%4」")
                    .arg(row)
                    .arg(RowName(book, row), ColumnLabel(col), book.Text(row, col));
        }
    }
    return {};
}

// The file's name without its extension, as a job name typed at START would be; a line of a
// GSI file adds its number ("day1-路線2"), as it has no level database file yet.
QString JobNameOf(const Program::Source& source) {
    const QFileInfo file(source.path);
    if (source.kind == Program::Source::Kind::GsiLine)
        return QStringLiteral("%1-路線%2")
            .arg(file.completeBaseName(), QString::number(source.line));
    QString name = file.fileName();
    if (name.endsWith(QLatin1String(".ldb"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

}  // namespace

bool ContinueViewedJob(Program& p, QWidget* viewer) {
    const FieldBook& opened = p.ViewerBook();
    const QString refusal = Refusal(opened);
    if (!refusal.isEmpty()) {
        p.MsgBox(QStringLiteral("このジョブは続けられません。\n") + refusal, viewer);
        return false;
    }
    const CheckResult checks = CheckFieldBook(opened);
    if (!checks.problems.empty()) {
        const RowProblem& first = checks.problems.front();
        const QString question =
            QStringLiteral(
                "検算で合わない行があります。\n行 %1（%2）: %3\n\nこのまま続けますか？（"
                "続けたあと、訂正で直せます）")
                .arg(first.row)
                .arg(first.name.isEmpty() ? QStringLiteral("名前なし") : first.name,
                     ProblemText(first));
        if (!p.Dialogs().Question(viewer, question))
            return false;
    }

    // The station after the last numbered one (0 when there is none).
    const qint16 nextStation = NextStationNumberIn(opened);
    CellTable rows = opened.Cells();

    // As START does, then the file's rows in place of the new header, in one change.
    const Program::Source source = p.ViewerSource;
    p.Book().Clear();
    p.JobName = JobNameOf(source);
    if (source.kind == Program::Source::Kind::LevelDatabase) {
        // The book is its file until it changes.
        p.JobFile = source.path;
        p.JobSaved(rows);
    } else {
        // Never over the instrument's own file: a new one beside it.
        p.JobFile = QFileInfo(source.path).dir().filePath(p.JobName + QStringLiteral(".ldb"));
        p.JobNotSaved();
    }
    if (JobRecovery* recovery = p.Recovery())
        recovery->BeginJob(p.JobName, viewer);
    p.Unload(ScreenId::Viewer);
    p.Unload(ScreenId::Main);
    p.Show(ScreenId::FieldBook);
    p.Book().TakeRows(std::move(rows));
    p.Book().GoOnFromLastSetUp(nextStation);
    p.Show(ScreenId::Station);
    return true;
}

}  // namespace kovanta
