/*
 * Builds an Excel workbook with libxlsxwriter from one or more cell tables, adds an optional sheet
 * of corrections and the document properties, then puts the finished file in place through
 * ReplaceFile. ExportXlsxSheets checks the target, loads the library and refuses oversize sheets
 * before anything is built. The workbook is then written row by row into an unnamed file in the
 * target's folder, with texts that read as plain numbers stored as numbers and column widths
 * tracked as cells go in. After closing, the file must look like a complete zip archive before a
 * FileSource copies it over the target. A progress callback can cancel the export between rows.
 */
#include "formats/xlsxexport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <vector>

#include "core/celltable.h"
#include "core/correctiontext.h"
#include "core/decimal.h"
#include "core/systemerror.h"
#include "core/textwidth.h"
#include "formats/writefailure.h"
#include "formats/xlsxlibrary.h"

namespace kovanta {

namespace {

// Excel's own limits: rows of a sheet, characters of a cell.
constexpr qsizetype kXlsxMaxRows = 1048576;
constexpr qsizetype kXlsxMaxCellChars = 32767;
// Excel's limit on a sheet name; XlsxSheetName counts it in UTF-16 units.
constexpr qsizetype kSheetNameMax = 31;
// The widest column Excel takes, the cap on the widths computed from the cells.
constexpr double kXlsxMaxColumnWidth = 255;

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A text a spreadsheet holds as the very number it reads: a stored number (the one form every
// reader of cells shares, Decimal::ParseStored) of at most 15 significant digits. Anything else
// is written as the text it is, so that a sum over the column never takes in a cell the checks
// would not.
struct PlainNumber {
    // False when the text is to be written as a string.
    bool ok = false;
    double value = 0;
    // Digits after the point in the text, so the number format can show them again: "12.50" gives
    // 2.
    int decimals = 0;
};

// The 40-character cap keeps the copy within the 48-byte latin buffer. Significant digits are
// counted from the first nonzero digit, trailing zeros included: "0.0012300" has 5, while
// "123456789012.3456" has 16 and stays text. from_chars must consume the whole copy.
PlainNumber ReadPlainNumber(QStringView text) {
    PlainNumber number;
    Decimal exact;
    if (text.size() > 40 || Decimal::ParseStored(text, &exact) != Decimal::ParseStatus::Ok)
        return number;
    char latin[48];
    int used = 0;
    int significant = 0;
    bool leading = true;
    for (const QChar c : text) {
        if (c >= u'1' && c <= u'9')
            leading = false;
        if (c >= u'0' && c <= u'9' && !leading)
            ++significant;
        latin[used++] = static_cast<char>(c.unicode());
    }
    if (significant > 15)
        return number;
    const qsizetype point = text.indexOf(u'.');
    number.decimals = point < 0 ? 0 : static_cast<int>(text.size() - point - 1);
    const auto [end, error] = std::from_chars(latin, latin + used, number.value);
    number.ok = error == std::errc() && end == latin + used;
    return number;
}

// 2 gives "0.00" and 0 gives "0", so trailing zeros of the text survive in the cell.
QString DecimalFormat(int decimals) {
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
}

// Closes the workbook on every way out; libxlsxwriter frees it only then.
class Workbook {
  public:
    // workbook_new_opt may give null, which callers test through get().
    Workbook(const QByteArray& fileName, lxw_workbook_options* options)
        : workbook_(Xlsx().workbook_new_opt(fileName.constData(), options)) {}
    ~Workbook() {
        if (workbook_)
            Xlsx().workbook_close(workbook_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    lxw_workbook* get() const { return workbook_; }
    // Clearing the pointer keeps the destructor from closing the workbook a second time; copying
    // is deleted for the same reason.
    lxw_error Close() {
        const lxw_error error = Xlsx().workbook_close(workbook_);
        workbook_ = nullptr;
        return error;
    }

  private:
    lxw_workbook* workbook_;
};

// A zip archive starts with a local file header and ends with the end-of-central-directory
// record, within its last 64 KiB.
bool LooksLikeCompleteZip(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) ||
        !file.read(4).startsWith(QByteArrayView("PK\x03\x04", 4)))
        return false;
    // The end record is 22 bytes plus a comment of up to 65535, so that is the farthest from the
    // end it can start; a smaller file is read whole. A file under 4 bytes already failed the
    // first check.
    const qint64 tail = std::min<qint64>(file.size(), 22 + 65535);
    if (!file.seek(file.size() - tail))
        return false;
    return file.read(tail).lastIndexOf(QByteArrayView("PK\x05\x06", 4)) >= 0;
}

// A file with no name in a folder, gone with its last descriptor; others open it by fileName().
class UnnamedFile {
  public:
    explicit UnnamedFile(const QString& folder) {
        const QByteArray name = QFile::encodeName(folder);
        // O_TMPFILE opens the folder itself and makes a file that never gets a name there.
        fd_ = ::open(name.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        // These errno values are how file systems and kernels without O_TMPFILE refuse it.
        if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            // A file system without unnamed files: a named one, unlinked at once.
            QByteArray pattern = name + "/.kovanta-export-XXXXXX";
            fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (fd_ >= 0)
                ::unlink(pattern.constData());
        }
    }
    ~UnnamedFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;
    bool IsOpen() const { return fd_ >= 0; }
    // 0 when fstat fails.
    qint64 Size() const {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? st.st_size : 0;
    }
    // The descriptor's path under /proc lets libxlsxwriter and QFile open the nameless file by
    // name while this object keeps it alive.
    QString fileName() const { return QStringLiteral("/proc/self/fd/%1").arg(fd_); }

  private:
    int fd_ = -1;
};

// An opened file's job name is its full path; the sheet and the title take the file's own name.
QString JobTitle(QStringView jobName) {
    // "/data/site A.ldb" becomes "site A"; a relative name keeps its folders, and the suffix is
    // matched in any case.
    QString name = jobName.toString();
    if (QDir::isAbsolutePath(name))
        name = QFileInfo(name).fileName();
    if (name.endsWith(QLatin1String(".ldb"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

// The library's own error texts are English: the few a book can meet told in Japanese, the rest
// by the library's number.
QString XlsxErrorText(lxw_error error) {
    // The file cases report errno, which ExportXlsxSheets clears before closing the workbook so
    // that a stale value is not shown.
    switch (error) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return QStringLiteral("メモリが足りません");
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return errno != 0 ? QStringLiteral("作業用のファイルを書けません: %1")
                                    .arg(SystemErrorText(errno))
                              : QStringLiteral("作業用のファイルを書けません");
        case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
            return QStringLiteral("文字列が長すぎます（32767 文字まで）");
        default:
            return QStringLiteral("libxlsxwriter のエラー（番号 %1）").arg(static_cast<int>(error));
    }
}

}  // namespace

namespace {

// The sheet after the tables: every correction of the book, one a row, as the printout lists
// them. Its name never takes a table's.
QString WriteCorrectionsSheet(lxw_workbook* workbook, const QList<QByteArray>& tableSheets,
                              lxw_format* header, const std::vector<Correction>& corrections) {
    // The names are compared as UTF-8 bytes, so only a table sheet with exactly this name moves
    // the corrections to the other one.
    QByteArray name = QStringLiteral("訂正").toUtf8();
    if (tableSheets.contains(name))
        name = QStringLiteral("訂正一覧").toUtf8();
    lxw_worksheet* sheet = Xlsx().workbook_add_worksheet(workbook, name.constData());
    if (!sheet)
        return QStringLiteral("シート「訂正」を作れません。");
    const QStringList titles = {QStringLiteral("行"),       QStringLiteral("測点"),
                                QStringLiteral("訂正箇所"), QStringLiteral("訂正前"),
                                QStringLiteral("訂正後"),   QStringLiteral("日時")};
    // The UTF-8 copy lives for the duration of the write call that receives its pointer.
    auto write = [&](lxw_row_t row, lxw_col_t col, const QString& text, lxw_format* format) {
        const QByteArray utf8 = text.toUtf8();
        return Xlsx().worksheet_write_string(sheet, row, col, utf8.constData(), format);
    };
    for (qsizetype col = 0; col < titles.size(); ++col)
        if (write(0, static_cast<lxw_col_t>(col), titles[col], header) != LXW_NO_ERROR)
            return QStringLiteral("シート「訂正」に書けません。");
    // Row 0 holds the titles; corrections start under them.
    lxw_row_t row = 1;
    for (const Correction& c : corrections) {
        const CorrectionFields f = FieldsOf(c);
        // The row is a number, so that the sheet sorts and filters by it.
        if (Xlsx().worksheet_write_number(sheet, row, 0, static_cast<double>(c.row), nullptr) !=
            LXW_NO_ERROR)
            return QStringLiteral("シート「訂正」に書けません。");
        // The five text fields fill columns 1 to 5, after the numeric row in column 0.
        const QString cells[] = {f.name, f.what, f.before, f.after, f.when};
        for (int col = 1; col < 6; ++col)
            if (write(row, static_cast<lxw_col_t>(col), cells[col - 1], nullptr) != LXW_NO_ERROR)
                return QStringLiteral("シート「訂正」に書けません。");
        ++row;
    }
    // Widths are set once all rows are written; the result is an empty string on success and a
    // user message otherwise.
    Xlsx().worksheet_set_column(sheet, 0, 0, 6, nullptr);
    Xlsx().worksheet_set_column(sheet, 1, 5, 18, nullptr);
    Xlsx().worksheet_set_column(sheet, 3, 4, 24, nullptr);
    Xlsx().worksheet_set_column(sheet, 5, 5, 20, nullptr);
    return {};
}

}  // namespace

QString XlsxSheetName(QStringView jobName) {
    QString name = JobTitle(jobName);
    // Characters Excel refuses in sheet names, and control characters, become '_': "A/B" gives
    // "A_B".
    for (QChar& c : name) {
        if (QStringView(u"[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = u'_';
    }
    // Excel refuses a sheet name that begins or ends with an apostrophe.
    auto trimApostrophes = [&name] {
        while (name.startsWith(u'\'')) name.remove(0, 1);
        while (name.endsWith(u'\'')) name.chop(1);
    };
    trimApostrophes();
    if (name.size() > kSheetNameMax) {
        name.truncate(kSheetNameMax);
        // Truncating at 31 can split a surrogate pair; its lone high half is dropped, and
        // apostrophes newly at the end are trimmed again.
        if (name.back().isHighSurrogate())
            name.chop(1);
        trimApostrophes();
    }
    if (name.isEmpty())
        return QStringLiteral("Sheet1");
    // Excel reserves "History" as a sheet name, in any case, so it gets a trailing '_'.
    if (name.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
        name += u'_';
    return name;
}

ExportResult ExportXlsx(const QString& path, const CellTable& cells, const XlsxDocument& document,
                        const ExportProgress& progress) {
    // One sheet, named from the job name.
    return ExportXlsxSheets(path, {XlsxSheet{XlsxSheetName(document.jobName), &cells}}, document,
                            progress);
}

ExportResult ExportXlsxSheets(const QString& path, const std::vector<XlsxSheet>& sheets,
                              const XlsxDocument& document, const ExportProgress& progress) {
    // Sampled before any check, so every failure message can say whether an old file was left
    // unchanged.
    const bool existed = !path.isEmpty() && QFileInfo::exists(path);
    // The target is judged before the library is loaded or any row counted.
    if (auto problem = TargetProblem(WriteAction::Export, path, document.sourcePath))
        return FromReplace(*problem);
    QString missing;
    if (!LoadXlsx(&missing))
        return ExportFailed(
            WriteStatus::WriteFailed, path, existed,
            QStringLiteral("Excel 形式で書き出すためのライブラリ libxlsxwriter を読み込めません"
                           " (%1)。")
                .arg(missing));
    // Rows are summed for the progress total, and an oversize sheet is refused before any file is
    // made.
    qsizetype totalRows = 0;
    for (const XlsxSheet& s : sheets) {
        const qsizetype rows = s.cells->Rows();
        totalRows += rows;
        if (rows > kXlsxMaxRows) {
            ExportRefusal refusal;
            // %1 is the row count and %2 the limit; only the several-sheet text has %3, which
            // takes the sheet name. With 1100000 rows, one sheet gives "野帳は 1100000 行あり、…1048576
            // 行…".
            refusal.reason = (sheets.size() == 1 ? QStringLiteral("野帳は %1 行あり、")
                                                 : QStringLiteral("シート「%3」は %1 行あり、")) +
                             QStringLiteral(
                                 "Excel のシートに入る %2 行を超えているため"
                                 "書き出せません。");
            refusal.reason = refusal.reason.arg(rows).arg(kXlsxMaxRows);
            if (sheets.size() != 1)
                refusal.reason = refusal.reason.arg(s.name);
            return ExportRefused(refusal, existed);
        }
    }

    // libxlsxwriter writes to a file name; the workbook is built in a file without a name in the
    // target's folder (reached by its descriptor's name), so that a program killed meanwhile
    // leaves nothing behind, and only then goes in place like any other export.
    const UnnamedFile built(QFileInfo(path).absolutePath());
    if (!built.IsOpen()) {
        const QFile target(path);
        // This QFile was never opened, so its error is NoError and the classification rests on the
        // file system probes of the folder and target, with 1 byte as the size.
        const WriteFailure failure = ClassifyWriteFailure(target, QFileInfo(path), 1);
        return ExportFailed(failure.status, path, existed, failure.reason);
    }

    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter writes each row out as the next one starts, which the
    // loop below allows by going row by row and column by column.
    options.constant_memory = LXW_TRUE;
    Workbook workbook(QFile::encodeName(built.fileName()), &options);
    if (!workbook.get())
        return ExportFailed(WriteStatus::WriteFailed, path, existed,
                            QStringLiteral("一時ファイルを作れません。"));
    lxw_format* header = Xlsx().workbook_add_format(workbook.get());
    Xlsx().format_set_bold(header);
    // One format per count of decimals, made on first use and reused across all sheets.
    std::map<int, lxw_format*> numberFormats;
    auto numberFormat = [&](int decimals) {
        auto& format = numberFormats[decimals];
        if (!format) {
            format = Xlsx().workbook_add_format(workbook.get());
            Xlsx().format_set_num_format(format, DecimalFormat(decimals).toLatin1().constData());
        }
        return format;
    };

    // Rows of the earlier sheets, so progress counts over the whole workbook against totalRows.
    qsizetype rowsBefore = 0;
    QList<QByteArray> names;
    for (const XlsxSheet& s : sheets) {
        const QByteArray sheetName = s.name.toUtf8();
        names << sheetName;
        lxw_worksheet* sheet = Xlsx().workbook_add_worksheet(workbook.get(), sheetName.constData());
        if (!sheet)
            return ExportFailed(WriteStatus::WriteFailed, path, existed,
                                QStringLiteral("シート名「%1」が使えません。").arg(s.name));
        Xlsx().worksheet_freeze_panes(sheet, 1, 0);

        const CellTable& cells = *s.cells;
        const qsizetype rows = cells.Rows();
        const int columns = cells.Columns();
        std::vector<double> widths(static_cast<size_t>(columns), 0);
        QByteArray utf8;
        for (qsizetype row = 0; row < rows; ++row) {
            // Asked at every kExportProgressRows-th row counted over all sheets; a false answer
            // cancels, and the workbook and unnamed file are dropped without touching the target.
            if (progress && (rowsBefore + row) % kExportProgressRows == 0 &&
                !progress(rowsBefore + row, totalRows))
                return ExportCancelled(existed);
            for (int col = 0; col < columns; ++col) {
                const QStringView text = cells.Cell(row, col);
                if (text.isEmpty())
                    continue;
                if (text.size() > kXlsxMaxCellChars)
                    return ExportRefused(
                        CellRefusal(cells, row, col,
                                    QStringLiteral("Excel のセルに入る %1 文字を超えています")
                                        .arg(kXlsxMaxCellChars)),
                        existed);
                const auto r = static_cast<lxw_row_t>(row);
                const auto c = static_cast<lxw_col_t>(col);
                double width = 0;
                lxw_error error = LXW_NO_ERROR;
                // The header row and the listed text columns are written as strings whatever they
                // hold.
                const bool asText =
                    row == 0 || std::find(s.textColumns.begin(), s.textColumns.end(), col) !=
                                    s.textColumns.end();
                const PlainNumber number = asText ? PlainNumber{} : ReadPlainNumber(text);
                if (number.ok) {
                    // Decimals shown are at least leastDecimals: "12.5" with 3 shows 12.500, width
                    // 4 + 2 = 6; "7" with 2 shows 7.00, width 1 + 2 + 1 = 4.
                    const int shown = std::max(number.decimals, s.leastDecimals);
                    error = Xlsx().worksheet_write_number(sheet, r, c, number.value,
                                                          numberFormat(shown));
                    // The zeros the format adds, and the point before them.
                    width = text.size() + (shown - number.decimals) +
                            (number.decimals == 0 && shown > 0 ? 1 : 0);
                } else {
                    utf8 = text.toUtf8();
                    error = Xlsx().worksheet_write_string(sheet, r, c, utf8.constData(),
                                                          row == 0 ? header : nullptr);
                    // Header texts count 10% wider for their bold face.
                    width = TextColumns(text) * (row == 0 ? 1.1 : 1.0);
                }
                if (error != LXW_NO_ERROR)
                    return ExportRefused(
                        CellRefusal(
                            cells, row, col,
                            QStringLiteral("Excel に書けません (%1)").arg(XlsxErrorText(error))),
                        existed);
                auto& columnWidth = widths[static_cast<size_t>(col)];
                columnWidth = std::max(columnWidth, width);
            }
        }
        for (int col = 0; col < columns; ++col) {
            // Two characters of padding, at least 8.43 (Excel's default width), at most 255: a
            // widest text of 4 gives 8.43, one of 30 gives 32.
            const double width =
                std::min(kXlsxMaxColumnWidth, std::max(8.43, widths[static_cast<size_t>(col)] + 2));
            Xlsx().worksheet_set_column(sheet, static_cast<lxw_col_t>(col),
                                        static_cast<lxw_col_t>(col), width, nullptr);
        }
        rowsBefore += rows;
    }

    // The table sheets' names are passed so that the corrections sheet does not reuse one.
    if (!document.corrections.empty()) {
        const QString error =
            WriteCorrectionsSheet(workbook.get(), names, header, document.corrections);
        if (!error.isEmpty())
            return ExportFailed(WriteStatus::WriteFailed, path, existed, error);
    }

    const QString source =
        document.sourcePath.isEmpty() ? document.jobName : Shown(document.sourcePath);
    // These byte arrays outlive the workbook_set_properties call that takes their pointers.
    QByteArray title = JobTitle(document.jobName).toUtf8();
    QByteArray subject = document.subject.toUtf8();
    QByteArray comments = source.toUtf8();
    QByteArray application = QByteArrayLiteral("Kovanta " KOVANTA_VERSION);
    lxw_doc_properties properties{};
    properties.title = title.data();
    properties.subject = subject.data();
    properties.comments = comments.data();
    properties.status = application.data();
    properties.created = static_cast<time_t>(document.exportedAt.toSecsSinceEpoch());
    Xlsx().workbook_set_properties(workbook.get(), &properties);
    if (!document.sourcePath.isEmpty())
        Xlsx().workbook_set_custom_property_string(
            workbook.get(), QStringLiteral("元のファイル").toUtf8().constData(),
            comments.constData());
    // The datetime property takes local calendar fields; the seconds are whole.
    const QDateTime local = document.exportedAt.toLocalTime();
    lxw_datetime when{local.date().year(),   local.date().month(),
                      local.date().day(),    local.time().hour(),
                      local.time().minute(), static_cast<double>(local.time().second())};
    Xlsx().workbook_set_custom_property_datetime(
        workbook.get(), QStringLiteral("書き出し日時").toUtf8().constData(), &when);

    errno = 0;
    // Closing is when libxlsxwriter puts the archive together and writes it to the unnamed file,
    // so most write errors appear here.
    const lxw_error closed = workbook.Close();
    if (closed != LXW_NO_ERROR) {
        // A file stopped by the file-size limit has grown to that limit, so its size meets
        // FileSizeLimitReached's test: with a limit of 1000000 and 1000000 bytes written, the
        // failure is told as DiskFull with the limit.
        if (auto limited = FileSizeLimitReached(built.Size()))
            return ExportFailed(limited->status, path, existed, limited->reason);
    }
    if (closed != LXW_NO_ERROR)
        return ExportFailed(
            WriteStatus::WriteFailed, path, existed,
            QStringLiteral("一時ファイルに書けませんでした (%1)。").arg(XlsxErrorText(closed)));

    // A workbook missing either zip signature is refused here, before ReplaceFile can put it over
    // the target.
    if (!LooksLikeCompleteZip(built.fileName()))
        return ExportFailed(WriteStatus::WriteFailed, path, existed,
                            QStringLiteral("一時ファイルを読み直せませんでした。"));
    // The unnamed file stays open while built lives, so FileSource can open it by its /proc name
    // and ReplaceFile can read it twice, to copy it and to compare.
    FileSource workbookFile(built.fileName());
    return FromReplace(ReplaceFile(WriteAction::Export, path, workbookFile));
}

}  // namespace kovanta
