/*
 * Exports a table of text cells as CSV (UTF-8 with a byte order mark, or Shift_JIS/CP932) or as an
 * Excel workbook, and writes the result over the chosen path. Both exports first check the target,
 * then build the whole output: CSV bytes in memory, or a workbook in a temporary file through
 * libxlsxwriter, loaded once on first use. They stream it through a ByteSource into
 * WriteReplacing, which replaces the target only after every byte is written and committed, then
 * reads it back. Cancellation, refusals of a cell and write failures come back as an ExportResult
 * whose message says whether an existing file was left as it was.
 */
#include "core/export.h"

#include <dlfcn.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <algorithm>
#include <charconv>
#include <map>
#include <vector>

#include "core/celltable.h"
#include "core/cp932.h"
#include "core/ldbformat.h"
#include "core/writefailure.h"

namespace kovanta {

namespace {

// libxlsxwriter (and the compression and crypto libraries it brings) is loaded the first time a
// workbook is written, not at every start of the program.
struct XlsxApi {
    // Each member holds the address of the library function of the same name, typed by its
    // declaration in xlsxwriter.h, so every call through it is checked against the real signature;
    // all stay null until LoadXlsx resolves them.
    decltype(&::format_set_bold) format_set_bold = nullptr;
    decltype(&::format_set_num_format) format_set_num_format = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
    decltype(&::workbook_set_custom_property_datetime) workbook_set_custom_property_datetime =
        nullptr;
    decltype(&::workbook_set_custom_property_string) workbook_set_custom_property_string = nullptr;
    decltype(&::workbook_set_properties) workbook_set_properties = nullptr;
    decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
};

// Looks the symbol up in the opened library and stores it cast to the member's own pointer type; a
// symbol the library lacks leaves the member null, which LoadXlsx tests for all of them together.
template <class Fn>
void Resolve(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(::dlsym(handle, name));
}

// The library's functions, or null with the reason when it cannot be loaded.
const XlsxApi* LoadXlsx(QString* why) {
    // These statics keep the outcome of the one load attempt for the life of the program: after a
    // failure every later call returns null with the same reason, without calling dlopen again.
    static XlsxApi api;
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // RTLD_NOW binds all of the library's symbols at open, so a missing dependency fails here
        // rather than at a later call; the handle is never closed, so the resolved pointers stay
        // valid.
        void* handle = ::dlopen("libxlsxwriter.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            failure = QString::fromLocal8Bit(::dlerror());
        } else {
            Resolve(handle, "format_set_bold", api.format_set_bold);
            Resolve(handle, "format_set_num_format", api.format_set_num_format);
            Resolve(handle, "lxw_strerror", api.lxw_strerror);
            Resolve(handle, "workbook_add_format", api.workbook_add_format);
            Resolve(handle, "workbook_add_worksheet", api.workbook_add_worksheet);
            Resolve(handle, "workbook_close", api.workbook_close);
            Resolve(handle, "workbook_new_opt", api.workbook_new_opt);
            Resolve(handle, "workbook_set_custom_property_datetime",
                    api.workbook_set_custom_property_datetime);
            Resolve(handle, "workbook_set_custom_property_string",
                    api.workbook_set_custom_property_string);
            Resolve(handle, "workbook_set_properties", api.workbook_set_properties);
            Resolve(handle, "worksheet_freeze_panes", api.worksheet_freeze_panes);
            Resolve(handle, "worksheet_set_column", api.worksheet_set_column);
            Resolve(handle, "worksheet_write_number", api.worksheet_write_number);
            Resolve(handle, "worksheet_write_string", api.worksheet_write_string);
            // A single missing function fails the whole load: failure becomes non-empty, so a
            // partly resolved api is never returned.
            if (!(api.format_set_bold && api.format_set_num_format && api.lxw_strerror &&
                  api.workbook_add_format && api.workbook_add_worksheet && api.workbook_close &&
                  api.workbook_new_opt && api.workbook_set_custom_property_datetime &&
                  api.workbook_set_custom_property_string && api.workbook_set_properties &&
                  api.worksheet_freeze_panes && api.worksheet_set_column &&
                  api.worksheet_write_number && api.worksheet_write_string))
                failure = QStringLiteral("libxlsxwriter の関数が見つかりません。");
        }
    }
    // Success is told only by an empty failure text; the reason goes to why only when the caller
    // passed somewhere to put it.
    if (!failure.isEmpty()) {
        if (why)
            *why = failure;
        return nullptr;
    }
    return &api;
}

// Dereferences the api unchecked, so it is for code that runs after LoadXlsx has succeeded, as
// ExportXlsx checks before it opens a workbook.
const XlsxApi& Xlsx() {
    return *LoadXlsx(nullptr);
}

// The progress callback is asked on row 0 and then every 4096 rows (0, 4096, 8192, ...), so a
// cancel takes effect within that many rows without a call per row.
constexpr qsizetype kProgressRows = 4096;
// Excel's own limits: rows of a sheet, characters of a cell.
constexpr qsizetype kXlsxMaxRows = 1048576;
// Counted in UTF-16 units of the cell text; a longer cell is refused before it is written.
constexpr qsizetype kXlsxMaxCellChars = 32767;
// The sheet-name limit XlsxSheetName truncates to.
constexpr qsizetype kSheetNameMax = 31;
// Computed column widths above this are clamped to it.
constexpr double kXlsxMaxColumnWidth = 255;

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Names the first five columns by their headings for refusal messages; any other column, a
// negative one included, is named by its 1-based number, so col 5 gives "6 列目".
QString ColumnName(int col) {
    static const char16_t* const kNames[] = {u"測点", u"BS", u"IH", u"FS", u"GH"};
    if (col < 0 || col >= static_cast<int>(std::size(kNames)))
        return QStringLiteral("%1 列目").arg(col + 1);
    return QString::fromUtf16(kNames[col]);
}

// The message names the target in native separators when a path is given, then the reason; the
// note that the original file is unchanged is appended only when the caller says the target
// existed.
ExportResult Failed(ExportStatus status, const QString& path, bool existed, const QString& reason) {
    ExportResult result;
    result.status = status;
    result.message =
        (path.isEmpty() ? QStringLiteral("書き出せませんでした。")
                        : QStringLiteral("「%1」に書き出せませんでした。").arg(Shown(path))) +
        reason;
    if (existed)
        result.message += QStringLiteral("元のファイルは変更されていません。");
    return result;
}

// Keeps the refusal itself in the result so a caller can point at the cell, and uses its Message()
// as the text.
ExportResult Refused(const ExportRefusal& refusal, bool existed) {
    ExportResult result;
    result.status = ExportStatus::Refused;
    result.refusal = refusal;
    result.message = refusal.Message();
    if (existed)
        result.message += QStringLiteral("元のファイルは変更されていません。");
    return result;
}

ExportResult Cancelled(bool existed) {
    ExportResult result;
    result.status = ExportStatus::Cancelled;
    result.message = QStringLiteral("書き出しを取り消しました。");
    if (existed)
        result.message += QStringLiteral("元のファイルは変更されていません。");
    return result;
}

// ---- Writing a whole file in place ----------------------------------------------------------

ExportStatus StatusOf(WriteFailureKind kind) {
    // Maps each classified write failure onto the export status of the same meaning; WriteFailed,
    // and any kind not listed, ends as WriteFailed after the switch.
    switch (kind) {
        case WriteFailureKind::DiskFull:
            return ExportStatus::DiskFull;
        case WriteFailureKind::IsFolder:
            return ExportStatus::IsFolder;
        case WriteFailureKind::FolderMissing:
            return ExportStatus::FolderMissing;
        case WriteFailureKind::BadName:
            return ExportStatus::BadName;
        case WriteFailureKind::NoPermission:
            return ExportStatus::NoPermission;
        case WriteFailureKind::WriteFailed:
            break;
    }
    return ExportStatus::WriteFailed;
}

// What can be said about the target before any work is done.
std::optional<ExportResult> TargetProblem(const QString& path) {
    // Tests in order an empty name, a name that is a folder, and a parent folder that does not
    // exist; the first that holds is returned, and none passes existed, so these messages never
    // carry the unchanged-file note.
    const QFileInfo target(path);
    if (path.isEmpty())
        return Failed(ExportStatus::BadName, path, false,
                      QStringLiteral("ファイル名が指定されていません。"));
    if (target.isDir())
        return Failed(ExportStatus::IsFolder, path, false,
                      QStringLiteral("その名前はフォルダです。ファイル名を指定してください。"));
    // absolutePath is the folder part of the path, so "out/a.csv" in a working folder without
    // "out" is reported as a missing folder here rather than as a failure to open.
    if (!QFileInfo(target.absolutePath()).isDir())
        return Failed(
            ExportStatus::FolderMissing, path, false,
            QStringLiteral("フォルダ「%1」が見つかりません。").arg(Shown(target.absolutePath())));
    return std::nullopt;
}

// 1 MiB: the size of each read FileSource makes and of the slices FileReadsBackAs compares.
constexpr qsizetype kPiece = 1 << 20;

// The bytes to write, a piece at a time, as often as asked from the start: a file built
// elsewhere is copied and compared without ever being held whole in memory.
class ByteSource {
  public:
    // Rewind must come before the first Next and before each further pass; WriteReplacing makes
    // two passes over the same source, one to write and one to compare.
    virtual ~ByteSource() = default;
    virtual bool Rewind() = 0;
    // The next piece, empty at the end; false when the source cannot be read.
    virtual bool Next(QByteArrayView* piece) = 0;
};

// Gives the whole view as one piece, then an empty piece; Rewind starts it over. The view does not
// own the bytes, so they must outlive every pass.
class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(QByteArrayView bytes) : bytes_(bytes) {}
    bool Rewind() override {
        given_ = false;
        return true;
    }
    bool Next(QByteArrayView* piece) override {
        *piece = given_ ? QByteArrayView() : bytes_;
        given_ = true;
        return true;
    }

