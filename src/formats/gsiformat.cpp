#include "formats/gsiformat.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kovanta {

namespace {

// Where the line that starts at begin ends: its first CR or LF, or end.
const char* LineEnd(const char* begin, const char* end) {
#if defined(__SSE2__)
    // Sixteen bytes a step: a GSI line is a few dozen.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - begin >= 16; begin += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
        const int found =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (found)
            return begin + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    for (; begin < end; ++begin) {
        if (*begin == '\r' || *begin == '\n')
            return begin;
    }
    return end;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Eight digit characters as their number, in a few operations on one 64-bit word; false unless
// all eight are digits.
bool EightDigits(const char* text, quint64* value) {
    quint64 v;
    std::memcpy(&v, text, 8);
    if (((v & 0xF0F0F0F0F0F0F0F0) | (((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) !=
        0x3333333333333333)
        return false;
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    v = qbswap(v);  // the first character in the lowest byte
#endif
    v -= 0x3030303030303030;
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
         (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
        32;
    *value = v;
    return true;
}

// The usual line that starts at lineStart, its words one after another at the file's width, read
// as they come: each word checked at once (no line end within it, its header, its sign and the
// blank after it) and the line's end found where its words end. Returns where the line ends,
// with its words put in words, just as the careful reading in GsiBlockReader::Next finds them; -1
// for any other line (one whose first word ends without its blank at the end of the bytes
// included), which the careful reading then takes word by word.
qsizetype UsualLine(const char* text, qsizetype size, qsizetype lineStart, bool gsi16,
                    std::vector<GsiWord>* words) {
#if defined(__SSE2__)
    const int width = gsi16 ? 24 : 16;
    qsizetype p = lineStart;
    if (gsi16) {
        if (text[p] != '*')
            return -1;
        ++p;
    }
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i dot = _mm_set1_epi8('.');
    for (;;) {
        // The whole word lies within the bytes, so the loads do too.
        if (size - p < width)
            return -1;
        const char* w = text + p;
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
        __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(head, cr), _mm_cmpeq_epi8(head, lf));
        if (gsi16) {
            const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8));
            ends = _mm_or_si128(ends,
                                _mm_or_si128(_mm_cmpeq_epi8(tail, cr), _mm_cmpeq_epi8(tail, lf)));
        }
        // A bit a character: digits, and dots.
        const __m128i value = _mm_sub_epi8(head, zero);
        const int digits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(value, nine), value));
        const int dots = _mm_movemask_epi8(_mm_cmpeq_epi8(head, dot));
        if (_mm_movemask_epi8(ends) != 0 || (digits & 0x3) != 0x3)
            return -1;
        const int two = (w[0] - '0') * 10 + (w[1] - '0');
        const bool blockNumber = two == gsi::kPointId || two == gsi::kLineStart;
        // Digits or dots: the block number of 11 and 41, else the index's third digit and the
        // padding before the unit.
        const int rest = blockNumber ? 0x3C : 0x1C;
        if (((digits | dots) & rest) != rest || (w[6] != '+' && w[6] != '-') || w[width - 1] != ' ')
            return -1;
        GsiWord& word = words->emplace_back();
        word.index = blockNumber || !(digits & 0x4) ? two : two * 10 + (w[2] - '0');
        word.unit = QChar::fromLatin1(w[5]);
        word.negative = w[6] == '-';
        word.start = p;
        word.data = p + 7;
        word.dataLength = width - 8;
        word.column = static_cast<int>(p - lineStart + 1);
        p += width;
        if (p == size || text[p] == '\r' || text[p] == '\n')
            return p;
    }
#else
    Q_UNUSED(text);
    Q_UNUSED(size);
    Q_UNUSED(lineStart);
    Q_UNUSED(gsi16);
    Q_UNUSED(words);
    return -1;
#endif
}

}  // namespace

QString GsiProblem::Message() const {
    QString where;
    if (line > 0)
        where = QStringLiteral("%1 行目").arg(line);
    if (!word.isEmpty())
        where += QStringLiteral("のワード「%1」").arg(word);
    return where.isEmpty() ? reason : QStringLiteral("%1: %2").arg(where, reason);
}

void GsiBlockReader::Feed(QByteArrayView bytes, bool last) {
    bytes_ = bytes;
    pos_ = 0;
    last_ = last;
    const void* nul = bytes.empty() ? nullptr : std::memchr(bytes.data(), '\0', bytes.size());
    nulAt_ = nul ? static_cast<const char*>(nul) - bytes.data() : -1;
}

