// A stand-in for the program's dialogs: answers what the test scripted, records what was asked.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include "ui/dialogs.h"

namespace kovanta::test {

class ScriptedDialogs final : public DialogInterface {
  public:
    enum class Kind { Open, Save, Printer };
    struct Request {
        Kind kind;
        QString filter;       // Qt form
        QString initialName;  // file dialogs
    };

    // Answers are taken in the order given, one per dialog shown.
    void AnswerFile(const QString& path);
    void AnswerCancel();
    // The printer dialog is accepted with this many copies, printing to a PDF file.
    void AnswerPrinter(int copies, const QString& pdfPath);
    // Questions take their own answers, in order; one with no answer left is NO.
    void AnswerQuestion(bool yes);
    // Lists (ChooseItem) and text boxes (AskText) take their own answers, in order; nothing
    // left, a choice of nullopt or AnswerTextCancel is Cancel; DialogInterface::kWholeList
    // presses the button that takes the whole list.
    void AnswerChoice(std::optional<int> index) { choices_.push_back(index); }
    void AnswerText(const QString& text) { texts_.push_back({false, text}); }
    void AnswerTextCancel() { texts_.push_back({true, QString()}); }

    // The small forms (AskTexts) take their own answers, in order: the texts typed, or Cancel.
    // Texts the form's check refuses leave it open, and it takes the next answer, as a user
    // typing again; one with no answer left is cancelled.
    void AnswerTexts(const QStringList& texts);
    void AnswerTextsCancel();
    struct TextsRequest {
        QString title;
        QString text;
        QStringList labels;
        QStringList initial;
    };
    QList<TextsRequest> textsRequests;  // the small forms shown
    QStringList textsRefusals;          // what the forms said beside their boxes, in order
    // Three-way questions (YesNoCancel) take their own answers, in order; their texts go into
    // questions. One with no answer left is Cancel.
    void AnswerYesNoCancel(DialogInterface::Answer answer) { yesNoCancel_.push_back(answer); }

    QStringList messages;  // texts of the message boxes shown
    // Called as each message box is shown, to look at the program at that moment.
    std::function<void(const QString& text)> onMessage;
    QList<Request> requests;      // the file and printer dialogs shown
    QStringList questions;        // texts of the YES/NO questions asked
    QStringList listTexts;        // texts above the lists shown
    QList<QStringList> lists;     // the items of each list shown
    QStringList listButtons;      // each list's button that takes the whole list, or empty
    QStringList textQuestions;    // texts of the text boxes shown
    int unansweredQuestions = 0;  // questions asked with no answer left
    int unanswered = 0;           // dialogs shown with no answer left (treated as Cancel)
    bool AllAnswersUsed() const {
        return answers_.empty() && questionAnswers_.empty() && textsAnswers_.empty() &&
               yesNoCancel_.empty();
    }

    void MessageBox(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    std::optional<QString> OpenFileName(QWidget* parent, const QString& qtFilter,
                                        const QString& initialName) override;
    std::optional<QString> SaveFileName(QWidget* parent, const QString& qtFilter,
                                        const QString& initialName) override;
    bool SetUpPrinter(QWidget* parent, QPrinter& printer) override;
    std::optional<int> ChooseItem(QWidget*, const QString& text, const QStringList& items,
                                  const QString& wholeListButton = {}) override {
        listTexts << text;
        lists << items;
        listButtons << wholeListButton;
        if (choices_.empty())
            return std::nullopt;
        const std::optional<int> answer = choices_.front();
        choices_.pop_front();
        return answer;
    }
    std::optional<QString> AskText(QWidget*, const QString& text) override {
        textQuestions << text;
        if (texts_.empty())
            return std::nullopt;
        const TextAnswer answer = texts_.front();
        texts_.pop_front();
        if (answer.cancel)
            return std::nullopt;
        return answer.text;
    }
    std::optional<QStringList> AskTexts(QWidget* parent, const QString& title, const QString& text,
                                        const QStringList& labels, const QStringList& initial,
                                        const TextsCheck& check) override;
    DialogInterface::Answer YesNoCancel(QWidget*, const QString& text) override {
        questions << text;
        if (yesNoCancel_.empty()) {
            ++unansweredQuestions;
            return DialogInterface::Answer::Cancel;
        }
        const DialogInterface::Answer answer = yesNoCancel_.front();
        yesNoCancel_.pop_front();
        return answer;
    }

  private:
    struct Answer {
        bool cancel = false;
        QString path;
        int copies = 1;
    };
    std::optional<Answer> Next();
    std::deque<Answer> answers_;
    std::deque<bool> questionAnswers_;
    std::deque<std::optional<int>> choices_;
    struct TextAnswer {
        bool cancel = false;
        QString text;
    };
    std::deque<TextAnswer> texts_;
    std::deque<std::pair<bool, QStringList>> textsAnswers_;  // cancel, texts
    std::deque<DialogInterface::Answer> yesNoCancel_;
};

}  // namespace kovanta::test