  private:
    QByteArrayView bytes_;
    bool given_ = false;
};

// Opens the file at the first Rewind and keeps it open for the second pass, seeking back to the
// start; each Next reads up to kPiece bytes into one reused buffer, so a piece is valid only until
// the next call, and a read of zero at the end gives the empty piece that ends a pass.
class FileSource final : public ByteSource {
  public:
    explicit FileSource(const QString& path) : file_(path), buffer_(kPiece, Qt::Uninitialized) {}
    bool Rewind() override {
        if (!file_.isOpen() && !file_.open(QIODevice::ReadOnly))
            return false;
        return file_.seek(0);
    }
    bool Next(QByteArrayView* piece) override {
        const qint64 n = file_.read(buffer_.data(), buffer_.size());
        if (n < 0)
            return false;
        *piece = QByteArrayView(buffer_.constData(), n);
        return true;
    }

  private:
    QFile file_;
    QByteArray buffer_;
};

// Loops because a read may return fewer bytes than asked; a read of 0 (end of file first) or -1
// (error) returns false, so a file shorter than the source fails the comparison.
bool ReadExactly(QFile& file, char* buffer, qsizetype size) {
    qsizetype got = 0;
    while (got < size) {
        const qint64 n = file.read(buffer + got, size - got);
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

// The file at path says exactly what source holds, and nothing more.
bool FileReadsBackAs(const QString& path, ByteSource& source) {
    QFile check(path);
    if (!check.open(QIODevice::ReadOnly) || !source.Rewind())
        return false;
    QByteArray buffer(kPiece, Qt::Uninitialized);
    QByteArrayView piece;
    while (source.Next(&piece) && !piece.isEmpty()) {
        for (qsizetype at = 0; at < piece.size(); at += kPiece) {
            const qsizetype n = std::min(kPiece, piece.size() - at);
            if (!ReadExactly(check, buffer.data(), n) ||
                QByteArrayView(buffer.constData(), n) != piece.sliced(at, n))
                return false;
        }
    }
    // Once the source has ended, one more read must give 0 bytes with no error, so a file longer
    // than the source also fails.
    char extra;
    return piece.isEmpty() && check.read(&extra, 1) == 0 && check.error() == QFileDevice::NoError;
}

// The source goes to a temporary file beside path, which replaces path only once all of it is
// written and flushed; then the file is read back and compared.
ExportResult WriteReplacing(const QString& path, ByteSource& source) {
    // existed is taken before anything is written, so each message can say whether an earlier file
    // is still as it was.
    const QFileInfo target(path);
    const bool existed = target.exists();
    // Classifies a failure from the save file's state, the target and the count of bytes still to
    // be written, and builds the failed result from it.
    const auto failed = [&](const QSaveFile& file, qint64 bytes) {
        const WriteFailure failure = ClassifyWriteFailure(file, target, bytes);
        return Failed(StatusOf(failure.kind), path, existed, failure.reason);
    };
    {
        QSaveFile file(path);
        // Unbuffered: a buffered QSaveFile can lose the tail of a short write at commit() and
        // still report success.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return failed(file, 0);
        // A source that cannot be rewound is not a fault of the target, so it gets a fixed reason
        // instead of a classified one; leaving the scope without commit() discards the save file's
        // temporary file.
        if (!source.Rewind())
            return Failed(ExportStatus::WriteFailed, path, existed,
                          QStringLiteral("一時ファイルを読み直せませんでした。"));
        QByteArrayView piece;
        for (;;) {
            if (!source.Next(&piece)) {
                file.cancelWriting();
                return Failed(ExportStatus::WriteFailed, path, existed,
                              QStringLiteral("一時ファイルを読み直せませんでした。"));
            }
            if (piece.isEmpty())
                break;
            // A nearly full disk takes part of a write without an error; the next write says so.
            qsizetype written = 0;
            // A write that returns 0 or -1 stops the loop with written short of the piece, which
            // the test below reports.
            while (written < piece.size()) {
                const qint64 n = file.write(piece.data() + written, piece.size() - written);
                if (n <= 0)
                    break;
                written += n;
            }
            // Either a short count or a device error fails the export; the count passed on is what
            // is left of this piece, so a 1000-byte piece with 600 bytes written passes 400.
            if (written != piece.size() || file.error() != QFileDevice::NoError) {
                ExportResult result = failed(file, piece.size() - written);
                file.cancelWriting();
                return result;
            }
        }
        // Until commit() succeeds the target is untouched, so a failed commit is reported with the
        // unchanged-file note where the target existed.
        if (!file.commit())
            return failed(file, 1);
    }

    // The target has been replaced by now, so a mismatch is reported with existingUnchanged false
    // and asks for another place.
    if (!FileReadsBackAs(path, source)) {
        ExportResult result;
        result.status = ExportStatus::ReadBackFailed;
        result.existingUnchanged = false;
        result.message = QStringLiteral(
                             "「%1」に書き出しましたが、読み直した内容が書いた内容と一致しません。"
                             "別の場所にもう一度書き出してください。")
                             .arg(Shown(path));
        return result;
    }
    ExportResult result;
    // True only when there was no earlier file at the path; an existing one has been replaced.
    result.existingUnchanged = !existed;
    return result;
}

// ---- CSV ------------------------------------------------------------------------------------

bool IsEdgeBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// An empty field is written bare, as nothing between its separators.
bool NeedsQuotes(QStringView text) {
    if (text.isEmpty())
        return false;
    if (IsEdgeBlank(text.front()) || IsEdgeBlank(text.back()))
        return true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\r' || u == u'\n')
            return true;
    }
    return false;
}

// Each quote is copied with the text before it and then written once more, so a"b becomes "a""b".
void AppendField(QString& out, QStringView text) {
    if (!NeedsQuotes(text)) {
        out.append(text);
        return;
    }
    out.append(u'"');
    qsizetype from = 0;
    for (qsizetype quote = text.indexOf(u'"'); quote >= 0; quote = text.indexOf(u'"', from)) {
        out.append(text.mid(from, quote + 1 - from));
        out.append(u'"');
        from = quote + 1;
    }
    out.append(text.mid(from));
    out.append(u'"');
}

// Reads CSV text as the writer above writes it and compares every field with the cell it came
// from; same(cell, field) decides what counts as the same. Returns true when every cell came
// back; otherwise *badRow and *badCol name the first cell that did not.
template <class Same>
bool ReadsBackAsCells(QStringView text, const CellTable& cells, Same same, qsizetype* badRow,
                      int* badCol) {
    // Walks the text field by field, comparing each with its cell as soon as it is read; fail()
    // clamps the position so it always names a cell of the table, e.g. a field past the last row
    // is blamed on the last row.
    const qsizetype n = text.size();
    const int columns = cells.Columns();
    qsizetype pos = 0;
    qsizetype row = 0;
    int col = 0;
    QString quoted;
    auto fail = [&] {
        *badRow = std::min(row, std::max<qsizetype>(cells.Rows() - 1, 0));
        *badCol = std::min(col, columns - 1);
        return false;
    };
    while (pos < n) {
        QStringView field;
        // A quoted field ends at a quote not followed by another; each doubled quote inside
        // becomes one, and a quote that never closes fails.
        if (text[pos] == u'"') {
            quoted.clear();
            ++pos;
            for (;;) {
                const qsizetype close = text.indexOf(u'"', pos);
                if (close < 0)
                    return fail();
                quoted.append(text.mid(pos, close - pos));
                pos = close + 1;
                if (pos < n && text[pos] == u'"') {
                    quoted.append(u'"');
                    ++pos;
                    continue;
                }
                break;
            }
            field = quoted;
        } else {
            qsizetype end = pos;
            while (end < n && text[end] != u',' && text[end] != u'\r' && text[end] != u'\n') ++end;
            field = text.mid(pos, end - pos);
            pos = end;
        }
        // Checked before the separator, so a field beyond the table's rows or columns fails at
        // once.
        if (row >= cells.Rows() || col >= columns || !same(cells.Cell(row, col), field))
            return fail();
        // After a field only a comma or CR LF may follow; CR LF must end the last column, and
        // anything else (a lone CR or LF, text after a closing quote, or text ending without CR
        // LF) fails.
        if (pos < n && text[pos] == u',') {
            ++col;
            ++pos;
        } else if (pos + 1 < n && text[pos] == u'\r' && text[pos + 1] == u'\n') {
            if (col != columns - 1)
                return fail();
            ++row;
            col = 0;
            pos += 2;
        } else {
            return fail();
        }
    }
    // Passes only when every row was closed by CR LF and nothing follows, so missing rows fail
    // here; a table of no rows reads back from empty text.
    if (row != cells.Rows() || col != 0)
        return fail();
    return true;
}

// Copies the cell's text for the message; character stays 0 when no single character is at fault.
ExportRefusal CellRefusal(const CellTable& cells, qsizetype row, int col, const QString& reason,
                          char32_t character = 0) {
    ExportRefusal refusal;
    refusal.row = row;
    refusal.col = col;
    refusal.text = cells.Text(row, col);
    refusal.character = character;
    refusal.reason = reason;
    return refusal;
}

// What one cell needs when written: quotes, and whether it is plain ASCII (copied byte for byte).
struct FieldShape {
    // quoted follows the same rules as NeedsQuotes; ascii holds while every unit is below 0x80.
    bool quoted = false;
    bool ascii = true;
    qsizetype quotes = 0;   // double quotes inside, each written twice
    qsizetype loneAt = -1;  // a surrogate without its pair, which UTF-8 cannot carry
};

// A high surrogate followed by a low one is stepped over as one character; loneAt keeps the first
// surrogate without its pair.
FieldShape Shape(QStringView text) {
    FieldShape shape;
    const qsizetype n = text.size();
    if (n > 0 && (IsEdgeBlank(text.front()) || IsEdgeBlank(text.back())))
        shape.quoted = true;
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            if (u == u'"') {
                ++shape.quotes;
                shape.quoted = true;
            } else if (u == u',' || u == u'\r' || u == u'\n') {
                shape.quoted = true;
            }
            continue;
        }
        shape.ascii = false;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            ++i;
        } else if (QChar::isSurrogate(u) && shape.loneAt < 0) {
            shape.loneAt = i;
        }
    }
    return shape;
}

