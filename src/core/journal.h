// The recovery journal of a running job: every change to its field book, and the screen entry is
// on, written and synced to a file in the user's state folder before the change is shown, so that
// a job cut short by a crash or a power cut can be brought back at the next start.
//
// One file per running job, held with an exclusive lock for as long as the job runs; a journal
// nobody holds was left behind. The file is text: a header line with the format version, then
// one line per change, each with the CRC-32 of its content, so that a last line cut short by a
// power cut is told apart from the complete ones before it.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/fieldbook.h"

namespace kovanta {

inline constexpr int kJournalVersion = 1;

// The folder journals live in: $XDG_STATE_HOME/kovanta, else ~/.local/state/kovanta.
QString JournalFolder();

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
    std::vector<FieldBookRow> rows;  // the header included
    double currentIH = 0;
    qint16 nextStationNo = 0;
    JournalScreen screen = JournalScreen::None;
    // The number the station screen proposes: the proposal as the last recorded or undone row
    // left it, unless the screen was shown since with another (an UNDO shows the undone number
    // once more, then proposes 0).
    qint16 shownStationNo = 0;
    QDateTime lastChange;
    bool tornTail = false;      // the last entry was cut short and is left out
    qint64 completeLength = 0;  // bytes of the header and the complete entries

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

// Reads a journal's bytes. Complete entries up to the first incomplete or damaged one are
// taken; anything that is not a journal of this version at all is refused with the reason.
JournalReadResult ParseJournal(const QByteArray& bytes);

// A journal left behind, locked by this process while it is offered, so that a second program
// starting at the same time does not offer it too.
class LeftJournal {
  public:
    LeftJournal(QString path, int fd, JournalContents contents);
    ~LeftJournal();
    LeftJournal(LeftJournal&& other) noexcept;
    LeftJournal& operator=(LeftJournal&& other) noexcept;
    LeftJournal(const LeftJournal&) = delete;

    const QString& Path() const { return path_; }
    const JournalContents& Contents() const { return contents_; }
    // The readings are given up: the file goes.
    void Discard();

  private:
    friend class Journal;
    int TakeFd();

    QString path_;
    int fd_ = -1;
    JournalContents contents_;
};

struct JournalScan {
    std::vector<LeftJournal> left;  // oldest first
    QStringList setAside;           // unreadable journals renamed aside, one message each
};

// The journals in the folder that no running program holds. An unreadable one is renamed with
// the suffix ".bad" and reported; it is never offered again.
JournalScan FindLeftJournals(const QString& folder);

class Journal final : public FieldBookObserver {
  public:
    // Creates the journal of a new job in the folder (made if missing); null, with the reason in
    // error, when it cannot be written.
    static std::unique_ptr<Journal> Start(const QString& folder, const QString& jobName,
                                          QString* error);
    // Carries on a journal left behind, from its complete entries on.
    static std::unique_ptr<Journal> Resume(LeftJournal&& left, QString* error);

    // Closes the file and keeps it: the job did not end on purpose.
    ~Journal() override;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    void BookChanged(const FieldBook& book, FieldBookChange change) override;
    void RecordScreen(JournalScreen screen, qint16 shownStationNo);
    // While paused nothing is written (the book is being filled from this very journal).
    void SetPaused(bool paused) { paused_ = paused; }

    // The job ended on purpose: the file goes.
    void Remove();

    const QString& Path() const { return path_; }
    // Set once a write has failed; nothing is written after that.
    bool Failed() const { return failed_; }
    const QString& Error() const { return error_; }
    // Told once, at the first failed write.
    std::function<void(const QString& reason)> onFailure;

  private:
    Journal(QString path, int fd);
    bool Append(const QByteArray& entries);
    QByteArray StateEntry(const FieldBook& book);

    QString path_;
    int fd_ = -1;
    bool paused_ = false;
    bool failed_ = false;
    QString error_;
    double writtenIH_ = 0;
    qint16 writtenStationNo_ = 0;
    JournalScreen writtenScreen_ = JournalScreen::None;
    qint16 writtenShown_ = 0;
};

// Entry encoding, for the tests and tools that build journals by hand.
QByteArray JournalHeader(int version = kJournalVersion);
QByteArray JournalEntry(const QStringList& fields);

}  // namespace kovanta