QString GsiBlockReader::NotText() {
    return QStringLiteral("GSI ファイルではありません（テキストではありません）。");
}

bool GsiBlockReader::Refuse(qsizetype lineStart, qsizetype at, qsizetype end, int width,
                            bool firstWord, const QString& reason) {
    // A file whose first block is no GSI at all is most likely some other file; one whose
    // first line holds control characters is no text at all, and its bytes make no word.
    const bool otherKind = blocks_ == 0 && firstWord;
    if (otherKind) {
        for (qsizetype i = lineStart; i < end; ++i) {
            const auto c = static_cast<uchar>(bytes_[i]);
            if ((c < 0x20 && c != '\t') || (c >= 0x7f && c < 0xa0)) {
                problem_ = {lineNo_, QString(), NotText()};
                return false;
            }
        }
    }
    problem_ = {
        lineNo_, QString::fromLatin1(bytes_.data() + at, std::min<qsizetype>(width - 1, end - at)),
        otherKind ? QStringLiteral("GSI ファイルではありません（%1）").arg(reason) : reason};
    return false;
}

bool GsiBlockReader::Next(qsizetype* line, std::vector<GsiWord>* words) {
    words->clear();
    if (Failed())
        return false;
    const char* text = bytes_.data();
    const qsizetype size = bytes_.size();
    while (pos_ < size) {
        ++lineNo_;
        const qsizetype lineStart = pos_;
        // After the first line, a line of words at the file's width read as they come.
        if (widthKnown_ && !wordByWord_) {
            const qsizetype end = UsualLine(text, size, lineStart, gsi16_, words);
            if (end >= 0 && !(nulAt_ >= lineStart && nulAt_ < end)) {
                pos_ = end;
                if (pos_ < size && text[pos_] == '\r')
                    ++pos_;
                if (pos_ < size && text[pos_] == '\n')
                    ++pos_;
                ++blocks_;
                *line = lineNo_;
                return true;
            }
            words->clear();
        }
        // The line ends at the first CR or LF; CR LF, LF and a lone CR each end one line.
        const qsizetype end = LineEnd(text + pos_, text + size) - text;
        pos_ = end;
        if (pos_ < size && text[pos_] == '\r')
            ++pos_;
        if (pos_ < size && text[pos_] == '\n' && (pos_ == end || text[pos_ - 1] == '\r'))
            ++pos_;
        if (nulAt_ >= lineStart && nulAt_ < end) {
            problem_ = {lineNo_, QString(), NotText()};
            return false;
        }

        qsizetype p = lineStart;
        while (p < end && IsBlank(text[p])) ++p;
        if (p == end)
            continue;  // a blank line
        const bool star = text[lineStart] == '*';
        const int width = star ? 24 : 16;
        if (!widthKnown_) {
            widthKnown_ = true;
            gsi16_ = star;
        } else if (star != gsi16_) {
            problem_ = {
                lineNo_,
                QString::fromLatin1(text + lineStart, std::min<qsizetype>(width, end - lineStart))
                    .trimmed(),
                QStringLiteral("GSI-8 と GSI-16 の行が混在しています。")};
            return false;
        }
        const int dataLength = width - 8;
        p = lineStart + (star ? 1 : 0);
        while (p < end) {
            if (IsBlank(text[p])) {
                qsizetype rest = p + 1;
                while (rest < end && IsBlank(text[rest])) ++rest;
                if (rest == end)
                    break;  // blanks after the last word
            }
            const bool firstWord = words->empty();
            if (end - p < width - 1) {
                words->clear();
                return Refuse(lineStart, p, end, width, firstWord,
                              QStringLiteral("ワードが途中で切れています。"));
            }
            const char* w = text + p;
            const auto header = [&] {
                words->clear();
                return Refuse(lineStart, p, end, width, firstWord,
                              QStringLiteral("ワードの見出しが読めません。"));
            };
            if (!IsDigit(w[0]) || !IsDigit(w[1]))
                return header();
            GsiWord& word = words->emplace_back();
            const int two = (w[0] - '0') * 10 + (w[1] - '0');
            bool headerOk = true;
            if (two == gsi::kPointId || two == gsi::kLineStart) {
                // The block number: four digits, or dots where the instrument left it out.
                word.index = two;
                for (int i = 2; i < 6; ++i) headerOk = headerOk && (IsDigit(w[i]) || w[i] == '.');
            } else {
                const bool threeDigits = IsDigit(w[2]);
                word.index = threeDigits ? two * 10 + (w[2] - '0') : two;
                for (int i = threeDigits ? 3 : 2; i < 5; ++i)
                    headerOk = headerOk && (IsDigit(w[i]) || w[i] == '.');
            }
            if (!headerOk)
                return header();
            const char sign = w[6];
            if (sign != '+' && sign != '-') {
                words->clear();
                return Refuse(lineStart, p, end, width, firstWord,
                              QStringLiteral("符号（+ か -）がありません。"));
            }
            if (p + width - 1 < end && w[width - 1] != ' ') {
                words->clear();
                return Refuse(lineStart, p, end, width, firstWord,
                              QStringLiteral("ワードの幅が %1 文字ではありません。").arg(width));
            }
            word.unit = QChar::fromLatin1(w[5]);
            word.negative = sign == '-';
            word.start = p;
            word.data = p + 7;
            word.dataLength = dataLength;
            word.column = static_cast<int>(p - lineStart + 1);
            p += width;
        }
        if (!words->empty()) {
            ++blocks_;
            *line = lineNo_;
            return true;
        }
    }
    if (last_ && blocks_ == 0)
        problem_.reason = QStringLiteral("GSI のブロックがひとつもありません。");
    return false;
}

