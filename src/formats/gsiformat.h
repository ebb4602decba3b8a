// Leica GSI, the text format digital levels record their readings in: one block a line, each block
// a run of fixed-width words. A word is a 6-character header (the word index, padding, and the
// unit in the sixth character), a sign, 8 data characters (GSI-8) or 16 (GSI-16, whose lines
// start with '*'), then one blank. Words are read by their width, never split at blanks, since
// text words carry blanks and Latin-1 letters in their data.
//
// This reads words and blocks only; what a levelling line means is in gsiimport.h.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "core/decimal.h"

namespace kovanta {

// Word indexes the levelling import knows.
namespace gsi {
inline constexpr int kPointId = 11;
inline constexpr int kLineStart = 41;
inline constexpr int kDistance = 32;
inline constexpr int kHeight = 83;
inline constexpr int kSingleReading = 330;
inline constexpr int kBacksight1 = 331;
inline constexpr int kForesight1 = 332;
inline constexpr int kIntermediate = 333;
inline constexpr int kBacksight2 = 335;
inline constexpr int kForesight2 = 336;
inline constexpr int kStationDifference = 571;
inline constexpr int kStationDifferenceSum = 572;
inline constexpr int kLineLength = 574;
}  // namespace gsi

struct GsiWord {
    int index = 0;  // 11, 41, 83, 331, ...
    QChar unit;     // the header's sixth character
    bool negative = false;
    qsizetype start = 0;  // where the word starts in the file's bytes
    qsizetype data = 0;   // where its data characters start
    int dataLength = 0;   // 8 or 16
    int column = 0;       // 1-based position of the word on its line
};

struct GsiBlock {
    qsizetype line = 0;  // 1-based line of the file
    qsizetype firstWord = 0;
    qsizetype endWord = 0;  // one past the last word, in GsiParsed::words

    qsizetype Words() const { return endWord - firstWord; }
};

// Why a file cannot be read, for the user: the line, the word as it stands, the reason.
struct GsiProblem {
    qsizetype line = 0;  // 0 when it concerns the whole file
    QString word;        // the word as written (or the start of the line); may be empty
    QString reason;      // Japanese, without the line

    bool IsProblem() const { return !reason.isEmpty(); }
    // "12 行目のワード「331.08+00012345」: 単位が不明です。"
    QString Message() const;
};

// Walks a file's blocks one at a time without keeping them, so that a recorded line of a
// hundred thousand set-ups is read in one pass over its bytes. Refuses (Failed(), with the line
// and the word) a line that is no run of words of the file's width, a line of GSI-8 in a GSI-16
// file or the other way round, a line of bytes that make no text (NUL anywhere, or control
// characters in the first line) and a file without a block, each at the first line it concerns.
// Never fails in any other way on any bytes.
//
// The bytes may come a piece at a time (Feed), each piece ending at the end of a line, so that a
// large file is read through a small buffer: the words' places are then within the piece fed
// last (Bytes()), and the lines are counted on from the pieces before.
class GsiBlockReader {
  public:
    GsiBlockReader() = default;
    // The whole file at once. The bytes must outlive the reader.
    explicit GsiBlockReader(QByteArrayView bytes) { Feed(bytes, true); }

    // The next piece of the file, whole lines only (last: the rest of the file, which may end
    // without a line end). The bytes must stay until the next Feed.
    void Feed(QByteArrayView bytes, bool last);
    QByteArrayView Bytes() const { return bytes_; }

    // The next block: its line and its words (replacing what words held). False at the end of
    // the piece, at the end of the file and at a problem.
    bool Next(qsizetype* line, std::vector<GsiWord>* words);
    bool Failed() const { return problem_.IsProblem(); }
    const GsiProblem& Problem() const { return problem_; }
    bool Gsi16() const { return gsi16_; }

  private:
    static QString NotText();
    bool Refuse(qsizetype lineStart, qsizetype at, qsizetype end, int width, bool firstWord,
                const QString& reason);

    QByteArrayView bytes_;
    qsizetype pos_ = 0;
    qsizetype nulAt_ = -1;  // the first NUL of the piece, refused when its line comes
    qsizetype lineNo_ = 0;
    qsizetype blocks_ = 0;
    bool last_ = true;
    bool widthKnown_ = false;
    bool gsi16_ = false;
    GsiProblem problem_;
};

// A word's data characters and the whole word as written, in the file's bytes (Latin-1: every
// byte is one character, so a text word's own letters come through as they are).
QLatin1StringView GsiData(QByteArrayView bytes, const GsiWord& word);
QString GsiWordText(QByteArrayView bytes, const GsiWord& word);

// Every block and word of a file at once (what GsiBlockReader walks).
struct GsiParsed {
    bool ok = false;
    bool gsi16 = false;
    QByteArray text;  // the file's bytes, the lines' ends included
    std::vector<GsiWord> words;
    std::vector<GsiBlock> blocks;  // blank lines have none
    GsiProblem problem;            // when not ok

    QLatin1StringView Data(const GsiWord& word) const { return GsiData(text, word); }
    // The whole word as written, for a message.
    QString WordText(const GsiWord& word) const { return GsiWordText(text, word); }
    const GsiWord& Word(const GsiBlock& block, qsizetype i) const {
        return words[static_cast<size_t>(block.firstWord + i)];
    }
};

GsiParsed ParseGsi(QByteArrayView bytes);

// A point id: the data without its leading zeros and blanks ("0000000000000027" is 27, "000G"
// is G); all zeros is "0".
QLatin1StringView GsiPointName(QLatin1StringView data);

// Decimals in metres (or feet) of a value word's unit: 3 for mm and 1/1000 ft, 4 for 0.1 mm and
// 1/10000 ft, 5 for 0.01 mm; nullopt for any other unit character.
inline std::optional<int> GsiUnitDecimals(QChar unit) {
    // By the unit character from '0': 0 mm, 1 1/1000 ft, 6 0.1 mm, 7 1/10000 ft, 8 0.01 mm.
    static constexpr signed char kDecimals[9] = {3, 3, -1, -1, -1, -1, 4, 4, 5};
    const unsigned i = static_cast<unsigned>(unit.unicode()) - u'0';
    if (i >= 9 || kDecimals[i] < 0)
        return std::nullopt;
    return kDecimals[i];
}
inline bool GsiUnitIsFeet(QChar unit) {
    return unit == u'1' || unit == u'7';
}

// A numeric word's value as the whole number of its unit (at most 16 digits, so it fits), and
// the unit's decimals: the data must be digits (leading blanks allowed) in a known unit.
// Otherwise false and, in reason, why.
bool GsiUnits(QByteArrayView bytes, const GsiWord& word, qint64* units, int* decimals,
              QString* reason);

// The value of a numeric word in metres (or feet), exactly; nullopt as GsiUnits refuses.
std::optional<Decimal> GsiValue(const GsiParsed& parsed, const GsiWord& word, QString* reason);

}  // namespace kovanta
