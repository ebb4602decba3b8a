/*
 * Holds a levelling field book as a table of five text columns, with a row-kind vector kept
 * parallel to it, the running state (current IH and next station number), a list of corrections,
 * and cached decimals (resolution_) and widest number text (widest_). Rows come in through Record
 * and Append, leave through RemoveLastRow and Undo, or are replaced whole by TakeRows. Correct,
 * RemoveStation, InsertStation and Recompute build a CorrectionStep; Apply checks it, Make runs it
 * through a BookStore adapter, and Announce reports it. Each change calls Notify for the journal
 * before emitting the Qt signals that views follow, and a row is announced before it is put in or
 * taken out.
 */
#include "core/fieldbook.h"

#include <algorithm>

#include "core/conversions.h"
#include "core/correctionstep.h"
#include "core/correctiontext.h"
#include "core/levelling.h"

namespace kovanta {

FieldBook::FieldBook(QObject* parent) : QObject(parent) {}

// Views hear AboutToReset before the book goes, so they drop any row they still hold.
FieldBook::~FieldBook() {
    Q_EMIT AboutToReset();
}

// An out-of-range row reads as Header, so callers such as Undo may ask about rows -1 or RowCount()
// without checking first.
RowKind FieldBook::Kind(qsizetype row) const {
    if (row < 0 || row >= RowCount())
        return RowKind::Header;
    return kinds_[static_cast<size_t>(row)];
}

FieldBookRow FieldBook::Row(qsizetype row) const {
    FieldBookRow r;
    r.kind = Kind(row);
    for (int col = 0; col < kFieldBookColumns; ++col)
        r.cells[static_cast<size_t>(col)] = Text(row, col);
    return r;
}

// A text too long to store, or one with no readable leading number, gives Decimal::Overflow rather
// than a height.
Decimal FieldBook::HeightOfCell(QStringView text) {
    Decimal ih;
    switch (Decimal::ParseStored(text, &ih)) {
        case Decimal::ParseStatus::Ok:
            return ih;
        case Decimal::ParseStatus::TooLong:
            return Decimal::Overflow();
        default:
            // No number (a row 1 that is no set-up): the cell as the screens read it, 0 for none.
            if (!ReadLeadingDecimal(text, Decimal::kMaxScale, &ih))
                return Decimal::Overflow();
            return ih;
    }
}

// Only cells whose form is a number count. resolution_ rises to the cell's scale, capped at
// kMaxScale: scale 4 lifts 3 to 4, scale 2 leaves it at 3. widest_ grows to the cell's length in
// characters.
void FieldBook::Widen(QStringView cell) const {
    const CellForm form = FormOf(cell);
    if (!form.number)
        return;
    resolution_ = std::max(resolution_, std::min(form.scale, Decimal::kMaxScale));
    widest_ = std::max(widest_, static_cast<int>(cell.size()));
}

// Starts again from 3 decimals and width 0, then widens over the four height columns of every row
// after the header row 0.
void FieldBook::Survey() const {
    resolution_ = 3;
    widest_ = 0;
    for (qsizetype row = 1; row < RowCount(); ++row)
        for (int col : {BsColumn, IhColumn, FsColumn, GhColumn}) Widen(Cell(row, col));
}

// Does nothing when neither the IH nor the station number would change, so observers see no empty
// notices.
void FieldBook::SetCurrentIH(const Decimal& ih) {
    if (SameState(ih, nextStationNo_))
        return;
    SetState(ih, nextStationNo_);
    Notify(FieldBookChange::StateChanged);
    Q_EMIT StateChanged();
}

void FieldBook::SetNextStationNo(qint16 number) {
    if (nextStationNo_ == number)
        return;
    nextStationNo_ = number;
    Notify(FieldBookChange::StateChanged);
    Q_EMIT StateChanged();
}

// AboutToReset comes before anything is cleared, so views let go of rows that are still there.
// Reset follows, then StateChanged for the zeroed state.
void FieldBook::Clear() {
    Q_EMIT AboutToReset();
    cells_.Clear();
    kinds_.clear();
    corrections_.clear();
    SetState({}, 0);
    resolution_ = 3;
    Notify(FieldBookChange::Cleared);
    Q_EMIT Reset();
    Q_EMIT StateChanged();
}

void FieldBook::AppendHeader() {
    FieldBookRow header;
    header.kind = RowKind::Header;
    header.cells = {QString(), QStringLiteral("BS"), QStringLiteral("IH"), QStringLiteral("FS"),
                    QStringLiteral("GH")};
    Append(header);
}

// The new row's index is the old RowCount, given as both first and last. Widening is skipped while
// resolution_ is -1 (after TakeRows), since the cells are surveyed again before the decimals are
// used.
void FieldBook::Append(const FieldBookRow& row) {
    const qsizetype last = RowCount();
    Q_EMIT AboutToAppendRows(last, last);
    for (const QString& cell : row.cells) cells_.AppendCell(cell);
    kinds_.push_back(row.kind);
    if (resolution_ >= 0 && row.kind != RowKind::Header)
        for (int col : {BsColumn, IhColumn, FsColumn, GhColumn})
            Widen(row.cells[static_cast<size_t>(col)]);
    Notify(FieldBookChange::RowAppended);
    Q_EMIT RowsAppended(last, last);
}

// A benchmark or turning point carries the new IH in its own IH cell. A station keeps the current
// IH.
void FieldBook::Record(const FieldBookRow& row, qint16 nextStationNo) {
    const bool setUp = row.kind == RowKind::Benchmark || row.kind == RowKind::TurningPoint;
    RecordWith(row, setUp ? HeightOfCell(row.ih()) : currentIH_, nextStationNo);
}

void FieldBook::Record(const FieldBookRow& row, const Decimal& currentIH, qint16 nextStationNo) {
    RecordWith(row, currentIH, nextStationNo);
}

// The state is set before Append, so the RowAppended notice goes to the journal with the new state
// already in place. StateChanged comes only once the row is in.
void FieldBook::RecordWith(const FieldBookRow& row, const Decimal& ih, qint16 nextStationNo) {
    const bool stateChanged = !SameState(ih, nextStationNo);
    SetState(ih, nextStationNo);
    Append(row);
    if (stateChanged)
        Q_EMIT StateChanged();
}

// An empty book is left alone. Otherwise the row, the resolution, the correction marks and the
// state all change before any notice goes out.
void FieldBook::RemoveLastRow(const Decimal& ih, qint16 nextStationNo) {
    const qsizetype last = RowCount() - 1;
    if (last < 0)
        return;
    // The row and the state it leaves are one change, so that no observer ever sees one without
    // the other.
    Q_EMIT AboutToRemoveLastRow(last);
    cells_.RemoveRow(last);
    kinds_.pop_back();
    ResolutionMayDrop();
    // A corrected cell taken back with its row stays in the list, said to be taken back.
    MarkRowTakenBack(corrections_, last);
    const bool stateChanged = !SameState(ih, nextStationNo);
    SetState(ih, nextStationNo);
    Notify(FieldBookChange::LastRowRemoved);
    if (stateChanged)
        Q_EMIT StateChanged();
    Q_EMIT LastRowRemoved(last);
}

// Decides from the last row and the one before it what the last row was, and which state taking it
// back must restore.
UndoOutcome FieldBook::Undo() {
    const qsizetype last = RowCount() - 1;
    const qsizetype before = last - 1;
    if (last >= 1 && Kind(last) == RowKind::Station) {
        // The station is read again under its own number, however many are undone; the number
        // after it, or 0 after a second UNDO, would record it under another.
        const double number = RoundHalfToEven(ParseLeadingNumber(Text(last, NameColumn)));
        // The name's leading number is rounded half to even and clamped to the qint16 range: a
        // name "12.5" gives 12, and one reading 40000 gives 32767.
        RemoveLastRow(currentIH_, static_cast<qint16>(std::clamp(number, -32768.0, 32767.0)));
        return UndoOutcome::StationRemoved;
    }
    if (last == 2) {
        // The set-up of row 1 (normally the benchmark): exactly its IH cell.
        RemoveLastRow(HeightOfCell(Cell(1, IhColumn)), nextStationNo_);
        return UndoOutcome::TurningPointToStations;
    }
    // Only the benchmark is left; taking it back would abandon the job, so nothing is removed
    // here.
    if (last == 1)
        return UndoOutcome::AbandonJob;
    if (last <= 0)
        return UndoOutcome::NothingRecorded;
    // Example: a station with FS 1.500 and GH 10.000 restores IH 11.500.
    if (Kind(before) == RowKind::Station) {
        // The set-up the station was read from: IH = GH + FS, each cell as a height cell reads.
        RemoveLastRow(HeightOfCell(Cell(before, FsColumn)) + HeightOfCell(Cell(before, GhColumn)),
                      nextStationNo_);
        return UndoOutcome::TurningPointToStations;
    }
    // The row before is itself a set-up, so its IH cell is the state to return to.
    RemoveLastRow(HeightOfCell(Cell(before, IhColumn)), nextStationNo_);
    return UndoOutcome::TurningPointToTurning;
}

// Row 0 is the header and row 1 the benchmark; after that an empty BS marks a station, and any BS
// text marks a turning point.
RowKind FieldBook::InferKind(qsizetype row, QStringView bs) {
    if (row == 0)
        return RowKind::Header;
    if (row == 1)
        return RowKind::Benchmark;
    return bs.isEmpty() ? RowKind::Station : RowKind::TurningPoint;
}

// Kinds are inferred before the table is reshaped. A table with another column count is copied
// cell by cell into kFieldBookColumns columns. Views keep the old book until AboutToReset, just
// before the swap.
void FieldBook::TakeRows(CellTable&& rows) {
    std::vector<RowKind> kinds;
    kinds.reserve(static_cast<size_t>(rows.Rows()));
    for (qsizetype row = 0; row < rows.Rows(); ++row)
        kinds.push_back(InferKind(row, rows.Cell(row, BsColumn)));
    if (rows.Columns() != kFieldBookColumns) {
        CellTable copy(kFieldBookColumns);
        for (qsizetype row = 0; row < rows.Rows(); ++row)
            for (int col = 0; col < kFieldBookColumns; ++col) copy.AppendCell(rows.Cell(row, col));
        rows = std::move(copy);
    }
    Q_EMIT AboutToReset();
    cells_ = std::move(rows);
    kinds_ = std::move(kinds);
    corrections_.clear();
    // -1 means the decimals are unknown until the cells are surveyed again.
    resolution_ = -1;
    Notify(FieldBookChange::Replaced);
    Q_EMIT Reset();
}

// ---------------------------------------------------------------------------------------------
// Corrections
// ---------------------------------------------------------------------------------------------

void FieldBook::GoOnFromLastSetUp(qint16 nextStationNo) {
    // Both the station number and the IH change here, but observers get one StateChanged, and none
    // when neither moved.
    const Decimal before = currentIH_;
    const qint16 stationBefore = nextStationNo_;
    nextStationNo_ = nextStationNo;
    FollowLastSetUp();
    if (SameState(before, stationBefore))
        return;
    Notify(FieldBookChange::StateChanged);
    Q_EMIT StateChanged();
}

// Searches back from the last row and stops at row 1. If no set-up is found, the state is left as
// it was.
void FieldBook::FollowLastSetUp() {
    for (qsizetype r = RowCount() - 1; r >= 1; --r) {
        if (Kind(r) == RowKind::Benchmark || Kind(r) == RowKind::TurningPoint) {
            SetState(HeightOfCell(Cell(r, IhColumn)), nextStationNo_);
            return;
        }
    }
}

namespace {

// The running book's cells as a store for a correction step.
struct BookStore {
    // book.Kind reads the same kinds_ vector that kinds refers to, so RemoveRow and InsertStation
    // must change both together to keep rows and kinds aligned.
    FieldBook& book;
    CellTable& cells;
    std::vector<RowKind>& kinds;
    qsizetype RowCount() const { return book.RowCount(); }
    RowKind Kind(qsizetype row) const { return book.Kind(row); }
    QStringView Cell(qsizetype row, int col) const { return cells.Cell(row, col); }
    void SetCell(qsizetype row, int col, const QString& text) { cells.SetCell(row, col, text); }
    void RemoveRow(qsizetype row) {
        cells.RemoveRow(row);
        kinds.erase(kinds.begin() + static_cast<std::ptrdiff_t>(row));
    }
    void InsertStation(qsizetype row, const QString& number, const QString& fs) {
        cells.InsertRow(row, {number, {}, {}, fs, {}});
        kinds.insert(kinds.begin() + static_cast<std::ptrdiff_t>(row), RowKind::Station);
    }
    // Rewrites IH and GH from the first row to the end of the book, or that row alone for a
    // station. It returns the last row rewritten and keeps the longest height text for Make.
    qsizetype WorkOutFrom(qsizetype first) {
        HeightChain chain(SetUpIhOf(*this, first));
        // A station's reading is no set-up: it changes its own GH only.
        const bool alone = Kind(first) == RowKind::Station;
        qsizetype last = first;
        // A raw pointer is enough because RewriteRows changes cells only, never kinds.
        const RowKind* k = kinds.data();
        const qsizetype end = alone ? first + 1 : RowCount();
        cells.RewriteRows(first, end, [&](qsizetype row, QStringView* c) {
            chain.Next(k[row], c[BsColumn], c[FsColumn], &c[IhColumn], &c[GhColumn]);
            last = row;
        });
        longest = std::max(longest, chain.LongestText());
        return last;
    }
    int longest = 0;  // the longest height text written
};

}  // namespace

// After a step succeeds, widest_ grows to cover the heights written and the typed texts. lastStep_
// is kept for Announce to choose its signal.
bool FieldBook::Make(const CorrectionStep& step, qsizetype* lastChanged, bool* setUpChanged) {
    BookStore store{*this, cells_, kinds_};
    if (!MakeCorrectionStep(store, corrections_, step, lastChanged, setUpChanged))
        return false;
    ResolutionMayDrop();
    widest_ = std::max({widest_, store.longest, static_cast<int>(step.text.size()),
                        static_cast<int>(step.fs.size())});
    lastStep_ = step;
    return true;
}

bool FieldBook::HeightsFit(qsizetype first, int column, QStringView text, bool newStation) const {
    // Every height a correction works out is a sum of at most 2 × rows + 1 figures of the book,
    // the corrected one among them: one digit more than their widest text for each digit of
    // that count, at the book's decimals. Where that fits in exact arithmetic, so does every
    // height (the usual case, decided without a look at the rows).
    const int decimals = Resolution();  // surveys the cells when it must, and so widest_
    // Counts the digits of 2 × rows + 1. With 50 rows, n = 101 gives terms 3; with widest 8 and 3
    // decimals, 3 + 8 + 3 = 14 ≤ 38, so it fits without a walk.
    int terms = 1;
    for (qsizetype n = 2 * RowCount() + 1; n >= 10; n /= 10) ++terms;
    if (terms + std::max(widest_, static_cast<int>(text.size())) + decimals <= 38)
        return true;
    // Otherwise it works the chain out on the read cells with the new text put in, writing
    // nothing, and stops at the first overflow.
    HeightChain chain(SetUpIhOf(*this, first), false);
    const bool alone = newStation || Kind(first) == RowKind::Station;
    const qsizetype end = alone ? first + 1 : RowCount();
    for (qsizetype row = first; row < end && !chain.Overflowed(); ++row) {
        // The row being inserted does not exist yet, so its cells start empty apart from the typed
        // column, and it counts as a station.
        const bool added = newStation && row == first;
        std::array<QStringView, kFieldBookColumns> c;
        if (!added)
            for (int col = 0; col < kFieldBookColumns; ++col)
                c[static_cast<size_t>(col)] = Cell(row, col);
        if (row == first)
            c[static_cast<size_t>(column)] = text;
        chain.Next(added ? RowKind::Station : Kind(row), c[BsColumn], c[FsColumn], &c[IhColumn],
                   &c[GhColumn]);
    }
    return !chain.Overflowed();
}

void FieldBook::Apply(const CorrectionStep& step) {
    // Views of the rows hear of a row put in or taken out before it happens, so the step is
    // checked first as MakeCorrectionStep checks it.
    switch (step.kind) {
        case Correction::Kind::Changed:
            break;
        case Correction::Kind::Removed:
            if (step.row < 1 || step.row >= RowCount() || Kind(step.row) != RowKind::Station)
                return;
            Q_EMIT AboutToRemoveRow(step.row);
            break;
        case Correction::Kind::Inserted:
            if (step.row < 2 || step.row > RowCount())
                return;
            Q_EMIT AboutToInsertRow(step.row);
            break;
        case Correction::Kind::Recomputed:
            break;
    }
    qsizetype last = step.row;
    bool setUp = false;
    const Decimal before = currentIH_;
    const qint16 stationBefore = nextStationNo_;
    if (!Make(step, &last, &setUp))
        return;
    if (setUp)
        FollowLastSetUp();
    // A station put in as the last row moves the next station number to follow its name, or keeps
    // the number when the name gives none.
    if (step.kind == Correction::Kind::Inserted && step.row == RowCount() - 1)
        nextStationNo_ =
            NextStationNumberAfterName(Cell(step.row, NameColumn)).value_or(nextStationNo_);
    Announce(step.row, last, !SameState(before, stationBefore));
}

// Chooses the row signal by lastStep_.kind. StateChanged follows only when the state moved, and
// CorrectionsChanged always comes last.
void FieldBook::Announce(qsizetype first, qsizetype last, bool stateChanged) {
    // The journal first, as for every change, then the views.
    Notify(FieldBookChange::Corrected);
    switch (lastStep_.kind) {
        case Correction::Kind::Changed:
            Q_EMIT CellsChanged(first, last);
            break;
        case Correction::Kind::Removed:
            Q_EMIT RowRemoved(first);
            break;
        case Correction::Kind::Inserted:
            Q_EMIT RowInserted(first);
            break;
        case Correction::Kind::Recomputed:
            Q_EMIT CellsChanged(first, last);
            break;
    }
    if (stateChanged)
        Q_EMIT StateChanged();
    Q_EMIT CorrectionsChanged();
}

namespace {

// The typed text is quoted trimmed, as the user sees it in the message.
QString HeightsBeyondRefusal(const QString& typed) {
    return QStringLiteral(
               "「%1」では、計算し直す高さの桁数が多すぎて正確に計算できません。訂正しませんでした"
               "。")
        .arg(typed.trimmed());
}

}  // namespace

CorrectionOutcome FieldBook::Correct(qsizetype row, int column, const QString& typed,
                                     const QDateTime& when) {
    CorrectionOutcome outcome;
    if (row < 1 || row >= RowCount()) {
        outcome.message = QStringLiteral("訂正する行がありません。");
        return outcome;
    }
    // The typed text is first brought to the cell's stored form at the book's decimals. A refusal
    // is passed on as the message.
    const CorrectedText text =
        CorrectedCellText(Kind(row), column, typed, Cell(row, column), Resolution());
    if (!text.ok) {
        outcome.message = text.refusal;
        return outcome;
    }
    // Typing what the cell already holds records no correction.
    if (text.text == Cell(row, column)) {
        outcome.status = CorrectionOutcome::Status::Unchanged;
        return outcome;
    }
    // A name changes no height, so only height columns are checked for exact arithmetic.
    if (column != NameColumn && !HeightsFit(row, column, text.text, false)) {
        outcome.message = HeightsBeyondRefusal(typed);
        return outcome;
    }
    CorrectionStep step;
    step.kind = Correction::Kind::Changed;
    step.row = row;
    step.column = column;
    step.text = text.text;
    step.when = when;
    Apply(step);
    outcome.status = CorrectionOutcome::Status::Done;
    return outcome;
}

CorrectionOutcome FieldBook::RemoveStation(qsizetype row, const QDateTime& when) {
    CorrectionOutcome outcome;
    // Benchmarks and turning points set the IH of the rows after them, so only stations may be
    // removed.
    if (row < 1 || row >= RowCount() || Kind(row) != RowKind::Station) {
        outcome.message = QStringLiteral(
            "削除できるのは中間点だけです。水準点と転点は器械点が変わるため削除できません（最後の行"
            "は UNDO で取り消せます）。");
        return outcome;
    }
    CorrectionStep step;
    step.kind = Correction::Kind::Removed;
    step.row = row;
    step.when = when;
    Apply(step);
    outcome.status = CorrectionOutcome::Status::Done;
    return outcome;
}

CorrectionOutcome FieldBook::InsertStation(qsizetype after, const QString& number,
                                           const QString& fs, const QDateTime& when) {
    CorrectionOutcome outcome;
    if (after < 1 || after >= RowCount()) {
        outcome.message = QStringLiteral("中間点は水準点より後に挿入してください。");
        return outcome;
    }
    // The number needs no decimals; the FS reading takes the book's decimals. A refusal of the
    // number is reported before one of the reading.
    const CorrectedText no = CorrectedCellText(RowKind::Station, NameColumn, number, {});
    const CorrectedText reading =
        CorrectedCellText(RowKind::Station, FsColumn, fs, {}, Resolution());
    if (!no.ok || !reading.ok) {
        outcome.message = !no.ok ? no.refusal : reading.refusal;
        return outcome;
    }
    if (!HeightsFit(after + 1, FsColumn, reading.text, true)) {
        outcome.message = HeightsBeyondRefusal(fs);
        return outcome;
    }
    CorrectionStep step;
    step.kind = Correction::Kind::Inserted;
    step.row = after + 1;
    step.text = no.text;
    step.fs = reading.text;
    step.when = when;
    Apply(step);
    outcome.status = CorrectionOutcome::Status::Done;
    return outcome;
}

CorrectionOutcome FieldBook::Recompute(qsizetype row, const QDateTime& when) {
    CorrectionOutcome outcome;
    if (row < 1 || row >= RowCount()) {
        outcome.message = QStringLiteral("計算し直す行がありません。");
        return outcome;
    }
    CorrectionStep step;
    step.kind = Correction::Kind::Recomputed;
    step.row = row;
    step.when = when;
    const size_t listed = corrections_.size();
    Apply(step);
    // Done only when the step added an entry to the corrections list; a recompute that changed
    // nothing is reported Unchanged.
    outcome.status = corrections_.size() == listed ? CorrectionOutcome::Status::Unchanged
                                                   : CorrectionOutcome::Status::Done;
    return outcome;
}

// Every data row is repainted so the grid can show the restored marks; an empty list repaints
// nothing.
void FieldBook::RestoreCorrections(std::vector<Correction> corrections) {
    corrections_ = std::move(corrections);
    Q_EMIT CorrectionsChanged();
    if (!corrections_.empty())
        Q_EMIT CellsChanged(1, RowCount() - 1);
}

namespace {

// A change of one cell, which the grid marks on that cell.
bool MarksCell(const Correction& c) {
    // A removed or inserted row has no single cell to mark.
    return c.kind == Correction::Kind::Changed || c.kind == Correction::Kind::Recomputed;
}

}  // namespace

// Matches by liveRow, the row where the cell now is. The pointers point into corrections_ and hold
// only until that list changes.
std::vector<const Correction*> FieldBook::CorrectionsOf(qsizetype row, int column) const {
    std::vector<const Correction*> found;
    for (const Correction& c : corrections_)
        if (c.liveRow == row && c.column == column && MarksCell(c))
            found.push_back(&c);
    return found;
}

bool FieldBook::IsCorrected(qsizetype row, int column) const {
    // An uncorrected book answers without a scan, as the grid asks for every cell.
    if (corrections_.empty())
        return false;
    for (const Correction& c : corrections_)
        if (c.liveRow == row && c.column == column && MarksCell(c))
            return true;
    return false;
}

}  // namespace kovanta