QLatin1StringView GsiData(QByteArrayView bytes, const GsiWord& word) {
    return QLatin1StringView(bytes.data() + word.data, word.dataLength);
}

QString GsiWordText(QByteArrayView bytes, const GsiWord& word) {
    const qsizetype length = std::min<qsizetype>(7 + word.dataLength, bytes.size() - word.start);
    return QString::fromLatin1(bytes.data() + word.start, length);
}

GsiParsed ParseGsi(QByteArrayView bytes) {
    GsiParsed r;
    r.text = bytes.toByteArray();
    GsiBlockReader reader(r.text);
    GsiBlock block;
    std::vector<GsiWord> words;
    while (reader.Next(&block.line, &words)) {
        block.firstWord = static_cast<qsizetype>(r.words.size());
        r.words.insert(r.words.end(), words.begin(), words.end());
        block.endWord = static_cast<qsizetype>(r.words.size());
        r.blocks.push_back(block);
    }
    r.gsi16 = reader.Gsi16();
    if (reader.Failed()) {
        r.problem = reader.Problem();
        return r;
    }
    r.ok = true;
    return r;
}

QLatin1StringView GsiPointName(QLatin1StringView data) {
    const char* p = data.data();
    qsizetype i = 0;
    const qsizetype size = data.size();
    bool isZero = false;
    for (; i < size && (p[i] == '0' || IsBlank(p[i])); ++i) isZero = isZero || p[i] == '0';
    qsizetype end = size;
    while (end > i && IsBlank(p[end - 1])) --end;
    if (i == end)
        return isZero ? QLatin1StringView("0") : QLatin1StringView();
    return QLatin1StringView(p + i, end - i);
}

bool GsiUnits(QByteArrayView bytes, const GsiWord& word, qint64* units, int* decimals,
              QString* reason) {
    const std::optional<int> d = GsiUnitDecimals(word.unit);
    const char* data = bytes.data() + word.data;
    // The usual word: every data character a digit, eight at a time.
    quint64 high = 0;
    quint64 low = 0;
    if (d && EightDigits(data + word.dataLength - 8, &low) &&
        (word.dataLength == 8 || EightDigits(data, &high))) {
        const qint64 value = static_cast<qint64>(high * 100000000 + low);
        *units = word.negative ? -value : value;
        *decimals = *d;
        return true;
    }
    if (!d) {
        *reason = QStringLiteral("単位「%1」が不明です。").arg(word.unit);
        return false;
    }
    // Leading blanks, or no digits at all.
    int i = 0;
    while (i < word.dataLength && IsBlank(data[i])) ++i;
    if (i == word.dataLength) {
        *reason = QStringLiteral("数値がありません。");
        return false;
    }
    qint64 value = 0;  // at most 16 digits: fits
    for (; i < word.dataLength; ++i) {
        if (!IsDigit(data[i])) {
            *reason = QStringLiteral("数値ではありません。");
            return false;
        }
        value = value * 10 + (data[i] - '0');
    }
    *units = word.negative ? -value : value;
    *decimals = *d;
    return true;
}

std::optional<Decimal> GsiValue(const GsiParsed& parsed, const GsiWord& word, QString* reason) {
    qint64 units = 0;
    int decimals = 0;
    if (!GsiUnits(parsed.text, word, &units, &decimals, reason))
        return std::nullopt;
    return Decimal::FromInteger(units).Shifted(-decimals);
}

}  // namespace kovanta
