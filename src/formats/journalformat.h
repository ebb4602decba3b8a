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

// What a journal brings back.
struct JournalContents {
    QString jobName;
    std::vector<FieldBookRow> rows;  // the header included, corrections made
    std::vector<Correction> corrections;
    double currentIH = 0;
    qint16 nextStationNo = 0;
    JournalScreen screen = JournalScreen::None;
    // The number the station screen proposes: the proposal as the last recorded or undone row
    // left it, unless the screen was shown since with another (an UNDO shows the undone number
    // once more, then proposes 0).
    qint16 shownStationNo = 0;
    QDateTime lastChange;
    bool tornTail = false;      // the last entry was cut short and is left out
    qint64 completeLength = 0;  // bytes of the header and the entries restored
    // The first entry that was damaged or not understood, if one was: its line in the file (the
    // header is line 1), why, and how many lines after it were left unused. Every entry before
    // it is restored.
    qsizetype damagedLine = 0;
    QString damage;
    qsizetype unusedAfter = 0;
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

// Reads a journal's bytes. Complete entries up to the first incomplete, damaged or not understood
// one are taken, and that one is reported; anything that is not a journal of this version at all,
// or whose job's start cannot be read, is refused with the reason.
JournalReadResult ParseJournal(const QByteArray& bytes);
// For the user: which entry was damaged and how many after it could not be used; empty when
// none was.
QString JournalDamageNote(const JournalContents& contents);

// The entries the journal writes, one line each.
QByteArray JournalStartEntry(const QString& jobName);
// A recorded row with the state it leaves: the instrument height and the next station number.
QByteArray JournalRowEntry(const FieldBookRow& row, double currentIH, qint16 nextStationNo);
// The last row taken back, rowsAfter rows being left, with the state entry goes on from.
QByteArray JournalUndoEntry(qsizetype rowsAfter, double currentIH, qint16 nextStationNo);
QByteArray JournalStateEntry(double currentIH, qint16 nextStationNo);
QByteArray JournalClearEntry();
// The job was ended on purpose: a journal that cannot be removed is never offered again.
QByteArray JournalEndEntry();
// A correction of the book, with the state it leaves.
QByteArray JournalCorrectionEntry(const CorrectionStep& step, double currentIH,
                                  qint16 nextStationNo);
QByteArray JournalScreenEntry(JournalScreen screen, qint16 shownStationNo);

// Entry encoding, for the tests and tools that build journals by hand.
QByteArray JournalHeader(int version = kJournalVersion);
QByteArray JournalEntry(const QStringList& fields);

}  // namespace kovanta
