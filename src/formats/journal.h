// The recovery journal of a running job: every change to its field book, and the screen entry is
// on, written and synced to a file in the user's state folder before the change is shown, so that
// a job cut short by a crash or a power cut can be brought back at the next start.
//
// One file per running job, held with an exclusive lock for as long as the job runs; a journal
// nobody holds was left behind. What the file holds and how it is read is in journalformat.h.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/fieldbook.h"
#include "formats/journalformat.h"

namespace kovanta {

// The folder journals live in: $XDG_STATE_HOME/kovanta, else ~/.local/state/kovanta.
QString JournalFolder();

// A journal left behind, locked by this process while it is offered, so that a second program
// starting at the same time does not offer it too.
struct JournalScan;

class LeftJournal {
  public:
    LeftJournal(QString path, int fd, JournalContents contents);
    ~LeftJournal();
    LeftJournal(LeftJournal&& other) noexcept;
    LeftJournal& operator=(LeftJournal&& other) noexcept;
    LeftJournal(const LeftJournal&) = delete;

    const QString& Path() const { return path_; }
    const JournalContents& Contents() const { return contents_; }
    // The copy of the whole file kept beside it (path.bad…) when not every entry could be
    // restored; empty otherwise.
    const QString& KeptCopy() const { return keptCopy_; }
    // The readings are given up: the file goes (what could not be restored stays as a copy).
    void Discard();

  private:
    friend class Journal;
    friend JournalScan FindLeftJournals(const QString& folder);
    int TakeFd();
    // Keeps the whole file as a copy when more than the entries restored is in it.
    bool KeepWhole();

    QString path_;
    int fd_ = -1;
    JournalContents contents_;
    QString keptCopy_;
    qint64 size_ = 0;        // bytes of the file as read
    bool readOnly_ = false;  // opened for reading only: restored into a new file
};

struct JournalScan {
    std::vector<LeftJournal> left;  // oldest first
    QStringList setAside;           // unreadable journals renamed aside, one message each
};

// The journals in the folder that no running program holds. One that cannot be read or holds
// nothing to restore is renamed with the suffix ".bad" and reported once; it is never offered
// again. A journal of a job that was ended on purpose is removed.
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

    // The job ended on purpose: the file goes. When it cannot, the file is marked as ended so
    // that it is never offered again (*marked says whether that worked), and false comes back
    // with the reason in error.
    bool Remove(QString* error = nullptr, bool* marked = nullptr);

    const QString& Path() const { return path_; }
    // Set once a write has failed; nothing is written after that.
    bool Failed() const { return failed_; }
    const QString& Error() const { return error_; }
    // Told once, at the first failed write.
    std::function<void(const QString& reason)> OnFailure;

  private:
    Journal(QString path, int fd);
    // Every entry is written only while the file is still in the folder (its link count): one
    // deleted meanwhile is made again with everything in it.
    bool Append(const QByteArray& entries);
    bool Recreate();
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

}  // namespace kovanta
