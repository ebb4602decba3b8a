// The modal dialogs the program uses, behind one interface: the real Qt dialogs in the program,
// a scripted stand-in in tests.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;
class QPrinter;

namespace kovanta {

class DialogInterface {
  public:
    virtual ~DialogInterface() = default;

    // A modal box with the text, an OK button only, no icon and the caption "Kovanta".
    virtual void MessageBox(QWidget* parent, const QString& text) = 0;
    // The same box with YES and NO buttons; true for YES. NO is the default button, and closing
    // the box any other way is NO, so that a stray key never takes the step the question is about.
    virtual bool Question(QWidget* parent, const QString& text) = 0;

    // File dialogs. qtFilter is in Qt's form ("Level Database(*.ldb)"). The chosen full
    // path, or nothing on Cancel.
    virtual std::optional<QString> OpenFileName(QWidget* parent, const QString& qtFilter,
                                                const QString& initialName) = 0;
    virtual std::optional<QString> SaveFileName(QWidget* parent, const QString& qtFilter,
                                                const QString& initialName) = 0;

    // The printer dialog over the given printer; false on Cancel. The printer is left as the user
    // set it up (printer or PDF file, copies, page range).
    virtual bool SetUpPrinter(QWidget* parent, QPrinter& printer) = 0;

    // A modal list with the text above it: the index of the item picked, or nothing on Cancel.
    // Given a caption, a button beside OK that takes the whole list: kWholeList when pressed.
    // Not every stand-in needs it: by default nothing is picked.
    static constexpr int kWholeList = -1;
    virtual std::optional<int> ChooseItem(QWidget* parent, const QString& text,
                                          const QStringList& items,
                                          const QString& wholeListButton = {}) {
        (void)parent, (void)text, (void)items, (void)wholeListButton;
        return std::nullopt;
    }
    // A modal box asking for one line of text: what was typed, or nothing on Cancel.
    virtual std::optional<QString> AskText(QWidget* parent, const QString& text) {
        (void)parent, (void)text;
        return std::nullopt;
    }
    // Looks at the texts of a small form when OK is pressed: empty to take them, else why not.
    using TextsCheck = std::function<QString(const QStringList& texts)>;
    // A small modal form: text above, one box per label holding its initial text, OK and
    // Cancel. The texts as typed, or nothing on Cancel. When check (if any) refuses the texts,
    // the form stays open with the reason beside the boxes and the texts as typed, for the user
    // to put right or cancel. A stand-in that does not answer it cancels.
    virtual std::optional<QStringList> AskTexts(QWidget* parent, const QString& title,
                                                const QString& text, const QStringList& labels,
                                                const QStringList& initial,
                                                const TextsCheck& check) {
        Q_UNUSED(parent);
        Q_UNUSED(title);
        Q_UNUSED(text);
        Q_UNUSED(labels);
        Q_UNUSED(initial);
        Q_UNUSED(check);
        return std::nullopt;
    }

    enum class Answer { Yes, No, Cancel };
    // A box with はい, いいえ and キャンセル (a question whose NO also takes a step, such as "save
    // before ending?"). Cancel is the default button, and closing the box any other way is
    // Cancel: a stray key goes back rather than ahead. A stand-in that does not answer it cancels.
    virtual Answer YesNoCancel(QWidget* parent, const QString& text) {
        Q_UNUSED(parent);
        Q_UNUSED(text);
        return Answer::Cancel;
    }
};

// Where everything a job writes goes unless the user picks another folder (the save dialogs and
// the printer's PDF file alike): the desktop's documents folder where there is one, else the
// home folder. Never created here: a folder the user did not make is not made for them.
QString DefaultOutputFolder();

// The real dialogs: QMessageBox, QFileDialog, QPrintDialog. A file dialog given a bare file name
// (or none) starts in DefaultOutputFolder().

class QtDialogs final : public DialogInterface {
  public:
    void MessageBox(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    std::optional<QString> OpenFileName(QWidget* parent, const QString& qtFilter,
                                        const QString& initialName) override;
    std::optional<QString> SaveFileName(QWidget* parent, const QString& qtFilter,
                                        const QString& initialName) override;
    bool SetUpPrinter(QWidget* parent, QPrinter& printer) override;
    std::optional<int> ChooseItem(QWidget* parent, const QString& text, const QStringList& items,
                                  const QString& wholeListButton = {}) override;
    std::optional<QString> AskText(QWidget* parent, const QString& text) override;
    std::optional<QStringList> AskTexts(QWidget* parent, const QString& title, const QString& text,
                                        const QStringList& labels, const QStringList& initial,
                                        const TextsCheck& check) override;
    Answer YesNoCancel(QWidget* parent, const QString& text) override;
};

}  // namespace kovanta
