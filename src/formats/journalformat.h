// The recovery journal's format, apart from its files and locks (journal.h). The file is text: a
// header line with the format version, then one line per change, each with the CRC-32 of its
// content, so that a last line cut short by a power cut is told apart from the complete ones
// before it.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/fieldbook.h"

namespace kovanta {

inline constexpr int kJournalVersion = 1;

// The entry screen that was showing, by what it does.
enum class JournalScreen : quint8 {
    None = 0,
    Benchmark,     // the benchmark entry of a new job
    TurningPoint,  // a turning point
    Station,       // a station
    Finished,      // the job is finished: the save, back and end choices
};

// The name a job is brought back under when the entry that held its name is damaged.
inline constexpr char16_t kUnreadableJobName[] = u"名前を読めないジョブ";

// An entry left out of the restore: its line in the file (the header is line 1), why, and what it
// seems to have been, as far as a damaged entry can still be read (empty when it cannot).
struct JournalSkip {
    qsizetype line = 0;
    QString why;
    QString what;
};

// What a journal brings back.
struct JournalContents {
    QString jobName;
    std::vector<FieldBookRow> rows;  // the header included, corrections made
    std::vector<Correction> corrections;
    Decimal currentIH;
    qint16 nextStationNo = 0;
    JournalScreen screen = JournalScreen::None;
    // The number the station screen proposes: the proposal as the last recorded or undone row
    // left it, unless the screen was shown since with another (an UNDO shows the undone number
    // once more, then proposes 0).
    qint16 shownStationNo = 0;
    QDateTime lastChange;
    bool tornTail = false;  // the last entry was cut short and is left out
    // Bytes of the header and the entries restored before the first one left out.
    qint64 completeLength = 0;
    // Entries damaged or not understood are left out, and the entries after them are restored
    // as long as they fit the book as it then stands (rows follow on from those restored).
    std::vector<JournalSkip> skipped;
    // The first entry that did not fit the book as restored, if one did not: its line, and how
    // many lines from it on were left unused. Nothing from it on is restored.
    qsizetype stopLine = 0;
    qsizetype unusedAfter = 0;
    // The first entry left out, skipped or where the restore stopped: its line and why.
    qsizetype damagedLine = 0;
    QString damage;
    // The entry holding the job's name was damaged: the job is named kUnreadableJobName.
    bool nameUnreadable = false;
    // When entries in the middle were left out: the journal to go on from, written anew (its
    // header and the entries restored, as they apply to the rows restored). Empty otherwise: the
    // file's first completeLength bytes are then exactly the entries restored.
    QByteArray restoredBytes;
    // The job was ended on purpose, but its file could not be removed then.
    bool closed = false;

    bool Damaged() const { return damagedLine > 0; }

    // Readings, the header not counted.
    qsizetype Readings() const {
        return rows.empty() ? 0 : static_cast<qsizetype>(rows.size()) - 1;
    }
};

enum class JournalReadStatus { Ok, WrongFormat, OtherVersion, Damaged };

struct JournalReadResult {
    JournalReadStatus status = JournalReadStatus::Ok;
    QString reason;  // for the user, when not Ok
    JournalContents contents;
    bool Ok() const { return status == JournalReadStatus::Ok; }
};

// Reads a journal's bytes. A last entry cut short is left out. An entry damaged or not understood
// is left out and reported, and the entries after it are still restored where they fit the book
// as it then stands; the restore stops at the first one that does not fit. A damaged first entry
// (the job's name) leaves the job named kUnreadableJobName. Anything that is not a journal of
// this version at all, or whose first entry is readable and not the job's start, is refused with
// the reason.
JournalReadResult ParseJournal(const QByteArray& bytes);
// For the user: which entries were left out and what each was, and where and why the restore
// stopped; empty when nothing was left out.
QString JournalDamageNote(const JournalContents& contents);

// The entries the journal writes, one line each.
QByteArray JournalStartEntry(const QString& jobName);
// A recorded row with the state it leaves: the instrument height and the next station number.
QByteArray JournalRowEntry(const FieldBookRow& row, const Decimal& currentIH, qint16 nextStationNo);
// The last row taken back, rowsAfter rows being left, with the state entry goes on from.
QByteArray JournalUndoEntry(qsizetype rowsAfter, const Decimal& currentIH, qint16 nextStationNo);
QByteArray JournalStateEntry(const Decimal& currentIH, qint16 nextStationNo);
QByteArray JournalClearEntry();
// The job was ended on purpose: a journal that cannot be removed is never offered again.
QByteArray JournalEndEntry();
// A correction of the book, with the state it leaves.
QByteArray JournalCorrectionEntry(const CorrectionStep& step, const Decimal& currentIH,
                                  qint16 nextStationNo);
QByteArray JournalScreenEntry(JournalScreen screen, qint16 shownStationNo);

// Entry encoding, for the tests and tools that build journals by hand.
QByteArray JournalHeader(int version = kJournalVersion);
QByteArray JournalEntry(const QStringList& fields);

}  // namespace kovanta
