// The field book: the one record of a levelling line. Row 0 is the header ("", "BS", "IH", "FS",
// "GH" for a running job, the file's own texts for an opened one); every later row is one
// reading of a known kind, its cells kept as the texts that were recorded (rounded to three
// decimals), because UNDO, the files and the printout work from those texts.
//
// A running job's book also carries the two values the entry screens continue from: the
// instrument height of the current set-up and the station number to propose next. They change
// only with the book (a recorded row, an UNDO, a new job), never on their own.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringView>
#include <array>
#include <vector>

#include "core/celltable.h"
#include "core/corrections.h"
#include "core/decimal.h"

namespace kovanta {

enum class RowKind : quint8 { Header, Benchmark, TurningPoint, Station };

// Columns of every field book.
enum FieldBookColumn : int { NameColumn = 0, BsColumn, IhColumn, FsColumn, GhColumn };
inline constexpr int kFieldBookColumns = 5;

// One row as recorded. A cell the kind leaves empty is the empty text.
struct FieldBookRow {
    RowKind kind = RowKind::Station;
    std::array<QString, kFieldBookColumns> cells;

    const QString& name() const { return cells[NameColumn]; }
    const QString& bs() const { return cells[BsColumn]; }
    const QString& ih() const { return cells[IhColumn]; }
    const QString& fs() const { return cells[FsColumn]; }
    const QString& gh() const { return cells[GhColumn]; }
};

// What UNDO did, for the screen that shows the result.
enum class UndoOutcome {
    StationRemoved,          // a station row went; propose its number again
    TurningPointToStations,  // a turning point after row 1 went; go on with stations
    TurningPointToTurning,   // a turning point after a turning point went; go on with those
    AbandonJob,              // only row 1 was left: the job is given up, no row removed
    NothingRecorded,         // only the header was left: back to the start
};

class FieldBook;

// What one change did to a book, as its observer hears of it.
enum class FieldBookChange {
    Cleared,         // no rows, no instrument height, station 0 proposed
    RowAppended,     // the last row is new; the state is the one recorded with it
    LastRowRemoved,  // the last row went; the state is the one entry goes on from
    StateChanged,    // only the instrument height or the station proposal moved
    Replaced,        // every row was replaced
    Corrected,       // Corrections().back() was made; the state is the one it leaves
};

// What a correction asked of the book came to.
struct CorrectionOutcome {
    enum class Status { Done, Unchanged, Refused };
    Status status = Status::Refused;
    QString message;  // Refused: why, for the user
    bool Done() const { return status == Status::Done; }
};

// Hears of each change synchronously, with the book already in its new state and before any
// signal that the change is done goes out, so that it runs ahead of every view of the book (the
// recovery journal).
class FieldBookObserver {
  public:
    virtual ~FieldBookObserver() = default;
    virtual void BookChanged(const FieldBook& book, FieldBookChange change) = 0;
};

class FieldBook : public QObject {
    Q_OBJECT
  public:
    explicit FieldBook(QObject* parent = nullptr);

    // Rows, the header included.
    qsizetype RowCount() const { return static_cast<qsizetype>(kinds_.size()); }
    bool IsEmpty() const { return kinds_.empty(); }
    RowKind Kind(qsizetype row) const;
    // The text of a cell; empty outside the book. The view is valid until the book next changes.
    QStringView Cell(qsizetype row, int col) const { return cells_.Cell(row, col); }
    QString Text(qsizetype row, int col) const { return cells_.Text(row, col); }
    FieldBookRow Row(qsizetype row) const;
    const CellTable& Cells() const { return cells_; }

    // The instrument height entry goes on from: the IH cell of the set-up's row, as a number for
    // the echoes and exactly for recording. The exact value is overflowed when the height is
    // beyond exact arithmetic (a saturated reading); entry then goes on in floating point.
    double CurrentIH() const { return currentIH_; }
    const Decimal& ExactCurrentIH() const { return exactIH_; }
    qint16 NextStationNo() const { return nextStationNo_; }
    // An instrument height given as a number (as the recovery journal keeps it): exactly the
    // shortest decimal that reads back as it.
    void SetCurrentIH(double ih);
    void SetNextStationNo(qint16 number);

    // A new job: no rows, no instrument height, station 0 proposed.
    void Clear();
    // Row 0 of a running job.
    void AppendHeader();
    // Appends one reading at the bottom.
    void Append(const FieldBookRow& row);
    // Records a reading together with the values entry goes on from, as one change. A benchmark
    // or a turning point starts a set-up: entry goes on from exactly its IH cell.
    void Record(const FieldBookRow& row, qint16 nextStationNo);
    // The same with the instrument height given as a number (read as SetCurrentIH reads it).
    void Record(const FieldBookRow& row, double currentIH, qint16 nextStationNo);
    // UNDO on the running book: removes the last row where the rules say so and sets the
    // instrument height the line goes on from; a station undone is proposed again.
    UndoOutcome Undo();
    // Replaces the whole book by rows read from a file. Row 0 is the header, row 1 the benchmark;
    // a later row with a BS is a turning point, one without a station.
    void TakeRows(CellTable&& rows);
    // A running job made of a file's rows: entry goes on from exactly the IH cell of the last
    // set-up (the benchmark when there is no turning point), proposing nextStationNo.
    void GoOnFromLastSetUp(qint16 nextStationNo);

