/*
 * Reads GSI level data from bytes, one block per text line. GsiBlockReader::Next returns each
 * block's words as header checks and offsets into the bytes fed, not as copied text. Feed replaces
 * the bytes, position and end flag, but keeps the line count, block count and the word width fixed
 * by the first non-blank line. ParseGsi keeps its own copy of the bytes and gathers every block's
 * words into one vector, with each block holding its range. GsiData, GsiWordText, GsiPointName,
 * GsiUnits and GsiValue then read a word's characters through those offsets.
 */
#include "formats/gsiformat.h"

#include <algorithm>
#include <cstring>

namespace kovanta {

namespace {

// Where the line that starts at begin ends: its first CR or LF, or end.
const char* LineEnd(const char* begin, const char* end) {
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
    // The first NUL is found once per feed, so Next can refuse the line that holds it without
    // scanning each line again.
    const void* nul = bytes.empty() ? nullptr : std::memchr(bytes.data(), '\0', bytes.size());
    nulAt_ = nul ? static_cast<const char*>(nul) - bytes.data() : -1;
}

QString GsiBlockReader::NotText() {
    return QStringLiteral("GSI ファイルではありません（テキストではありません）。");
}

// Records the problem and always returns false, so Next can return its result directly.
bool GsiBlockReader::Refuse(qsizetype lineStart, qsizetype at, qsizetype end, int width,
                            bool firstWord, const QString& reason) {
    // A file whose first block is no GSI at all is most likely some other file; one whose
    // first line holds control characters is no text at all, and its bytes make no word.
    const bool otherKind = blocks_ == 0 && firstWord;
    if (otherKind) {
        for (qsizetype i = lineStart; i < end; ++i) {
            const auto c = static_cast<uchar>(bytes_[i]);
            // C0 controls other than tab, and bytes 0x7f–0x9f, mean the first line is not text.
            // Bytes from 0xa0 up pass as Latin-1.
            if ((c < 0x20 && c != '\t') || (c >= 0x7f && c < 0xa0)) {
                problem_ = {lineNo_, QString(), NotText()};
                return false;
            }
        }
    }
    // The word shown is at most width − 1 characters from at, cut at the line's end. For a GSI-8
    // word that is its 15 characters without the trailing blank.
    problem_ = {
        lineNo_, QString::fromLatin1(bytes_.data() + at, std::min<qsizetype>(width - 1, end - at)),
        otherKind ? QStringLiteral("GSI ファイルではありません（%1）").arg(reason) : reason};
    return false;
}

// Returns false either on failure or when the bytes are used up; Failed tells the two apart. Any
// words left in words are cleared first.
bool GsiBlockReader::Next(qsizetype* line, std::vector<GsiWord>* words) {
    words->clear();
    if (Failed())
        return false;
    const char* text = bytes_.data();
    const qsizetype size = bytes_.size();
    while (pos_ < size) {
        ++lineNo_;
        const qsizetype lineStart = pos_;
        // The line ends at the first CR or LF; CR LF, LF and a lone CR each end one line.
        const qsizetype end = LineEnd(text + pos_, text + size) - text;
        pos_ = end;
        // A CR and a following LF make one break. After a lone LF the next line starts, so LF LF
        // leaves an empty line between.
        if (pos_ < size && text[pos_] == '\r')
            ++pos_;
        if (pos_ < size && text[pos_] == '\n' && (pos_ == end || text[pos_ - 1] == '\r'))
            ++pos_;
        // A NUL anywhere in the line's own characters makes the whole input not text.
        if (nulAt_ >= lineStart && nulAt_ < end) {
            problem_ = {lineNo_, QString(), NotText()};
            return false;
        }

        qsizetype p = lineStart;
        while (p < end && IsBlank(text[p])) ++p;
        // A line of only blanks is skipped, but it has already been counted, so later line numbers
        // still match the file.
        if (p == end)
            continue;  // a blank line
        // A star in the very first column marks a GSI-16 line with 24-character words. Otherwise
        // words are 16 characters. In both cases the last character is a blank and the data fills
        // width − 8 characters.
        const bool star = text[lineStart] == '*';
        const int width = star ? 24 : 16;
        // The first non-blank line fixes the kind for every later line the reader sees, even
        // across feeds.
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
            // Only a run of blanks that reaches the line's end is passed over. A blank with text
            // after it starts a word and fails the header check.
            if (IsBlank(text[p])) {
                qsizetype rest = p + 1;
                while (rest < end && IsBlank(text[rest])) ++rest;
                if (rest == end)
                    break;  // blanks after the last word
            }
            const bool firstWord = words->empty();
            // A word needs width − 1 characters, so the last word of a line may lack its trailing
            // blank.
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
            // Words with these two indices carry a four-digit block number in places 2–5. Other
            // words have a two- or three-digit index: "574…" gives 574, "32.…" gives 32.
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
            // The trailing blank is checked only when the word does not reach the line's end.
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
            // The word's 1-based column within its line.
            word.column = static_cast<int>(p - lineStart + 1);
            p += width;
        }
        // A line holding only the star, with or without blanks, yields no words and is passed
        // over.
        if (!words->empty()) {
            ++blocks_;
            *line = lineNo_;
            return true;
        }
    }
    // Running out of bytes is a problem only on the last feed, and only if no block was found.
    // Otherwise false just means the input is used up.
    if (last_ && blocks_ == 0)
        problem_.reason = QStringLiteral("GSI のブロックがひとつもありません。");
    return false;
}

// The word's offsets count from the start of the bytes it was read from, so bytes must be those
// same bytes.
QLatin1StringView GsiData(QByteArrayView bytes, const GsiWord& word) {
    return QLatin1StringView(bytes.data() + word.data, word.dataLength);
}

QString GsiWordText(QByteArrayView bytes, const GsiWord& word) {
    // The seven header characters plus the data, without the trailing blank.
    const qsizetype length = std::min<qsizetype>(7 + word.dataLength, bytes.size() - word.start);
    return QString::fromLatin1(bytes.data() + word.start, length);
}

GsiParsed ParseGsi(QByteArrayView bytes) {
    GsiParsed r;
    // The reader and every word offset refer to this copy, which lives as long as the result.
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
    // The width found is reported even when parsing failed.
    r.gsi16 = reader.Gsi16();
    if (reader.Failed()) {
        r.problem = reader.Problem();
        return r;
    }
    r.ok = true;
    return r;
}

// Strips leading zeros and blanks and trailing blanks. "00100000" gives "100000", all zeros gives
// "0", and all blanks gives an empty name.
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
    if (!d) {
        *reason = QStringLiteral("単位「%1」が不明です。").arg(word.unit);
        return false;
    }
    const char* data = bytes.data() + word.data;
    // Leading blanks, or no digits at all.
    int i = 0;
    while (i < word.dataLength && IsBlank(data[i])) ++i;
    if (i == word.dataLength) {
        *reason = QStringLiteral("数値がありません。");
        return false;
    }
    qint64 value = 0;  // at most 16 digits: fits
    // For example, data "00012345" on a negative word whose unit has three decimals gives units
    // −12345 and decimals 3.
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
    // The units are shifted right by the unit's decimals: −12345 with 3 decimals becomes −12.345.
    return Decimal::FromInteger(units).Shifted(-decimals);
}

}  // namespace kovanta
