#include "ui/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>
#include <QVBoxLayout>

#include "ui/windowmanager.h"

namespace kovanta {

QString DefaultOutputFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

namespace {

// A path proposed with its folder opens there; a bare name opens in the default folder.
void StartIn(QFileDialog& dialog, const QString& initialName) {
    if (initialName.isEmpty() || QFileInfo(initialName).isRelative())
        dialog.setDirectory(DefaultOutputFolder());
    if (!initialName.isEmpty())
        dialog.selectFile(initialName);
}

// The window a dialog belongs to: the one asked for, else the active one, so that the window
// manager keeps the dialog in front of it (a transient of it) whoever asked.
QWidget* Owner(QWidget* parent) {
    return parent ? parent->window() : QApplication::activeWindow();
}

// Every dialog is a question to answer or a note to read: a title and a close button, nothing to
// minimise (which under some window managers takes every window of the program with it) or to
// enlarge.
constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

int Run(QDialog& dialog) {
    dialog.setWindowFlags(kDialogFlags);
    AskForTitleBar(dialog, TitleBar::CloseOnly);
    return dialog.exec();
}

}  // namespace

void QtDialogs::MessageBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kovanta"), text, QMessageBox::Ok,
                    Owner(parent));
    Run(box);
}

bool QtDialogs::Question(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kovanta"), text,
                    QMessageBox::Yes | QMessageBox::No, Owner(parent));
    // Named as the questions name them, whether or not Qt's translations are installed.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    // Enter presses NO even after the focus moved to YES.
    for (QAbstractButton* button : box.buttons())
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::No)->setFocus();
    box.setEscapeButton(QMessageBox::No);
    return Run(box) == QMessageBox::Yes;
}

DialogInterface::Answer QtDialogs::YesNoCancel(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kovanta"), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Owner(parent));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
    for (QAbstractButton* button : box.buttons())
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
    box.setDefaultButton(QMessageBox::Cancel);
    box.button(QMessageBox::Cancel)->setFocus();
    box.setEscapeButton(QMessageBox::Cancel);
    switch (Run(box)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

std::optional<QString> QtDialogs::OpenFileName(QWidget* parent, const QString& qtFilter,
                                               const QString& initialName) {
    QFileDialog dialog(Owner(parent));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A name the user types is taken as it stands, even of a file that does not exist; opening it
    // then reports the problem.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(qtFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    StartIn(dialog, initialName);
    if (Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::SaveFileName(QWidget* parent, const QString& qtFilter,
                                               const QString& initialName) {
    QFileDialog dialog(Owner(parent));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(qtFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The name is used as entered: no extension is added.
    dialog.setDefaultSuffix(QString());
    StartIn(dialog, initialName);
    if (Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool QtDialogs::SetUpPrinter(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, Owner(parent));
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    return Run(dialog) == QDialog::Accepted;
}

std::optional<int> QtDialogs::ChooseItem(QWidget* parent, const QString& text,
                                         const QStringList& items, const QString& wholeListButton) {
    if (!wholeListButton.isEmpty()) {
        // QInputDialog has no room for a third button: the same list in a dialog of its own.
        QDialog dialog(Owner(parent), kDialogFlags);
        dialog.setObjectName(QStringLiteral("ChooseDialog"));
        dialog.setWindowTitle(QStringLiteral("Kovanta"));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(text, &dialog));
        auto* list = new QComboBox(&dialog);
        list->setObjectName(QStringLiteral("ChooseDialogList"));
        list->addItems(items);
        layout->addWidget(list);
        auto* buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
        QPushButton* whole = buttons->addButton(wholeListButton, QDialogButtonBox::ActionRole);
        whole->setObjectName(QStringLiteral("ChooseDialogWholeList"));
        layout->addWidget(buttons);
        constexpr int kWhole = 2;
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QObject::connect(whole, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(kWhole); });
        list->setFocus();
        const int answer = Run(dialog);
        if (answer == kWhole)
            return kWholeList;
        if (answer != QDialog::Accepted || list->currentIndex() < 0)
            return std::nullopt;
        return list->currentIndex();
    }
    QInputDialog dialog(Owner(parent));
    dialog.setWindowTitle(QStringLiteral("Kovanta"));
    dialog.setLabelText(text);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    if (Run(dialog) != QDialog::Accepted)
        return std::nullopt;
    const qsizetype index = items.indexOf(dialog.textValue());
    return index < 0 ? std::nullopt : std::optional<int>(static_cast<int>(index));
}

std::optional<QString> QtDialogs::AskText(QWidget* parent, const QString& text) {
    QInputDialog dialog(Owner(parent));
    dialog.setWindowTitle(QStringLiteral("Kovanta"));
    dialog.setLabelText(text);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    if (Run(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QStringList> QtDialogs::AskTexts(QWidget* parent, const QString& title,
                                               const QString& text, const QStringList& labels,
                                               const QStringList& initial,
                                               const TextsCheck& check) {
    // A title and a close button only, at the size its texts need: a question to answer, not a
    // window to minimise or enlarge.
    QDialog dialog(Owner(parent), kDialogFlags);
    dialog.setObjectName(QStringLiteral("TextsDialog"));
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* about = new QLabel(text, &dialog);
    about->setObjectName(QStringLiteral("TextsDialogText"));
    layout->addWidget(about);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    QList<QLineEdit*> boxes;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto* box = new QLineEdit(initial.value(i), &dialog);
        box->setObjectName(QStringLiteral("TextsDialogBox%1").arg(i));
        box->selectAll();
        form->addRow(labels[i], box);
        boxes << box;
    }
    // Why the texts were refused, beside the boxes; hidden until then.
    auto* refusal = new QLabel(&dialog);
    refusal->setObjectName(QStringLiteral("TextsDialogRefusal"));
    refusal->setWordWrap(true);
    refusal->setStyleSheet(QStringLiteral("color: #c00000;"));
    refusal->hide();
    layout->addWidget(refusal);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // The buttons agree with the Japanese text in every locale.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    layout->addWidget(buttons);
    const auto typed = [&boxes] {
        QStringList texts;
        for (QLineEdit* box : boxes) texts << box->text();
        return texts;
    };
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const QString why = check ? check(typed()) : QString();
        if (why.isEmpty()) {
            dialog.accept();
            return;
        }
        // The texts stay as typed, to be put right.
        refusal->setText(why);
        refusal->show();
        if (!boxes.isEmpty())
            boxes.front()->setFocus();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (!boxes.isEmpty())
        boxes.front()->setFocus();
    if (Run(dialog) != QDialog::Accepted)
        return std::nullopt;
    return typed();
}

}  // namespace kovanta