// Writes into space the caller has already made room for and returns the end of what was written;
// ASCII text is copied one unit per byte without the encoder.
char* AppendUtf8(char* out, QStringView text, bool ascii, QStringEncoder& encoder) {
    if (!ascii)
        return encoder.appendToBuffer(out, text);
    const char16_t* p = text.utf16();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) out[i] = static_cast<char>(p[i]);
    return out + text.size();
}

// UTF-8 straight from the cells into one buffer: no text of the whole file in between, since
// this form needs no look-alikes mapped and no check afterwards beyond the lone surrogates.
CsvEncoded EncodeCsvUtf8(const CellTable& cells, const ExportProgress& progress) {
    // The first size guesses 10 bytes a cell plus 64 for the byte order mark; room() grows it when
    // a cell needs more.
    CsvEncoded result;
    const qsizetype rows = cells.Rows();
    const int columns = cells.Columns();
    // Grown as needed; a cell takes at most three bytes a UTF-16 unit, each inner quote doubled,
    // two quotes and a separator.
    QByteArray bytes(rows * columns * 10 + 64, Qt::Uninitialized);
    char* out = bytes.data();
    char* end = out + bytes.size();
    // Grows to at least twice the size, then recomputes out and end from the kept offset, since
    // resize may move the data.
    auto room = [&](qsizetype needed) {
        if (end - out >= needed)
            return;
        const qsizetype used = out - bytes.data();
        bytes.resize(std::max(bytes.size() * 2, used + needed));
        out = bytes.data() + used;
        end = bytes.data() + bytes.size();
    };
    *out++ = '\xEF';
    *out++ = '\xBB';
    *out++ = '\xBF';
    QStringEncoder encoder(QStringEncoder::Utf8);
    for (qsizetype row = 0; row < rows; ++row) {
        if (progress && row % kProgressRows == 0 && !progress(row, rows)) {
            result.cancelled = true;
            return result;
        }
        for (int col = 0; col < columns; ++col) {
            const QStringView text = cells.Cell(row, col);
            // Enough for any cell: at most three bytes per UTF-16 unit (a doubled quote is two, a
            // surrogate pair four for two units), plus a comma and two quotes; 10 units reserve 44
            // bytes against a worst case of 33.
            room(text.size() * 4 + 4);
            if (col > 0)
                *out++ = ',';
            // Most cells are ASCII with nothing to quote: copied in the same pass that checks.
            const char16_t* p = text.utf16();
            const qsizetype n = text.size();
            qsizetype i = 0;
            // Copies while it scans; if a unit stops it, out has not moved yet, so the general way
            // below writes over the bytes already copied.
            if (n == 0 || (!IsEdgeBlank(p[0]) && !IsEdgeBlank(p[n - 1]))) {
                for (; i < n; ++i) {
                    const char16_t u = p[i];
                    if (u >= 0x80 || u == u',' || u == u'"' || u == u'\r' || u == u'\n')
                        break;
                    out[i] = static_cast<char>(u);
                }
                if (i == n) {
                    out += n;
                    continue;
                }
            }
            const FieldShape shape = Shape(text);
            // A lone surrogate refuses the whole export, naming its cell and character; ok stays
            // false.
            if (shape.loneAt >= 0) {
                result.refusal = CellRefusal(
                    cells, row, col,
                    QStringLiteral("文字 %1 (対になっていないサロゲート) は UTF-8 で表せません")
                        .arg(DescribeCharacter(text[shape.loneAt].unicode())),
                    text[shape.loneAt].unicode());
                return result;
            }
            if (!shape.quoted) {
                out = AppendUtf8(out, text, shape.ascii, encoder);
                continue;
            }
            *out++ = '"';
            qsizetype from = 0;
            // Searches for quotes only when Shape counted some, and doubles each as AppendField
            // does.
            for (qsizetype q = shape.quotes ? text.indexOf(u'"') : -1; q >= 0;
                 q = text.indexOf(u'"', from)) {
                out = AppendUtf8(out, text.mid(from, q + 1 - from), shape.ascii, encoder);
                *out++ = '"';
                from = q + 1;
            }
            out = AppendUtf8(out, text.mid(from), shape.ascii, encoder);
            *out++ = '"';
        }
        room(2);
        *out++ = '\r';
        *out++ = '\n';
    }
    // Cuts the buffer to what was written, since it was allocated and grown beyond that.
    bytes.truncate(out - bytes.constData());
    result.bytes = std::move(bytes);
    result.ok = true;
    return result;
}
// ---- Excel ----------------------------------------------------------------------------------

