// Keeps the running job's recovery journal in step with the program, and offers a job left
// behind by a program that did not end it (a crash, a power cut) at the next start.
#pragma once

#include <QString>
#include <memory>

#include "formats/journal.h"
#include "screens/form.h"

class QWidget;

namespace kovanta {

class Program;

class JobRecovery {
  public:
    // folder: where journals are kept (JournalFolder() in the program, a temporary one in tests).
    JobRecovery(Program& program, QString folder);
    ~JobRecovery();

    const QString& Folder() const { return folder_; }
    // The running job's journal; null when there is no job or it could not be written.
    Journal* Current() const { return journal_.get(); }

    // START: a new journal for the job. When it cannot be written the job goes on and the user
    // is told once, here, that it cannot be recovered.
    void BeginJob(const QString& jobName, QWidget* parent);
    // The job was closed in the normal flow: its journal goes.
    void EndJob();
    // A screen was loaded and shown; the entry screens and the finish screen are journalled.
    void ScreenShown(ScreenId id);

    // After the splash: tells of unreadable journals, and offers each job left behind, oldest
    // first, until one is brought back.
    void OfferLeftJobs(QWidget* parent);

  private:
    // Brings the job back as it was, its journal going on.
    void Restore(LeftJournal&& left, QWidget* parent);
    void DiscardOrSave(LeftJournal& left, QWidget* parent);
    void Attach(std::unique_ptr<Journal> journal);
    void TellFailure(const QString& reason);

    Program& program_;
    QString folder_;
    std::unique_ptr<Journal> journal_;
};

}  // namespace kovanta
