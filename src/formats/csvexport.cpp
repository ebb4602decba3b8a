#include "formats/csvexport.h"

#include <QFileInfo>
#include <QStringEncoder>
#include <algorithm>

#include "core/celltable.h"
#include "formats/cp932.h"
#include "formats/ldbformat.h"

namespace kovanta {

namespace {

bool IsEdgeBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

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
        if (row >= cells.Rows() || col >= columns || !same(cells.Cell(row, col), field))
            return fail();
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
    if (row != cells.Rows() || col != 0)
        return fail();
    return true;
}

// What one cell needs when written: quotes, and whether it is plain ASCII (copied byte for byte).
struct FieldShape {
    bool quoted = false;
    bool ascii = true;
    qsizetype quotes = 0;   // double quotes inside, each written twice
    qsizetype loneAt = -1;  // a surrogate without its pair, which UTF-8 cannot carry
};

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
    CsvEncoded result;
    const qsizetype rows = cells.Rows();
    const int columns = cells.Columns();
    // Grown as needed; a cell takes at most three bytes a UTF-16 unit, each inner quote doubled,
    // two quotes and a separator.
    QByteArray bytes(rows * columns * 10 + 64, Qt::Uninitialized);
    char* out = bytes.data();
    char* end = out + bytes.size();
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
        if (progress && row % kExportProgressRows == 0 && !progress(row, rows)) {
            result.cancelled = true;
            return result;
        }
        for (int col = 0; col < columns; ++col) {
            const QStringView text = cells.Cell(row, col);
            room(text.size() * 4 + 4);
            if (col > 0)
                *out++ = ',';
            // Most cells are ASCII with nothing to quote: copied in the same pass that checks.
            const char16_t* p = text.utf16();
            const qsizetype n = text.size();
            qsizetype i = 0;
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
    bytes.truncate(out - bytes.constData());
    result.bytes = std::move(bytes);
    result.ok = true;
    return result;
}
}  // namespace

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
        if (progress && row % kExportProgressRows == 0 && !progress(row, rows)) {
            result.cancelled = true;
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
                       const ExportProgress& progress, const QString& sourcePath) {
    const bool existed = !path.isEmpty() && QFileInfo::exists(path);
    if (auto problem = TargetProblem(WriteAction::Export, path, sourcePath))
        return FromReplace(*problem);
    const CsvEncoded encoded = EncodeCsv(cells, encoding, progress);
    if (encoded.cancelled)
        return ExportCancelled(existed);
    if (!encoded.ok)
        return ExportRefused(encoded.refusal, existed);
    MemorySource source(encoded.bytes);
    return FromReplace(ReplaceFile(WriteAction::Export, path, source));
}

}  // namespace kovanta
