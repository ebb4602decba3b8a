// The field book: the one record of a levelling line. Row 0 is the header ("", "BS", "IH", "FS",
// "GH" for a running job, the file's own texts for an opened one); every later row is one
// reading of a known kind, its cells kept as the texts that were recorded (to the book's
// resolution, below), because UNDO, the files and the printout work from those texts.
//
// A running job's book also carries the two values the entry screens continue from: the
// instrument height of the current set-up and the station number to propose next. They change
// only with the book (a recorded row, an UNDO, a new job), never on their own.
//
// A book has a resolution: the most decimals any of its number cells has, three at least (a book
// typed at the screens has three; one continued from a file in 0.01 mm five). Entry and
// corrections keep readings to it, so that every height follows exactly from the readings.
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

    // The instrument height entry goes on from, exactly: the IH cell of the set-up's row.
    // Overflowed when that cell holds a number beyond exact arithmetic; entry then refuses to
    // record anything that needs it.
    const Decimal& CurrentIH() const { return currentIH_; }
    qint16 NextStationNo() const { return nextStationNo_; }
    void SetCurrentIH(const Decimal& ih);
    void SetNextStationNo(qint16 number);
    // The most decimals of any number cell (BS, IH, FS or GH as the checks read it), at least
    // three and at most Decimal::kMaxScale.
    int Resolution() const {
        if (resolution_ < 0)
            Survey();
        return resolution_;
    }

    // A new job: no rows, no instrument height, station 0 proposed.
    void Clear();
    // Row 0 of a running job.
    void AppendHeader();
    // Appends one reading at the bottom.
    void Append(const FieldBookRow& row);
    // Records a reading together with the values entry goes on from, as one change. A benchmark
    // or a turning point starts a set-up: entry goes on from exactly its IH cell.
    void Record(const FieldBookRow& row, qint16 nextStationNo);
    // The same with the instrument height entry goes on from given.
    void Record(const FieldBookRow& row, const Decimal& currentIH, qint16 nextStationNo);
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
    // The instrument height a set-up row's IH cell gives.
    static Decimal HeightOfCell(QStringView text);
    // Records a row with the state entry goes on from.
    void RecordWith(const FieldBookRow& row, const Decimal& ih, qint16 nextStationNo);
    // The change a step makes, without telling anyone; false when it cannot be made.
    bool Make(const CorrectionStep& step, qsizetype* lastChanged, bool* setUpChanged);
    // Whether every height worked out again from row on, with the cell of column holding text,
    // stays within exact arithmetic.
    // newStation: the row is a station put in there.
    bool HeightsFit(qsizetype row, int column, QStringView text, bool newStation) const;
    // After a set-up changed: entry goes on from the last set-up's IH.
    void FollowLastSetUp();
    void Announce(qsizetype first, qsizetype last, bool stateChanged);
    // Removes the last row and sets the instrument height entry goes on from.
    void RemoveLastRow(const Decimal& ih, qint16 nextStationNo);
    bool SameState(const Decimal& ih, qint16 nextStationNo) const {
        return ih.SameAs(currentIH_) && nextStationNo == nextStationNo_;
    }
    void SetState(const Decimal& ih, qint16 nextStationNo) {
        currentIH_ = ih;
        nextStationNo_ = nextStationNo;
    }
    // The resolution once rows that may have set it went (an UNDO, a correction): worked out
    // again when next asked for. A book of three decimals has no fewer, so it keeps it.
    void ResolutionMayDrop() {
        if (resolution_ != 3)
            resolution_ = -1;
    }
    // Takes the resolution and the width of the cells from the cells.
    void Survey() const;
    void Widen(QStringView cell) const;
    void Notify(FieldBookChange change) {
        if (observer_)
            observer_->BookChanged(*this, change);
    }

    CellTable cells_{kFieldBookColumns};
    std::vector<RowKind> kinds_;
    Decimal currentIH_;
    qint16 nextStationNo_ = 0;
    mutable int resolution_ = 3;  // -1: to be worked out from the cells
    // The longest number cell's text, or longer: a bound on the book's figures that tells
    // whether a correction could take a height beyond exact arithmetic at all.
    mutable int widest_ = 0;
    FieldBookObserver* observer_ = nullptr;
    std::vector<Correction> corrections_;
    CorrectionStep lastStep_;
};

}  // namespace kovanta