    // Corrections (訂正). A corrected reading is written into its cell and every height that
    // follows from it is worked out again at once; the change is kept in Corrections(). A
    // station's FS changes its GH only; a benchmark's or turning point's reading changes that
    // row and every later one. Entry goes on from the last set-up's IH as it then stands.
    CorrectionOutcome Correct(qsizetype row, int column, const QString& typed,
                              const QDateTime& when = QDateTime::currentDateTime());
    // Takes a station out; no other row changes.
    CorrectionOutcome RemoveStation(qsizetype row,
                                    const QDateTime& when = QDateTime::currentDateTime());
    // Puts a station in after row (a reading of the set-up that row belongs to); its GH follows
    // from that set-up's IH. number and fs are read as a correction reads them. A station put in
    // at the end of the book moves the proposal on past its number, as one recorded there would.
    CorrectionOutcome InsertStation(qsizetype after, const QString& number, const QString& fs,
                                    const QDateTime& when = QDateTime::currentDateTime());
    // Works out row's heights again from the readings, and every later height where row is a
    // set-up (高さを計算し直す: a row that does not agree with its readings put right). Every IH
    // and GH cell that changes is kept in Corrections() with its value before; Unchanged when
    // none would.
    CorrectionOutcome Recompute(qsizetype row,
                                const QDateTime& when = QDateTime::currentDateTime());
    // Makes a change as it was made before (from the recovery journal).
    void Apply(const CorrectionStep& step);
    const std::vector<Correction>& Corrections() const { return corrections_; }
    // The list of corrections of a book brought back as it was (its rows already corrected).
    void RestoreCorrections(std::vector<Correction> corrections);
    // The step that made the last correction, as the journal keeps it.
    const CorrectionStep& LastStep() const { return lastStep_; }
    // Every correction of the cell, oldest first (none for a cell never corrected).
    std::vector<const Correction*> CorrectionsOf(qsizetype row, int column) const;
    bool IsCorrected(qsizetype row, int column) const;

    // One observer at most; null removes it. The book does not own it.
    void SetObserver(FieldBookObserver* observer) { observer_ = observer; }
    FieldBookObserver* Observer() const { return observer_; }

    // The kind a file's row has by the rule above.
    static RowKind InferKind(qsizetype row, QStringView bs);

    // A book going away tells its views first, as a reset whose end is QObject::destroyed.
    ~FieldBook() override;

  Q_SIGNALS:
    // Each change of the rows is told twice, as item models need it: just before, with the rows
    // as they were, and once done. Nothing else happens to the book in between.
    void AboutToAppendRows(qsizetype first, qsizetype last);
    void RowsAppended(qsizetype first, qsizetype last);
    void AboutToRemoveLastRow(qsizetype row);
    void LastRowRemoved(qsizetype row);
    void AboutToReset();
    void Reset();
    void StateChanged();
    // Cells of rows first to last changed (a correction and the heights after it), told once
    // for the whole run however long it is.
    void CellsChanged(qsizetype first, qsizetype last);
    // A station put in or taken out (the rows after it move by one), told before and after.
    void AboutToInsertRow(qsizetype row);
    void RowInserted(qsizetype row);
    void AboutToRemoveRow(qsizetype row);
    void RowRemoved(qsizetype row);
    void CorrectionsChanged();

  private:
    // An instrument height and its exact value.
    struct Height {
        double value = 0;
        Decimal exact;
        static Height OfCell(QStringView text);
        static Height OfNumber(double value);
    };
    // Records a row with the state entry goes on from.
    void RecordWith(const FieldBookRow& row, const Height& ih, qint16 nextStationNo);
    // The change a step makes, without telling anyone; false when it cannot be made.
    bool Make(const CorrectionStep& step, qsizetype* lastChanged, bool* setUpChanged);
    // After a set-up changed: entry goes on from the last set-up's IH.
    void FollowLastSetUp();
    void Announce(qsizetype first, qsizetype last, bool stateChanged);
    // Removes the last row and sets the instrument height entry goes on from.
    void RemoveLastRow(const Height& ih, qint16 nextStationNo);
    bool SameState(const Height& ih, qint16 nextStationNo) const {
        return ih.value == currentIH_ && ih.exact.Overflowed() == exactIH_.Overflowed() &&
               ih.exact.Compare(exactIH_) == 0 && nextStationNo == nextStationNo_;
    }
    void SetState(const Height& ih, qint16 nextStationNo) {
        currentIH_ = ih.value;
        exactIH_ = ih.exact;
        nextStationNo_ = nextStationNo;
    }
    void Notify(FieldBookChange change) {
        if (observer_)
            observer_->BookChanged(*this, change);
    }

    CellTable cells_{kFieldBookColumns};
    std::vector<RowKind> kinds_;
    double currentIH_ = 0;
    Decimal exactIH_;
    qint16 nextStationNo_ = 0;
    FieldBookObserver* observer_ = nullptr;
    std::vector<Correction> corrections_;
    CorrectionStep lastStep_;
};

}  // namespace kovanta