// A text a spreadsheet holds as the very number it reads: an optional sign, digits, and
// optionally a point with digits after it; at most 15 significant digits.
struct PlainNumber {
    bool ok = false;
    double value = 0;
    int decimals = 0;
};

// Copies the number into a plain ASCII buffer for from_chars, dropping a plus sign; significant
// counts digits from the first non-zero one, decimals and trailing zeros included, so "-0012.3400"
// has 6 significant digits, 4 decimals and the value -12.34.
PlainNumber ReadPlainNumber(QStringView text) {
    PlainNumber number;
    const qsizetype n = text.size();
    // At most 40 characters are copied, which keeps the 48-byte buffer from overflowing.
    if (n == 0 || n > 40)
        return number;
    char latin[48];
    qsizetype i = 0;
    int used = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        if (text[0] == u'-')
            latin[used++] = '-';
        ++i;
    }
    int intDigits = 0;
    int significant = 0;
    bool leading = true;
    auto digit = [&](QChar c) {
        if (c < u'0' || c > u'9')
            return false;
        if (c != u'0')
            leading = false;
        if (!leading)
            ++significant;
        latin[used++] = static_cast<char>(c.unicode());
        return true;
    };
    while (i < n && digit(text[i])) {
        ++intDigits;
        ++i;
    }
    // Needs a digit before any point: "", "-" and ".5" are not plain numbers, and "5." fails below
    // for want of a digit after it.
    if (intDigits == 0)
        return number;
    if (i < n && text[i] == u'.') {
        latin[used++] = '.';
        ++i;
        while (i < n && digit(text[i])) {
            ++number.decimals;
            ++i;
        }
        if (number.decimals == 0)
            return number;
    }
    // Anything left over, as in "1e3" or "1,000", or more than 15 significant digits, leaves ok
    // false and the cell is written as text.
    if (i != n || significant > 15)
        return number;
    // The buffer holds only a sign, digits and a point, so the whole of it must be consumed.
    const auto [end, error] = std::from_chars(latin, latin + used, number.value);
    number.ok = error == std::errc() && end == latin + used;
    return number;
}

