#include "scripteddialogs.h"

#include <QPrinter>

namespace kovanta::test {

void ScriptedDialogs::AnswerFile(const QString& path) {
    answers_.push_back({false, path, 1});
}

void ScriptedDialogs::AnswerCancel() {
    answers_.push_back({true, {}, 1});
}

void ScriptedDialogs::AnswerPrinter(int copies, const QString& pdfPath) {
    answers_.push_back({false, pdfPath, copies});
}

void ScriptedDialogs::AnswerQuestion(bool yes) {
    questionAnswers_.push_back(yes);
}

bool ScriptedDialogs::Question(QWidget*, const QString& text) {
    questions << text;
    if (questionAnswers_.empty()) {
        ++unansweredQuestions;
        return false;
    }
    const bool yes = questionAnswers_.front();
    questionAnswers_.pop_front();
    return yes;
}

std::optional<ScriptedDialogs::Answer> ScriptedDialogs::Next() {
    if (answers_.empty()) {
        ++unanswered;
        return std::nullopt;
    }
    Answer a = answers_.front();
    answers_.pop_front();
    if (a.cancel)
        return std::nullopt;
    return a;
}

void ScriptedDialogs::MessageBox(QWidget*, const QString& text) {
    messages << text;
    if (onMessage)
        onMessage(text);
}

std::optional<QString> ScriptedDialogs::OpenFileName(QWidget*, const QString& qtFilter,
                                                     const QString& initialName) {
    requests.push_back({Kind::Open, qtFilter, initialName});
    const auto a = Next();
    if (!a)
        return std::nullopt;
    return a->path;
}

std::optional<QString> ScriptedDialogs::SaveFileName(QWidget*, const QString& qtFilter,
                                                     const QString& initialName) {
    requests.push_back({Kind::Save, qtFilter, initialName});
    const auto a = Next();
    if (!a)
        return std::nullopt;
    return a->path;
}

bool ScriptedDialogs::SetUpPrinter(QWidget*, QPrinter& printer) {
    requests.push_back({Kind::Printer, {}, printer.outputFileName()});
    const auto a = Next();
    if (!a)
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(a->path);
    printer.setCopyCount(a->copies);
    return true;
}

void ScriptedDialogs::AnswerTexts(const QStringList& texts) {
    textsAnswers_.emplace_back(false, texts);
}

void ScriptedDialogs::AnswerTextsCancel() {
    textsAnswers_.emplace_back(true, QStringList());
}

std::optional<QStringList> ScriptedDialogs::AskTexts(QWidget*, const QString& title,
                                                     const QString& text, const QStringList& labels,
                                                     const QStringList& initial,
                                                     const TextsCheck& check) {
    textsRequests.push_back({title, text, labels, initial});
    while (!textsAnswers_.empty()) {
        const auto [cancel, texts] = textsAnswers_.front();
        textsAnswers_.pop_front();
        if (cancel)
            return std::nullopt;
        const QString why = check ? check(texts) : QString();
        if (why.isEmpty())
            return texts;
        textsRefusals << why;
    }
    ++unanswered;
    return std::nullopt;
}

}  // namespace kovanta::test
