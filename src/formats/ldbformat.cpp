#include "formats/ldbformat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "formats/cp932.h"

namespace kovanta {

namespace {

constexpr qsizetype kProgressEvery = 4096;  // records between progress calls

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

QString ColumnName(int col) {
    static const char16_t* const kNames[kLdbColumns] = {u"測点", u"BS", u"IH", u"FS", u"GH"};
    if (col < 0 || col >= kLdbColumns)
        return QString();
    return QString::fromUtf16(kNames[col]);
}

// The field reader over decoded text. Positions are UTF-16 indexes; lines count from 1.
class FieldReader {
  public:
    explicit FieldReader(QStringView text) : p_(text.utf16()), end_(text.size()) {
        // Everything after the last non-blank character is trailing blank lines.
        tail_ = end_;
        while (tail_ > 0 && IsBlank(p_[tail_ - 1])) --tail_;
    }

    // True when nothing but blank lines is left.
    bool OnlyBlankLeft() const { return pos_ >= tail_; }
    // Whether the last line holding anything ends with a line end, as every line written does;
    // one without was cut short.
    bool LastLineEnded() const {
        for (qsizetype i = tail_; i < end_; ++i)
            if (IsLineEnd(p_[i]))
                return true;
        return false;
    }
    qsizetype Position() const { return pos_; }
    qsizetype Line() const { return line_; }
    // Once the text is read to its end: its last line (a final line end starts no new line).
    qsizetype LastLine() const {
        qsizetype lines = line_;
        if (end_ > 0 && IsLineEnd(p_[end_ - 1]))
            --lines;
        return std::max<qsizetype>(lines, 1);
    }

    // Reads one field as a view into the text. False when the text is at its end before the
    // field begins.
    bool Read(QStringView& out) {
        if (pos_ >= end_)
            return false;
        while (pos_ < end_ && (p_[pos_] == u' ' || p_[pos_] == u'\t')) ++pos_;
        qsizetype start = pos_;
        qsizetype stop;
        if (pos_ < end_ && p_[pos_] == u'"') {
            start = ++pos_;
            while (pos_ < end_ && p_[pos_] != u'"' && !IsLineEnd(p_[pos_])) ++pos_;
            stop = pos_;
            if (pos_ < end_ && p_[pos_] == u'"')
                ++pos_;
            SkipToSeparator();
        } else {
            SkipToSeparator();
            stop = pos_;
        }
        out = QStringView(p_ + start, stop - start);
        ConsumeSeparator();
        return true;
    }

    // The same, appending the field's text at out + used. out may be the text being read: a
    // field's text never lands past the place it is read from.
    bool ReadInto(char16_t* out, qsizetype& used) {
        if (pos_ >= end_)
            return false;
        const char16_t first = p_[pos_];
        if (first != u' ' && first != u'\t' && first != u'"') {
            // A bare field, nearly every field there is: copied as it is scanned.
            qsizetype pos = pos_;
            qsizetype to = used;
            for (; pos < end_; ++pos) {
                const char16_t c = p_[pos];
                if (c == u',' || c == u'\r' || c == u'\n')
                    break;
                out[to++] = c;
            }
            pos_ = pos;
            used = to;
            ConsumeSeparator();
            return true;
        }
        QStringView field;
        Read(field);
        std::memmove(out + used, field.utf16(),
                     static_cast<size_t>(field.size()) * sizeof(char16_t));
        used += field.size();
        return true;
    }

  private:
    static bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

    void SkipToSeparator() {
        while (pos_ < end_ && p_[pos_] != u',' && !IsLineEnd(p_[pos_])) ++pos_;
    }

    void ConsumeSeparator() {
        if (pos_ >= end_)
            return;
        const char16_t c = p_[pos_++];
        if (c == u',')
            return;
        if (c == u'\r' && pos_ < end_ && p_[pos_] == u'\n')
            ++pos_;
        ++line_;
    }