// How many character widths a text takes in a spreadsheet's column: two for the wide forms of
// East Asian scripts, one for everything else.
double DisplayWidth(QStringView text) {
    double width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                          (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

// Never fewer than three decimals: 1 gives "0.000", 5 gives "0.00000".
QString DecimalFormat(int decimals) {
    return QStringLiteral("0.") + QString(std::max(decimals, 3), u'0');
}

// Closes the workbook on every way out; libxlsxwriter frees it only then.
class Workbook {
  public:
    Workbook(const QByteArray& fileName, lxw_workbook_options* options)
        : workbook_(Xlsx().workbook_new_opt(fileName.constData(), options)) {}
    ~Workbook() {
        if (workbook_)
            Xlsx().workbook_close(workbook_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    lxw_workbook* get() const { return workbook_; }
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
    const qint64 tail = std::min<qint64>(file.size(), 22 + 65535);
    if (!file.seek(file.size() - tail))
        return false;
    return file.read(tail).lastIndexOf(QByteArrayView("PK\x05\x06", 4)) >= 0;
}

// An opened file's job name is its full path; the sheet and the title take the file's own name.
QString JobTitle(QStringView jobName) {
    QString name = jobName.toString();
    if (QDir::isAbsolutePath(name))
        name = QFileInfo(name).fileName();
    if (name.endsWith(QLatin1String(".ldb"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

}  // namespace

// A negative row means the refusal is about the whole export and its reason is the message; row 0
// is the heading row, and other rows are named by their own number.
QString ExportRefusal::Message() const {
    if (row < 0)
        return reason;
    const QString where =
        row == 0 ? QStringLiteral("見出し行") : QStringLiteral("%1 行目").arg(row);
    return QStringLiteral("%1の%2「%3」は書き出せません: %4。")
        .arg(where, ColumnName(col), CellTextForMessage(text), reason);
}

// Compared without case, so "out.CSV" is CSV; any other suffix gives no format.
std::optional<ExportFormat> ExportFormatForPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Csv;
    if (suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Xlsx;
    return std::nullopt;
}

// The CP932 text is encoded cell by cell, quoting as AppendField does, then decoded and read back
// against the cells with ReadsBackAs as the test, so a character that encodes but does not come
// back the same is refused too.
CsvEncoded EncodeCsv(const CellTable& cells, CsvEncoding encoding, const ExportProgress& progress) {
    if (encoding == CsvEncoding::Utf8WithBom)
        return EncodeCsvUtf8(cells, progress);

    // Cell by cell, so that the first character without a form is named with its cell, and
    // ASCII cells (most of a book) take the encoder's short way.
    CsvEncoded result;
    const qsizetype rows = cells.Rows();
    const int columns = cells.Columns();
    result.bytes.reserve(rows * columns * 8 + 16);
    Cp932Encoder encoder;
    QString quoted;
    for (qsizetype row = 0; row < rows; ++row) {
        if (progress && row % kProgressRows == 0 && !progress(row, rows)) {
            result.cancelled = true;
            // A cancelled result carries no bytes.
            result.bytes.clear();
            return result;
        }
        for (int col = 0; col < columns; ++col) {
            if (col > 0)
                result.bytes.append(',');
            QStringView text = cells.Cell(row, col);
            if (NeedsQuotes(text)) {
                quoted.clear();
                AppendField(quoted, text);
                text = quoted;
            }
            const Cp932Encoded encoded = encoder.Append(text, result.bytes);
            if (!encoded.ok) {
                result.bytes.clear();
                result.refusal =
                    CellRefusal(cells, row, col,
                                QStringLiteral("文字 %1 は Shift_JIS (CP932) で表せません")
                                    .arg(DescribeCharacter(encoded.badCodePoint)),
                                encoded.badCodePoint);
                return result;
            }
        }
        result.bytes.append("\r\n", 2);
    }

    // Start at the first cell: with invalid sequences the read-back is not run, and the refusal
    // names cell (0, 0).
    qsizetype badRow = 0;
    int badCol = 0;
    const Cp932Decoded back = DecodeCp932(result.bytes);
    if (back.invalidSequences > 0 ||
        !ReadsBackAsCells(
            back.text, cells,
            [](QStringView cell, QStringView field) { return ReadsBackAs(cell, field); }, &badRow,
            &badCol)) {
        result.bytes.clear();
        result.refusal =
            CellRefusal(cells, badRow, badCol,
                        QStringLiteral("Shift_JIS (CP932) で書くと別の文字に変わってしまいます"));
        return result;
    }
    result.ok = true;
    return result;
}

ExportResult ExportCsv(const QString& path, const CellTable& cells, CsvEncoding encoding,
                       const ExportProgress& progress) {
    // existed is taken before anything else, so a cancel or a refusal, both returned before the
    // target is touched, can say the earlier file is unchanged.
    const bool existed = !path.isEmpty() && QFileInfo::exists(path);
    if (auto problem = TargetProblem(path))
        return *problem;
    const CsvEncoded encoded = EncodeCsv(cells, encoding, progress);
    if (encoded.cancelled)
        return Cancelled(existed);
    if (!encoded.ok)
        return Refused(encoded.refusal, existed);
    // encoded lives until WriteReplacing returns, as the view in source needs.
    MemorySource source(encoded.bytes);
    return WriteReplacing(path, source);
}

// Characters a sheet name cannot hold and control characters become "_", apostrophes go from both
// ends, and the name is cut to 31 units without splitting a surrogate pair; the ends are trimmed
// again because the cut may leave an apostrophe last. An empty result is "Sheet1", and any casing
// of "History" gets "_" appended.
QString XlsxSheetName(QStringView jobName) {
    QString name = JobTitle(jobName);
    for (QChar& c : name) {
        if (QStringView(u"[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = u'_';
    }
    auto trimApostrophes = [&name] {
        while (name.startsWith(u'\'')) name.remove(0, 1);
        while (name.endsWith(u'\'')) name.chop(1);
    };
    trimApostrophes();
    if (name.size() > kSheetNameMax) {
        name.truncate(kSheetNameMax);
        if (name.back().isHighSurrogate())
            name.chop(1);
        trimApostrophes();
    }
    if (name.isEmpty())
        return QStringLiteral("Sheet1");
    if (name.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
        name += u'_';
    return name;
}

ExportResult ExportXlsx(const QString& path, const CellTable& cells, const XlsxDocument& document,
                        const ExportProgress& progress) {
    // Checks the target, the library and the row limit first, then builds the workbook in a
    // temporary file and hands it to WriteReplacing; every return before that leaves the target
    // untouched.
    const bool existed = !path.isEmpty() && QFileInfo::exists(path);
    if (auto problem = TargetProblem(path))
        return *problem;
    QString missing;
    if (!LoadXlsx(&missing))
        return Failed(
            ExportStatus::WriteFailed, path, existed,
            QStringLiteral("Excel 形式で書き出すためのライブラリ libxlsxwriter を読み込めません"
                           " (%1)。")
                .arg(missing));
    const qsizetype rows = cells.Rows();
    const int columns = cells.Columns();
    // Refused before a workbook is begun, with no cell named.
    if (rows > kXlsxMaxRows) {
        ExportRefusal refusal;
        refusal.reason = QStringLiteral(
                             "野帳は %1 行あり、Excel のシートに入る %2 行を超えているため"
                             "書き出せません。")
                             .arg(rows)
                             .arg(kXlsxMaxRows);
        return Refused(refusal, existed);
    }

    // libxlsxwriter writes to a file name; the workbook is built in a temporary file of its own
    // and only then goes beside the target like any other export.
    QTemporaryFile built(QDir::tempPath() + QStringLiteral("/kovanta-export-XXXXXX.xlsx"));
    if (!built.open())
        return Failed(ExportStatus::WriteFailed, path, existed,
                      QStringLiteral("一時ファイルを作れません (%1)。").arg(built.errorString()));
    built.close();

    lxw_workbook_options options{};
    // Constant-memory mode writes each row out as it goes, which needs rows written in increasing
    // order, as the loop below does.
    options.constant_memory = LXW_TRUE;
    Workbook workbook(QFile::encodeName(built.fileName()), &options);
    if (!workbook.get())
        return Failed(ExportStatus::WriteFailed, path, existed,
                      QStringLiteral("一時ファイルを作れません。"));
    const QByteArray sheetName = XlsxSheetName(document.jobName).toUtf8();
    lxw_worksheet* sheet = Xlsx().workbook_add_worksheet(workbook.get(), sheetName.constData());
    if (!sheet)
        return Failed(
            ExportStatus::WriteFailed, path, existed,
            QStringLiteral("シート名「%1」が使えません。").arg(QString::fromUtf8(sheetName)));

    lxw_format* header = Xlsx().workbook_add_format(workbook.get());
    Xlsx().format_set_bold(header);
    // One format per decimal count, at least three, made the first time it is needed and then
    // reused: 2 and 3 decimals share the "0.000" format.
    std::map<int, lxw_format*> numberFormats;
    auto numberFormat = [&](int decimals) {
        auto& format = numberFormats[std::max(decimals, 3)];
        if (!format) {
            format = Xlsx().workbook_add_format(workbook.get());
            Xlsx().format_set_num_format(format, DecimalFormat(decimals).toLatin1().constData());
        }
        return format;
    };
    // Freezes the first row, so the headings stay in view.
    Xlsx().worksheet_freeze_panes(sheet, 1, 0);

    std::vector<double> widths(static_cast<size_t>(columns), 0);
    QByteArray utf8;
    for (qsizetype row = 0; row < rows; ++row) {
        if (progress && row % kProgressRows == 0 && !progress(row, rows))
            return Cancelled(existed);
        for (int col = 0; col < columns; ++col) {
            const QStringView text = cells.Cell(row, col);
            // Empty cells are not written, and stay blank in the sheet.
            if (text.isEmpty())
                continue;
            if (text.size() > kXlsxMaxCellChars)
                return Refused(
                    CellRefusal(cells, row, col,
                                QStringLiteral("Excel のセルに入る %1 文字を超えています")
                                    .arg(kXlsxMaxCellChars)),
                    existed);
            const auto r = static_cast<lxw_row_t>(row);
            const auto c = static_cast<lxw_col_t>(col);
            double width = 0;
            lxw_error error = LXW_NO_ERROR;
            // Only cells below the heading row and right of the first column are tried as numbers,
            // so a station such as "001" stays text with its zeros.
            const PlainNumber number = row > 0 && col > 0 ? ReadPlainNumber(text) : PlainNumber{};
            if (number.ok) {
                error = Xlsx().worksheet_write_number(sheet, r, c, number.value,
                                                      numberFormat(number.decimals));
                // The width the number takes with at least three decimals shown: "12.5" is 4 + 2 =
                // 6, as "12.500", and "7" is 1 + 3 + 1 = 5, as "7.000".
                width =
                    text.size() + std::max(0, 3 - number.decimals) + (number.decimals == 0 ? 1 : 0);
            } else {
                utf8 = text.toUtf8();
                error = Xlsx().worksheet_write_string(sheet, r, c, utf8.constData(),
                                                      row == 0 ? header : nullptr);
                // Heading text is bold, and its width is widened by a tenth for that.
                width = DisplayWidth(text) * (row == 0 ? 1.1 : 1.0);
            }
            // A library error on a cell refuses the export, naming the cell and the library's
            // reason.
            if (error != LXW_NO_ERROR)
                return Refused(CellRefusal(cells, row, col,
                                           QStringLiteral("Excel に書けません (%1)")
                                               .arg(QString::fromUtf8(Xlsx().lxw_strerror(error)))),
                               existed);
            auto& columnWidth = widths[static_cast<size_t>(col)];
            columnWidth = std::max(columnWidth, width);
        }
    }
    for (int col = 0; col < columns; ++col) {
        // Two widths of padding, no narrower than 8.43 and no wider than 255.
        const double width =
            std::min(kXlsxMaxColumnWidth, std::max(8.43, widths[static_cast<size_t>(col)] + 2));
        Xlsx().worksheet_set_column(sheet, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col),
                                    width, nullptr);
    }

    // The comments name the source file in native separators, or the job name when there is no
    // source file.
    const QString source =
        document.sourcePath.isEmpty() ? document.jobName : Shown(document.sourcePath);
    QByteArray title = JobTitle(document.jobName).toUtf8();
    QByteArray subject = QStringLiteral("水準測量野帳").toUtf8();
    QByteArray comments = source.toUtf8();
    QByteArray application = QByteArrayLiteral("Kovanta " KOVANTA_VERSION);
    lxw_doc_properties properties{};
    properties.title = title.data();
    properties.subject = subject.data();
    properties.comments = comments.data();
    properties.status = application.data();
    properties.created = static_cast<time_t>(document.exportedAt.toSecsSinceEpoch());
    Xlsx().workbook_set_properties(workbook.get(), &properties);
    // The custom source-file property is written only when there is a source path.
    if (!document.sourcePath.isEmpty())
        Xlsx().workbook_set_custom_property_string(
            workbook.get(), QStringLiteral("元のファイル").toUtf8().constData(),
            comments.constData());
    // Written in local time, from the moment of export.
    const QDateTime local = document.exportedAt.toLocalTime();
    lxw_datetime when{local.date().year(),   local.date().month(),
                      local.date().day(),    local.time().hour(),
                      local.time().minute(), static_cast<double>(local.time().second())};
    Xlsx().workbook_set_custom_property_datetime(
        workbook.get(), QStringLiteral("書き出し日時").toUtf8().constData(), &when);

    // The workbook is written to the temporary file only at close, so errors in writing it surface
    // here.
    const lxw_error closed = workbook.Close();
    if (closed != LXW_NO_ERROR)
        return Failed(ExportStatus::WriteFailed, path, existed,
                      QStringLiteral("一時ファイルに書けませんでした (%1)。")
                          .arg(QString::fromUtf8(Xlsx().lxw_strerror(closed))));

    // A workbook whose zip header or end record is missing is not copied to the target.
    if (!LooksLikeCompleteZip(built.fileName()))
        return Failed(ExportStatus::WriteFailed, path, existed,
                      QStringLiteral("一時ファイルを読み直せませんでした。"));
    // Streams the temporary workbook into WriteReplacing in 1 MiB pieces for the copy and again
    // for the comparison; built keeps the file until this returns.
    FileSource workbookFile(built.fileName());
    return WriteReplacing(path, workbookFile);
}

}  // namespace kovanta
