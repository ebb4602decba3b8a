#include "screens/profilewindow.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/fieldbook.h"
#include "formats/replacefile.h"
#include "screens/program.h"
#include "ui/commondialog.h"
#include "ui/dialogs.h"
#include "ui/formsengine.h"
#include "ui/printout.h"
#include "ui/profileplot.h"
#include "ui/refreshsoon.h"

namespace kovanta {

namespace {

// The size a saved picture has, and the logical width a page is drawn at.
constexpr int kImageWidth = 1600;
constexpr int kImageHeight = 900;

}  // namespace

ProfileWindow::ProfileWindow(QWidget& screen, Program& program, const FieldBook& book)
    : QWidget(&screen, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      program_(program),
      book_(&book) {
    setObjectName(QStringLiteral("ProfileWindow"));
    // Recorded rows and UNDO change the book one row at a time; one refresh a turn of the
    // event loop is enough however many rows arrive meanwhile.
    refreshSoon_ = RefreshSoonTimer(this, [this] { Refresh(); });
    setAttribute(Qt::WA_DeleteOnClose);
    view_ = new ProfileView(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (auto [name, caption, slot] : {std::tuple{"saveButton", "SAVE", &ProfileWindow::Save},
                                       std::tuple{"printButton", "PRINT", &ProfileWindow::Print}}) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(ToFont(FontDef{Face::PGothic, 12, true, false}, QFont()));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button);
    }
    auto* close = new QPushButton(QStringLiteral("CLOSE"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFont(ToFont(FontDef{Face::PGothic, 12, true, false}, QFont()));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
    resize(900, 520);
    dialog_ = new CommonDialog(program.Dialogs(), this);

    connect(&book, &FieldBook::RowsAppended, refreshSoon_, qOverload<>(&QTimer::start));
    connect(&book, &FieldBook::LastRowRemoved, refreshSoon_, qOverload<>(&QTimer::start));
    connect(&book, &FieldBook::Reset, refreshSoon_, qOverload<>(&QTimer::start));
    connect(&book, &FieldBook::CorrectionsChanged, refreshSoon_, qOverload<>(&QTimer::start));
    Refresh();
}

namespace {

// The name that goes with the book drawn.
QString JobNameOf(const Program& program, const FieldBook* book) {
    return book ? program.JobNameOf(*book) : program.JobName;
}

}  // namespace

QString ProfileWindow::Title() const {
    return QStringLiteral("縦断図 - ") + JobNameOf(program_, book_);
}

void ProfileWindow::Refresh() {
    refreshSoon_->stop();
    FieldBook none;
    const FieldBook& book = book_ ? *book_ : none;
    view_->Data().Load(book, CheckFieldBook(book));
    view_->SetTitle(Title());
    setWindowTitle(Title());
    view_->update();
}

bool ProfileWindow::SaveTo(const QString& path, QString* why) const {
    // The drawing is made in memory and written by the one routine every whole file goes
    // through, so a failed save leaves an existing file as it was and says why.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool drawn = true;
    if (QFileInfo(path).suffix().compare(u"pdf", Qt::CaseInsensitive) == 0) {
        QPdfWriter writer(&buffer);
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setTitle(Title());
        writer.setCreator(QStringLiteral("Kovanta"));
        QPainter painter;
        drawn = painter.begin(&writer);
        if (drawn) {
            const double scale = writer.width() / double(kImageWidth);
            painter.scale(scale, scale);
            view_->Data().Draw(painter, QSizeF(kImageWidth, writer.height() / scale), Title());
            drawn = painter.end();
        }
    } else {
        QImage image(kImageWidth, kImageHeight, QImage::Format_RGB32);
        QPainter painter(&image);
        view_->Data().Draw(painter, image.size(), Title());
        painter.end();
        drawn = image.save(&buffer, "PNG");
    }
    buffer.close();
    if (!drawn) {
        if (why)
            *why = QStringLiteral("縦断図を保存できませんでした: %1\n図を描けませんでした。")
                       .arg(path);
        return false;
    }
    if (const auto problem = TargetProblem(WriteAction::Save, path)) {
        if (why)
            *why = problem->message;
        return false;
    }
    MemorySource source(bytes);
    const ReplaceResult result = ReplaceFile(WriteAction::Save, path, source);
    if (!result.Ok() && why)
        *why = result.message;
    return result.Ok();
}

void ProfileWindow::Save() {
    const QString base =
        PdfFileNameFor(JobNameOf(program_, book_)).chopped(4) + QStringLiteral("-縦断図");
    const std::optional<QString> chosen = program_.Dialogs().SaveFileName(
        this, QStringLiteral("PNG 画像 (*.png);;PDF ファイル (*.pdf)"),
        base + QStringLiteral(".png"));
    if (!chosen)
        return;
    QString path = *chosen;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    if (QString why; !SaveTo(path, &why))
        program_.MsgBox(why, this);
}

void ProfileWindow::Print() {
    QPrinter& printer = dialog_->Printer();
    PreparePdfOutput(
        printer, PdfFileNameFor(JobNameOf(program_, book_)).chopped(4) + QStringLiteral("-縦断図"));
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!dialog_->ShowPrinter())
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        program_.MsgBox(PrintFailureReason(printer), this);
        return;
    }
    const double scale = printer.width() / double(kImageWidth);
    painter.scale(scale, scale);
    bool printed = true;
    for (int copy = 0; copy < std::max(1, dialog_->Copies); ++copy) {
        if (copy > 0 && !printer.newPage()) {
            printed = false;
            break;
        }
        view_->Data().Draw(painter, QSizeF(kImageWidth, printer.height() / scale), Title());
    }
    if (!painter.end() || !printed || printer.printerState() == QPrinter::Error)
        program_.MsgBox(PrintFailureReason(printer), this);
}

}  // namespace kovanta