    const char16_t* p_;
    qsizetype end_;
    qsizetype tail_;
    qsizetype pos_ = 0;
    qsizetype line_ = 1;
};

// Whether text can be written bare or quoted so that it reads back the same; the code page is
// checked separately.
LdbTextCheck CheckForm(QStringView text) {
    LdbTextCheck check;
    bool comma = false;
    bool quote = false;
    for (QChar c : text) {
        switch (c.unicode()) {
            case u'\r':
            case u'\n':
                check.reason = LdbRefusal::LineBreak;
                return check;
            case 0:
                check.reason = LdbRefusal::NulCharacter;
                return check;
            case u',':
                comma = true;
                break;
            case u'"':
                quote = true;
                break;
            default:
                break;
        }
    }
    if (text.isEmpty())
        return check;
    const char16_t first = text.front().unicode();
    if (first == u'"') {
        check.reason = LdbRefusal::LeadingQuote;
    } else if (comma || first == u' ' || first == u'\t') {
        if (quote)
            check.reason = comma ? LdbRefusal::QuoteAndComma : LdbRefusal::QuoteAndLeadingSpace;
        else
            check.quoted = true;
    }
    return check;
}

}  // namespace

QString LdbCellRefusal::Message() const {
    const QString where =
        row == 0 ? QStringLiteral("見出し行") : QStringLiteral("%1 行目").arg(row);
    QString why;
    switch (reason) {
        case LdbRefusal::None:
            return QString();
        case LdbRefusal::LineBreak:
            why = QStringLiteral("改行が含まれています");
            break;
        case LdbRefusal::NulCharacter:
            why = QStringLiteral("制御文字 U+0000 が含まれています");
            break;
        case LdbRefusal::LeadingQuote:
            why = QStringLiteral("先頭が「\"」です");
            break;
        case LdbRefusal::QuoteAndComma:
            why = QStringLiteral("「\"」と「,」が両方含まれています");
            break;
        case LdbRefusal::QuoteAndLeadingSpace:
            why = QStringLiteral("先頭の空白と「\"」が両方含まれています");
            break;
        case LdbRefusal::NoCodePageForm:
            why = QStringLiteral("文字 %1 はファイルの文字コード (Shift_JIS) で表せません")
                      .arg(DescribeCharacter(character));
            break;
    }
    return QStringLiteral("%1の%2「%3」は保存できません: %4。")
        .arg(where, ColumnName(col), CellTextForMessage(text), why);
}

LdbTextCheck CheckLdbText(QStringView text) {
    LdbTextCheck check = CheckForm(text);
    if (check.reason != LdbRefusal::None)
        return check;
    const Cp932Encoded encoded = EncodeCp932(text);
    if (!encoded.ok) {
        check.reason = LdbRefusal::NoCodePageForm;
        check.character = encoded.badCodePoint;
    }
    return check;
}

LdbEncoded EncodeLevelDatabase(qsizetype rows, const LdbCellAccessor& cell,
                               const LdbProgress& progress) {
    LdbEncoded result;
    Cp932Encoder encoder;
    QByteArray& out = result.bytes;
    // Numbers dominate a field book: about eight bytes a cell.
    out.reserve(std::max<qsizetype>(rows, 0) * kLdbColumns * 8);

    for (qsizetype row = 0; row < rows; ++row) {
        if (progress && row % kProgressEvery == 0 && !progress(row, rows)) {
            result.cancelled = true;
            result.bytes.clear();
            return result;
        }
        // An all-empty last row would be five blank lines, which the reader drops as trailing
        // blank lines; one quoted empty cell keeps it.
        bool keepEmptyRow = row == rows - 1;
        for (int col = 0; col < kLdbColumns && keepEmptyRow; ++col)
            keepEmptyRow = cell(row, col).isEmpty();

        for (int col = 0; col < kLdbColumns; ++col) {
            const QStringView text = cell(row, col);
            LdbTextCheck check = CheckForm(text);
            if (check.reason == LdbRefusal::None) {
                const bool quoted = check.quoted || (keepEmptyRow && col == kLdbColumns - 1);
                const qsizetype mark = out.size();
                if (quoted)
                    out.append('"');
                const Cp932Encoded encoded = encoder.Append(text, out);
                if (encoded.ok) {
                    if (quoted)
                        out.append('"');
                    out.append("\r\n", 2);
                    continue;
                }
                out.truncate(mark);
                check.reason = LdbRefusal::NoCodePageForm;
                check.character = encoded.badCodePoint;
            }
            result.refusal = {check.reason, row, col, text.toString(), check.character};
            result.bytes.clear();
            return result;
        }
    }
    result.ok = true;
    return result;
}

namespace {

// Splits decoded text into records. The fields' text is packed into the front of text itself as
// it is read (a field never starts before the end of the fields before it), so the cells take no
// second buffer the size of the file; text becomes the cells' buffer.
void SplitRecords(QString&& text, LdbParsed& result, const LdbProgress& progress) {
    const qsizetype size = text.size();
    // One line a field in files this program writes, so the line ends size the table once; a
    // file with CR alone at its line ends has no LF to count.
    qsizetype lineEnds = std::count(text.cbegin(), text.cend(), QChar(u'\n'));
    if (lineEnds == 0)
        lineEnds = std::count(text.cbegin(), text.cend(), QChar(u'\r'));
    std::vector<qsizetype> ends;
    ends.reserve(static_cast<size_t>(lineEnds + kLdbColumns));

    char16_t* packed = reinterpret_cast<char16_t*>(text.data());
    qsizetype used = 0;
    FieldReader reader(QStringView(packed, size));
    qsizetype records = 0;
    qsizetype recordLine = 0;
    while (!reader.OnlyBlankLeft()) {
        if (progress && records % kProgressEvery == 0 && !progress(reader.Position(), size)) {
            result.status = LdbParseStatus::Cancelled;
            return;
        }
        recordLine = reader.Line();
        int fields = 0;
        for (; fields < kLdbColumns; ++fields) {
            if (!reader.ReadInto(packed, used))
                break;
            ends.push_back(used);
        }
        if (fields < kLdbColumns) {
            ends.resize(static_cast<size_t>(records * kLdbColumns));
            result.status = LdbParseStatus::Incomplete;
            result.brokenRecordLine = recordLine;
            result.brokenRecordFields = fields;
            result.lastLine = reader.LastLine();
            break;
        }
        ++records;
    }
    if (records > 0 && result.status == LdbParseStatus::Ok && !reader.LastLineEnded()) {
        // The file stops inside its last line ("50.125" cut to "50.12"): that record cannot be
        // trusted, however complete it looks.
        --records;
        ends.resize(static_cast<size_t>(records * kLdbColumns));
        result.status = LdbParseStatus::Incomplete;
        result.brokenRecordLine = recordLine;
        result.brokenRecordFields = kLdbColumns;
        result.lastLine = reader.LastLine();
        result.lastLineCut = true;
    }
    if (records == 0 && result.status == LdbParseStatus::Ok)
        result.status = LdbParseStatus::Empty;
    result.cells = CellTable(kLdbColumns, std::move(text), std::move(ends));
}

// Decodes non-empty bytes that may be a level database. False when they are no text of this
// kind: a NUL (UTF-16 and binary files nearly always hold one; decoded stays empty), or more
// than a quarter of the characters invalid sequences.
bool DecodeAsText(QByteArrayView bytes, Cp932Decoded& decoded) {
    if (std::memchr(bytes.data(), 0, static_cast<size_t>(bytes.size())) != nullptr)
        return false;
    decoded = DecodeCp932(bytes);
    return decoded.invalidSequences * 4 <= decoded.text.size();
}

// ParseLevelDatabase; owned, when given, holds bytes and is let go of once they are decoded.
LdbParsed Parse(QByteArrayView bytes, QByteArray* owned, const LdbProgress& progress) {
    LdbParsed result;
    if (bytes.isEmpty()) {
        result.status = LdbParseStatus::Empty;
        return result;
    }
    Cp932Decoded decoded;
    const bool text = DecodeAsText(bytes, decoded);
    if (owned)
        *owned = QByteArray();
    result.invalidSequences = decoded.invalidSequences;
    if (!text) {
        result.status = LdbParseStatus::NotText;
        return result;
    }
    SplitRecords(std::move(decoded.text), result, progress);
    return result;
}

}  // namespace

LdbParsed ParseLevelDatabase(QByteArrayView bytes, const LdbProgress& progress) {
    return Parse(bytes, nullptr, progress);
}

LdbParsed ParseLevelDatabase(QByteArray&& bytes, const LdbProgress& progress) {
    return Parse(bytes, &bytes, progress);
}

qsizetype VisitLevelDatabase(QByteArrayView bytes, const LdbRecordVisitor& visit) {
    if (bytes.isEmpty())
        return 0;
    Cp932Decoded decoded;
    if (!DecodeAsText(bytes, decoded))
        return -1;
    FieldReader reader(decoded.text);
    std::array<QStringView, kLdbColumns> fields;
    qsizetype records = 0;
    const bool ended = reader.LastLineEnded();
    while (!reader.OnlyBlankLeft()) {
        for (QStringView& field : fields) {
            if (!reader.Read(field))
                return records;
        }
        // The record the file stops inside is not taken, as ParseLevelDatabase does not.
        if (!ended && reader.OnlyBlankLeft())
            return records;
        ++records;
        if (!visit(fields))
            break;
    }
    return records;
}

QString CellTextForMessage(const QString& text) {
    qsizetype end = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            end = i;
            break;
        }
    }
    const qsizetype shown = std::min(end, qsizetype(20));
    QString out = text.left(shown);
    if (shown < text.size())
        out += QStringLiteral("…");
    return out;
}

}  // namespace kovanta
