#include "screens/recovery.h"

#include <QTimer>

#include "formats/ldbfile.h"
#include "screens/fieldbookscreen.h"
#include "screens/program.h"
#include "ui/commondialog.h"
#include "ui/dialogs.h"

namespace kovanta {

JobRecovery::JobRecovery(Program& program, QString folder)
    : program_(program), folder_(std::move(folder)) {}

JobRecovery::~JobRecovery() {
    // The program stopped with the job running: the journal stays for the next start.
    if (program_.Book().Observer() == journal_.get())
        program_.Book().SetObserver(nullptr);
}

void JobRecovery::Attach(std::unique_ptr<Journal> journal) {
    journal_ = std::move(journal);
    if (journal_)
        journal_->OnFailure = [this](const QString& reason) { TellFailure(reason); };
    program_.Book().SetObserver(journal_.get());
}

void JobRecovery::BeginJob(const QString& jobName, QWidget* parent) {
    EndJob();
    QString error;
    Attach(Journal::Start(folder_, jobName, &error));
    if (!journal_)
        program_.MsgBox(
            QStringLiteral("復元用の記録を書けないため、この作業は異常終了や停電のあと復元できませ"
                           "ん。\n理由: %1\n作業はこのまま続けられます。")
                .arg(error),
            parent);
}

void JobRecovery::EndJob() {
    QString error;
    bool marked = true;
    if (journal_ && !journal_->Remove(&error, &marked))
        program_.MsgBox(
            marked
                ? QStringLiteral("作業は終了しましたが、復元用の記録を消せませんでした。終了の印を"
                                 "付けたので、次の起動のときにこの作業の復元を尋ねることはあり"
                                 "ません。\n理由: %1")
                      .arg(error)
                : QStringLiteral("作業は終了しましたが、復元用の記録を消せず、終了の印も書けませ"
                                 "んでした。次の起動のときにこの作業の復元を尋ねられたら、"
                                 "「いいえ」で破棄してください。\n理由: %1")
                      .arg(error));
    Attach(nullptr);
}

void JobRecovery::TellFailure(const QString& reason) {
    // The write failed inside a change of the book: the message waits until that change is done.
    QTimer::singleShot(0, &program_, [&program = program_, reason] {
        program.MsgBox(QStringLiteral("復元用の記録を書けなくなりました。ここから先は異常終了や停"
                                      "電のあと復元できません。\n理由: %1\n作業はこのまま続け"
                                      "られます。")
                           .arg(reason));
    });
}

void JobRecovery::ScreenShown(ScreenId id) {
    if (!journal_)
        return;
    switch (id) {
        case ScreenId::TurningPoint:
            journal_->RecordScreen(JournalScreen::TurningPoint, 0);
            return;
        case ScreenId::Benchmark:
            journal_->RecordScreen(JournalScreen::Benchmark, 0);
            return;
        case ScreenId::Station:
            // The station screen proposes the number it found when it loaded.
            journal_->RecordScreen(JournalScreen::Station, program_.Book().NextStationNo());
            return;
        case ScreenId::Finish:
            journal_->RecordScreen(JournalScreen::Finished, 0);
            return;
        default:
            return;
    }
}

void JobRecovery::OfferLeftJobs(QWidget* parent) {
    JournalScan scan = FindLeftJournals(folder_);
    if (!scan.setAside.isEmpty())
        program_.MsgBox(
            QStringLiteral("%1 に読めない復元用の記録がありました。復元はしません。\n%2")
                .arg(folder_, scan.setAside.join(QLatin1Char('\n'))),
            parent);
    for (LeftJournal& left : scan.left) {
        if (journal_ || program_.HasEnded())
            return;
        const JournalContents& c = left.Contents();
        QString question =
            QStringLiteral(
                "終了していない作業が残っています。\n\nジョブ名: %1\n行数: %2\n最終更新: "
                "%3\n\n")
                .arg(c.jobName, QString::number(c.Readings()),
                     c.lastChange.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        if (c.Damaged())
            question += JournalDamageNote(c) + QStringLiteral("\n\n");
        question += QStringLiteral("この作業を復元しますか？");
        if (program_.Dialogs().Question(parent, question)) {
            Restore(std::move(left), parent);
            return;  // one job at a time; the others stay for the next start
        }
        DiscardOrSave(left, parent);
    }
}

void JobRecovery::DiscardOrSave(LeftJournal& left, QWidget* parent) {
    const JournalContents& c = left.Contents();
    DialogInterface& dialogs = program_.Dialogs();
    if (dialogs.Question(parent,
                         QStringLiteral("ジョブ「%1」の読み取り値 %2 行を破棄します。よろしい"
                                        "ですか？\n「いいえ」を選ぶと、破棄する代わりにファ"
                                        "イルに保存できます。")
                             .arg(c.jobName, QString::number(c.Readings())))) {
        left.Discard();
        return;
    }
    CommonDialog dialog(dialogs, parent);
    dialog.NameFilter = QStringLiteral("Level Database(*.ldb)");
    dialog.FileName = c.jobName;
    const QString kept = QStringLiteral(
        "復元用の記録は残してあります。次の起動のときにもう一度確認"
        "します。");
    if (!dialog.ShowSave()) {
        program_.MsgBox(kept, parent);
        return;
    }
    FieldBook book;
    for (const FieldBookRow& row : c.rows) book.Append(row);
    const QString path = dialog.FileName;
    const LdbSaveResult result = program_.RunLongWork(
        parent, QStringLiteral("保存しています…"),
        [&](const WorkProgress& update) { return SaveLevelDatabase(path, book, update); });
    if (!result.Ok()) {
        program_.MsgBox(result.message.isEmpty() ? kept : result.message + QLatin1Char('\n') + kept,
                        parent);
        return;
    }
    left.Discard();
}

void JobRecovery::Restore(LeftJournal&& left, QWidget* parent) {
    Program& p = program_;
    const JournalContents c = left.Contents();
    const QString kept = left.KeptCopy();
    QString error;
    Attach(Journal::Resume(std::move(left), &error));
    // The book is filled from the journal itself: nothing of it is written again.
    if (journal_)
        journal_->SetPaused(true);

    // As START does, then every row as it was recorded.
    p.Book().Clear();
    p.JobName = c.jobName;
    p.JobFile.clear();
    p.Unload(ScreenId::Main);
    auto* book = static_cast<FieldBookScreen*>(p.Show(ScreenId::FieldBook));
    for (size_t row = 1; row < c.rows.size(); ++row) p.Book().Append(c.rows[row]);
    p.Book().RestoreCorrections(c.corrections);
    p.Book().SetCurrentIH(c.currentIH);
    JournalScreen screen = c.screen;
    if (screen == JournalScreen::None)
        screen = c.rows.size() <= 1 ? JournalScreen::Benchmark : JournalScreen::Station;
    switch (screen) {
        case JournalScreen::None:
        case JournalScreen::Benchmark:
            p.Show(ScreenId::Benchmark);
            break;
        case JournalScreen::TurningPoint:
            p.Show(ScreenId::TurningPoint);
            break;
        case JournalScreen::Station:
            p.Book().SetNextStationNo(c.shownStationNo);
            p.Show(ScreenId::Station);
            break;
        case JournalScreen::Finished:
            if (book)
                book->Finish();
            break;
    }
    p.Book().SetNextStationNo(c.nextStationNo);
    if (journal_)
        journal_->SetPaused(false);

    QStringList notes;
    if (c.Damaged())
        notes
            << JournalDamageNote(c) +
                   (kept.isEmpty()
                        ? QString()
                        : QStringLiteral("元の記録はすべて「%1」として残してあります。").arg(kept));
    if (c.tornTail)
        notes << QStringLiteral(
            "最後の記録は書き込みの途中で途切れていたため、その前までを復元しまし"
            "た。");
    if (!journal_)
        notes << QStringLiteral(
                     "復元用の記録を続けられないため、この作業はこのあと異常終了や停電の"
                     "あと復元できません。\n理由: %1")
                     .arg(error);
    if (!notes.isEmpty()) {
        Form* shown = p.Loaded(ScreenId::Finish) ? p.Loaded(ScreenId::Finish) : nullptr;
        for (ScreenId id : {ScreenId::TurningPoint, ScreenId::Benchmark, ScreenId::Station})
            if (!shown)
                shown = p.Loaded(id);
        p.MsgBox(notes.join(QLatin1Char('\n')), shown ? shown : parent);
    }
}

}  // namespace kovanta
