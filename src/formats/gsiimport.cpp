#include "formats/gsiimport.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstring>

namespace kovanta {

namespace {

Decimal MeanOf(const GsiValueWord& first, const GsiValueWord& second) {
    if (!second.Present())
        return first.Value();
    // Exact: a sum of two readings halved needs at most one more decimal.
    return (first.Value() + second.Value()) * Decimal::FromScaled(5, 1);
}

bool IsReadTwiceMethod(const QString& method) {
    return method.endsWith(QLatin1String("BFFB"), Qt::CaseInsensitive);
}

bool IsKnownMethod(const QString& method) {
    return method == QLatin1String("BF") || method == QLatin1String("BFFB") ||
           method == QLatin1String("aBF") || method == QLatin1String("aBFFB");
}

QString SlotName(int index) {
    switch (index) {
        case gsi::kBacksight1:
            return QStringLiteral("後視 B1");
        case gsi::kForesight1:
            return QStringLiteral("前視 F1");
        case gsi::kBacksight2:
            return QStringLiteral("後視 B2");
        case gsi::kForesight2:
            return QStringLiteral("前視 F2");
        default:
            return QStringLiteral("読み取り");
    }
}

QString WordName(int index) {
    switch (index) {
        case gsi::kPointId:
            return QStringLiteral("点名");
        case gsi::kLineStart:
            return QStringLiteral("路線の開始");
        case gsi::kDistance:
            return QStringLiteral("水平距離");
        case gsi::kHeight:
            return QStringLiteral("標高");
        case gsi::kSingleReading:
            return QStringLiteral("単独の読み取り");
        case 390:
            return QStringLiteral("読み取り回数");
        case 391:
            return QStringLiteral("標準偏差");
        case 392:
            return QStringLiteral("読み取りの較差");
        case gsi::kStationDifference:
            return QStringLiteral("観測差");
        case gsi::kStationDifferenceSum:
            return QStringLiteral("観測差の累計");
        case 573:
            return QStringLiteral("視準距離の差");
        case 574:
            return QStringLiteral("路線長");
        default:
            // 71 to 79 are the instrument's remarks and codes.
            return index >= 71 && index <= 79 ? QStringLiteral("備考・コード")
                                              : QStringLiteral("用途不明");
    }
}

// Names kept once (GsiNames) are mostly the very same view.
bool SameName(QLatin1StringView a, QLatin1StringView b) {
    return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

// Reads the blocks of a parsed file into lines and set-ups.
class LineReader {
  public:
    explicit LineReader(GsiFile& file) : file_(file) { words_.reserve(16); }

    // Takes every block of the piece the reader was fed last; false when the file cannot be
    // read at all.
    bool Take(GsiBlockReader& reader) {
        bytes_ = reader.Bytes();
        qsizetype blockLine = 0;
        while (reader.Next(&blockLine, &words_)) TakeBlock({blockLine, words_});
        // The last reading word as written, for the message of a line cut short after it: the
        // piece goes now.
        if (lastReadingInPiece_) {
            lastReadingInPiece_ = false;
            std::memcpy(lastReading_, bytes_.data() + lastReadingStart_,
                        static_cast<size_t>(lastReadingLength_));
        }
        bytes_ = {};
        return !reader.Failed();
    }

    // After the last piece (or a failure): the lines as the file gives them.
    void Finish(const GsiBlockReader& reader) {
        file_.gsi16 = reader.Gsi16();
        if (reader.Failed()) {
            file_.problem = reader.Problem();
            file_.lines.clear();
            line_ = nullptr;
            return;
        }
        CloseLine();
        // A run of blocks before the first 41 that holds no reading is no line of its own.
        auto& lines = file_.lines;
        if (!lines.empty() && lines.front().method.isEmpty() && lines.front().setups.empty() &&
            !lines.front().problem.IsProblem() && lines.size() > 1) {
            for (const GsiSkipped& s : lines.front().skipped) AddSkipped(lines[1].skipped, s);
            lines.erase(lines.begin());
        }
        int number = 0;
        for (GsiLevelLine& line : lines) line.number = ++number;
    }

  private:
    // One block's words, as the reader gives them.
    struct Block {
        qsizetype line;
        const std::vector<GsiWord>& words;
        qsizetype Words() const { return static_cast<qsizetype>(words.size()); }
        const GsiWord& Word(qsizetype i) const { return words[static_cast<size_t>(i)]; }
    };

    void TakeBlock(const Block& block) {
        const GsiWord& first = block.Word(0);
        if (first.index == gsi::kLineStart) {
            CloseLine();
            StartLine(block.line);
            line_->method = GsiPointName(Data(first)).toString();
            readTwice_ = IsReadTwiceMethod(line_->method);
            if (!IsKnownMethod(line_->method))
                line_->notes << QStringLiteral(
                                    "測定方法「%1」は知らない方法です。読み取りの語から器械点を"
                                    "組み立てました。")
                                    .arg(line_->method);
            for (qsizetype i = 1; i < block.Words(); ++i)
                Skip(block.Word(i).index, false, block.line);
            return;
        }
        if (!line_)
            StartLine(block.line);
        if (!line_->problem.IsProblem())
            ReadBlock(block);
    }

    QLatin1StringView Data(const GsiWord& word) const { return GsiData(bytes_, word); }

    static void AddSkipped(std::vector<GsiSkipped>& list, const GsiSkipped& s) {
        for (GsiSkipped& have : list) {
            if (have.index == s.index && have.wholeBlock == s.wholeBlock) {
                have.count += s.count;
                have.firstLine = std::min(have.firstLine, s.firstLine);
                return;
            }
        }
        list.push_back(s);
    }

    void Skip(int index, bool wholeBlock, qsizetype line) {
        for (GsiSkipped& have : line_->skipped) {
            if (have.index == index && have.wholeBlock == wholeBlock) {
                ++have.count;
                return;
            }
        }
        line_->skipped.push_back({index, wholeBlock, 1, line});
    }

    void StartLine(qsizetype fileLine) {
        file_.lines.emplace_back();
        line_ = &file_.lines.back();
        line_->fileLine = fileLine;
        open_ = false;
        unitKnown_ = false;
        pendingStart_ = {};
        pendingPoint_ = {};
        readTwice_ = false;
        lastReadingLength_ = 0;
        lastReadingInPiece_ = false;
        lastLine_ = 0;
    }

    void Refuse(const GsiWord* word, qsizetype line, const QString& reason) {
        line_->problem = {line, word ? GsiWordText(bytes_, *word) : QString(), reason};
    }

    // The point a block names, kept once. A set-up names its two points over and over: a word
    // whose data are the very bytes of one of the last two takes its name without reading them.
    QLatin1StringView PointOf(const GsiWord& word) {
        const char* data = bytes_.data() + word.data;
        quint64 key[2] = {0, 0};
        std::memcpy(&key[0], data, 8);
        if (word.dataLength == 16)
            std::memcpy(&key[1], data + 8, 8);
        for (const RecentName& r : recentNames_) {
            if (r.length == word.dataLength && r.key[0] == key[0] && r.key[1] == key[1])
                return r.kept;
        }
        const QLatin1StringView kept = file_.names.Keep(GsiPointName(Data(word)));
        recentNames_[1] = recentNames_[0];
        recentNames_[0] = {{key[0], key[1]}, word.dataLength, kept};
        return kept;
    }

    // Marks the reading word, for the message of a line cut short after it (kept as written at
    // the end of its piece, which is gone by the end of the line).
    void KeepReadingWord(const GsiWord& word) {
        lastReadingStart_ = word.start;
        lastReadingLength_ =
            static_cast<int>(std::min<qsizetype>(7 + word.dataLength, bytes_.size() - word.start));
        lastReadingInPiece_ = true;
    }
    QString LastReadingText() const {
        const char* at = lastReadingInPiece_ ? bytes_.data() + lastReadingStart_ : lastReading_;
        return QString::fromLatin1(at, lastReadingLength_);
    }

    bool Value(const GsiWord& word, qsizetype line, GsiValueWord* out) {
        qint64 units = 0;
        int decimals = 0;
        QString reason;
        if (!GsiUnits(bytes_, word, &units, &decimals, &reason)) {
            Refuse(&word, line, reason);
            return false;
        }
        const bool feet = GsiUnitIsFeet(word.unit);
        if (!unitKnown_) {
            unitKnown_ = true;
            line_->feet = feet;
        } else if (feet != line_->feet) {
            Refuse(&word, line, QStringLiteral("メートルとフィートの単位が混在しています。"));
            return false;
        }
        out->units = units;
        out->decimals = decimals;
        out->line = static_cast<int>(line);
        return true;
    }

    static bool Complete(const GsiSetup& s, bool readTwice) {
        using S = GsiSetup;
        return s.Has(S::kB1) && s.Has(S::kF1) && s.Has(S::kB2) == s.Has(S::kF2) &&
               (!readTwice || s.Has(S::kB2));
    }

    static QString Missing(const GsiSetup& s, bool readTwice) {
        QStringList missing;
        if (!s.Has(GsiSetup::kB1))
            missing << SlotName(gsi::kBacksight1);
        if (!s.Has(GsiSetup::kF1))
            missing << SlotName(gsi::kForesight1);
        const bool twice = readTwice || s.ReadTwice();
        if (twice && !s.Has(GsiSetup::kB2))
            missing << SlotName(gsi::kBacksight2);
        if (twice && !s.Has(GsiSetup::kF2))
            missing << SlotName(gsi::kForesight2);
        return missing.join(QStringLiteral("、"));
    }

    bool Reading(const GsiWord& word, QLatin1StringView point, const GsiValueWord& v,
                 qsizetype line) {
        // A staff reading is metres; one of more than 2^31 of its unit (21 km in 0.01 mm) is a
        // damaged word, and a set-up keeps its readings in 32 bits.
        if (v.units > GsiSetup::kMaxUnits || v.units < -GsiSetup::kMaxUnits) {
            Refuse(&word, line,
                   QStringLiteral("読み取りの値が大きすぎます（標尺の読みではありません）。"));
            return false;
        }
        GsiSetup* s = open_ ? &line_->setups.back() : nullptr;
        if (word.index == gsi::kIntermediate) {
            if (!s) {
                Refuse(&word, line,
                       QStringLiteral(
                           "器械点の外の読み取りです（中間視の前に後視も前視もありません）。"));
                return false;
            }
            line_->intermediates.push_back({point, v, {}});
            ++s->intermediates;
            lastLine_ = static_cast<int>(line);
            ++line_->readings;
            KeepReadingWord(word);
            return true;
        }
        const GsiSetup::Slot slot = word.index == gsi::kBacksight1   ? GsiSetup::kB1
                                    : word.index == gsi::kForesight1 ? GsiSetup::kF1
                                    : word.index == gsi::kBacksight2 ? GsiSetup::kB2
                                                                     : GsiSetup::kF2;
        const bool readTwice = readTwice_;
        if (!s || s->Has(slot)) {
            if (s && !Complete(*s, readTwice)) {
                Refuse(&word, line,
                       QStringLiteral("%1 行目からの器械点に%2がないまま、次の器械点の読み取りに"
                                      "なっています。")
                           .arg(s->firstLine)
                           .arg(Missing(*s, readTwice)));
                return false;
            }
            if (word.index != gsi::kBacksight1 && word.index != gsi::kForesight1) {
                Refuse(
                    &word, line,
                    QStringLiteral("器械点の外の読み取りです（%1 の前に B1 と F1 がありません）。")
                        .arg(SlotName(word.index)));
                return false;
            }
            line_->setups.emplace_back();
            s = &line_->setups.back();
            s->firstLine = static_cast<int>(line);
            open_ = true;
        }
        s->Set(slot, v);
        line_->decimals = std::max(line_->decimals, v.decimals);
        line_->readTwice = line_->readTwice || slot == GsiSetup::kB2 || slot == GsiSetup::kF2;
        lastLine_ = static_cast<int>(line);
        KeepReadingWord(word);
        ++line_->readings;
        const bool back = word.index == gsi::kBacksight1 || word.index == gsi::kBacksight2;
        GsiNameRef& namedRef = back ? s->back : s->fore;
        const QLatin1StringView named = namedRef.View();
        if (named.isNull()) {
            namedRef = GsiNameRef(point);
        } else if (!SameName(named, point)) {
            line_->notes << QStringLiteral(
                                "%1 行目: %2 の点名「%3」が同じ器械点の「%4」と違います。")
                                .arg(line)
                                .arg(SlotName(word.index), point.toString(), named.toString());
        }
        // A height given before the line's first backsight belongs to its start point.
        if (back && line_->setups.size() == 1 && pendingStart_.Present()) {
            if (SameName(pendingPoint_, s->backPoint())) {
                line_->startHeight = pendingStart_;
            } else {
                Skip(gsi::kHeight, false, pendingStart_.line);
                line_->notes << QStringLiteral(
                                    "%1 行目: 点「%2」の標高は路線の開始点「%3」のものでは"
                                    "ないため使いませんでした。")
                                    .arg(pendingStart_.line)
                                    .arg(pendingPoint_.toString(), s->backPoint().toString());
            }
            pendingStart_ = {};
        }
        return true;
    }

    void ReadBlock(const Block& block) {
        const GsiWord& first = block.Word(0);
        if (first.index != gsi::kPointId) {
            Skip(first.index, true, block.line);
            return;
        }
        const QLatin1StringView point = PointOf(first);
        GsiValueWord height, difference, differenceSum;
        bool back = false;
        bool fore = false;
        bool intermediate = false;
        for (qsizetype i = 1; i < block.Words(); ++i) {
            const GsiWord& word = block.Word(i);
            switch (word.index) {
                case gsi::kBacksight1:
                case gsi::kForesight1:
                case gsi::kIntermediate:
                case gsi::kBacksight2:
                case gsi::kForesight2: {
                    GsiValueWord v;
                    if (!Value(word, block.line, &v) || !Reading(word, point, v, block.line))
                        return;
                    back = back || word.index == gsi::kBacksight1 || word.index == gsi::kBacksight2;
                    fore = fore || word.index == gsi::kForesight1 || word.index == gsi::kForesight2;
                    intermediate = intermediate || word.index == gsi::kIntermediate;
                    break;
                }
                case gsi::kHeight:
                    if (!Value(word, block.line, &height))
                        return;
                    break;
                case gsi::kStationDifference:
                    if (!Value(word, block.line, &difference))
                        return;
                    break;
                case gsi::kStationDifferenceSum:
                    if (!Value(word, block.line, &differenceSum))
                        return;
                    break;
                default:
                    Skip(word.index, false, block.line);
            }
        }
        GsiSetup* s = open_ ? &line_->setups.back() : nullptr;
        if (difference.Present()) {
            if (s)
                SetInstrument(GsiInstrumentFigure::What::StationDifference, difference);
            else
                Skip(gsi::kStationDifference, false, block.line);
        }
        if (differenceSum.Present()) {
            if (s)
                SetInstrument(GsiInstrumentFigure::What::StationDifferenceSum, differenceSum);
            else
                Skip(gsi::kStationDifferenceSum, false, block.line);
        }
        if (!height.Present())
            return;
        if (!s) {
            if (pendingStart_.Present()) {
                Skip(gsi::kHeight, false, block.line);
            } else {
                pendingStart_ = height;
                pendingPoint_ = point;
            }
        } else if (back && line_->setups.size() == 1 && SameName(point, s->backPoint()) &&
                   !line_->startHeight.Present()) {
            line_->startHeight = height;
        } else if (!back && !intermediate && !s->forePoint().isNull() &&
                   SameName(point, s->forePoint())) {
            SetInstrument(GsiInstrumentFigure::What::Height, height);
        } else if (intermediate && !fore) {
            line_->intermediates.back().instrumentHeight = height;
        } else {
            Skip(gsi::kHeight, false, block.line);
        }
    }

    // The instrument's figure of the open set-up; a second of the same kind takes the place of
    // the first.
    void SetInstrument(GsiInstrumentFigure::What what, const GsiValueWord& value) {
        const int setup = static_cast<int>(line_->setups.size()) - 1;
        auto& figures = line_->instrument;
        for (auto it = figures.rbegin(); it != figures.rend() && it->setup == setup; ++it) {
            if (it->what == what) {
                it->value = value;
                return;
            }
        }
        figures.push_back({setup, what, value});
    }

    void CloseLine() {
        if (!line_)
            return;
        GsiLevelLine& line = *line_;
        line_ = nullptr;
        if (line.problem.IsProblem())
            return;
        const bool readTwice = IsReadTwiceMethod(line.method);
        if (!line.setups.empty() && !Complete(line.setups.back(), readTwice)) {
            const GsiSetup& s = line.setups.back();
            line.problem = {lastLine_, LastReadingText(),
                            QStringLiteral("%1 行目からの器械点に%2がないまま路線が終わっています"
                                           "（路線が途中で切れています）。")
                                .arg(s.firstLine)
                                .arg(Missing(s, readTwice))};
            return;
        }
        if (pendingStart_.Present()) {
            line.startHeight = pendingStart_;
            line.startPoint = pendingPoint_;
        }
        if (!line.setups.empty())
            line.startPoint = line.setups.front().backPoint();
        const GsiSetup* previous = nullptr;
        for (const GsiSetup& s : line.setups) {
            if (previous && !SameName(s.backPoint(), previous->forePoint()))
                line.notes << QStringLiteral(
                                  "%1 行目: 後視の点「%2」が前の器械点の前視の点「%3」と"
                                  "違います。")
                                  .arg(s.firstLine)
                                  .arg(s.backPoint().toString(), previous->forePoint().toString());
            previous = &s;
        }
        // The set-ups' readings were taken into the line's decimals as they came.
        int decimals = line.decimals;
        const auto finer = [&decimals](const GsiValueWord& v) {
            if (v.Present())
                decimals = std::max(decimals, v.decimals);
        };
        finer(line.startHeight);
        for (const GsiIntermediate& i : line.intermediates) finer(i.reading);
        line.decimals = decimals;
    }

    GsiFile& file_;
    QByteArrayView bytes_;  // the piece being read
    std::vector<GsiWord> words_;
    GsiLevelLine* line_ = nullptr;
    bool open_ = false;
    bool unitKnown_ = false;
    bool readTwice_ = false;  // the line's method reads every set-up twice
    GsiValueWord pendingStart_;
    QLatin1StringView pendingPoint_;
    struct RecentName {
        quint64 key[2] = {0, 0};  // the word's data as they stand
        int length = 0;           // 8 or 16; 0: none yet
        QLatin1StringView kept;
    };
    RecentName recentNames_[2];
    char lastReading_[24] = {};
    qsizetype lastReadingStart_ = 0;  // in the piece, while lastReadingInPiece_
    bool lastReadingInPiece_ = false;
    int lastReadingLength_ = 0;
    int lastLine_ = 0;  // of the last reading of the line
};

QString Signed(const Decimal& value, int decimals) {
    const QString text = value.ToText(decimals);
    return value.Sign() > 0 ? QLatin1Char('+') + text : text;
}

QString UnitName(bool feet) {
    return feet ? QStringLiteral("ft") : QStringLiteral("m");
}

}  // namespace

Decimal GsiSetup::Backsight() const {
    return MeanOf(b1(), b2());
}

Decimal GsiSetup::Foresight() const {
    return MeanOf(f1(), f2());
}

Decimal GsiLevelLine::HeightDifference() const {
    Decimal sum;
    for (const GsiSetup& s : setups) sum += s.Backsight() - s.Foresight();
    return sum;
}

QLatin1StringView GsiNames::Keep(QLatin1StringView name) {
    if (name.isNull())
        return name;
    const qsizetype size = std::min<qsizetype>(name.size(), 255);
    if (used_ + 1 + size > kBlockBytes) {
        blocks_.emplace_back(new char[static_cast<size_t>(kBlockBytes)]);
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    at[0] = static_cast<char>(static_cast<uchar>(size));
    if (size > 0)
        std::memcpy(at + 1, name.data(), static_cast<size_t>(size));
    used_ += 1 + size;
    return QLatin1StringView(at + 1, size);
}

namespace {

QString TooLarge(const QString& path) {
    return QStringLiteral("ファイル「%1」は大きすぎます（GSI ファイルではないようです）。")
        .arg(path);
}

// Reads the device a piece at a time into one buffer: each piece is cut after its last line end
// and the rest carried to the front of the buffer for the next, so the buffer stays the size of
// a piece (or of the longest line). False when the device fails or holds more than a GSI file
// may; the lines read so far are then left out.
bool ReadPieces(QIODevice& in, qsizetype pieceBytes, GsiFile& file, bool* tooLarge) {
    *tooLarge = false;
    pieceBytes = std::max<qsizetype>(pieceBytes, 1);
    LineReader lines(file);
    GsiBlockReader reader;
    QByteArray buffer;
    qsizetype have = 0;  // bytes in the buffer, the rest of the piece before first
    qint64 total = 0;
    bool last = false;
    while (!last) {
        if (buffer.size() < have + pieceBytes)
            buffer.resize(have + pieceBytes);
        const qint64 n = in.read(buffer.data() + have, pieceBytes);
        if (n < 0)
            return false;
        total += n;
        if (total > kGsiMaxFileBytes) {
            *tooLarge = true;
            return false;
        }
        have += static_cast<qsizetype>(n);
        last = n == 0;
        qsizetype cut = have;
        if (!last) {
            // After the last LF; without one, after the last CR that cannot be the first half of
            // a CR LF; without either the line goes on into the next read.
            const QByteArrayView got(buffer.constData(), have);
            qsizetype at = got.lastIndexOf('\n');
            if (at < 0 && have > 1)
                at = got.first(have - 1).lastIndexOf('\r');
            if (at < 0)
                continue;
            cut = at + 1;
        }
        reader.Feed(QByteArrayView(buffer.constData(), cut), last);
        if (!lines.Take(reader))
            break;
        if (cut < have)
            std::memmove(buffer.data(), buffer.constData() + cut, static_cast<size_t>(have - cut));
        have -= cut;
    }
    lines.Finish(reader);
    return true;
}

}  // namespace

GsiFile ReadGsi(QByteArrayView bytes) {
    GsiFile file;
    GsiBlockReader reader(bytes);
    LineReader lines(file);
    lines.Take(reader);
    lines.Finish(reader);
    return file;
}

GsiFile ReadGsiDevice(QIODevice& device, qsizetype pieceBytes) {
    GsiFile file;
    bool tooLarge = false;
    if (!ReadPieces(device, pieceBytes, file, &tooLarge)) {
        file = GsiFile();
        file.problem.reason = tooLarge
                                  ? QStringLiteral("大きすぎます（GSI ファイルではないようです）。")
                                  : device.errorString();
    }
    return file;
}

GsiFile ReadGsiFile(const QString& path, qsizetype pieceBytes) {
    GsiFile file;
    const QFileInfo info(path);
    if (!info.exists()) {
        file.problem.reason = QStringLiteral("ファイル「%1」が見つかりません。").arg(path);
        return file;
    }
    if (info.isDir()) {
        file.problem.reason = QStringLiteral("「%1」はフォルダーです。").arg(path);
        return file;
    }
    if (info.size() > kGsiMaxFileBytes) {
        file.problem.reason = TooLarge(path);
        return file;
    }
    // Unbuffered: the pieces are large, and a second copy through QFile's own buffer would only
    // cost time.
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        file.problem.reason =
            QStringLiteral("ファイル「%1」を読めません: %2").arg(path, in.errorString());
        return file;
    }
    bool tooLarge = false;
    if (!ReadPieces(in, pieceBytes, file, &tooLarge) || in.error() != QFileDevice::NoError) {
        file = GsiFile();
        file.problem.reason =
            tooLarge ? TooLarge(path)
                     : QStringLiteral("ファイル「%1」を読めません: %2").arg(path, in.errorString());
    }
    return file;
}

namespace {

// A line's field book and its check against the instrument, as BuildRows works them out.
struct GsiRows {
    CellTable rows{5};
    std::vector<GsiDisagreement> disagreements;
    qsizetype heightsCompared = 0;
    qsizetype stationDifferencesCompared = 0;
    QStringList notes;
};

// The figures of a line as exact decimals: always exact, never too large (a result out of range
// is marked, and shown so).
struct DecimalFigures {
    using Figure = Decimal;
    static constexpr bool ok = true;

    Figure Start(const Decimal& gh) const { return gh; }
    Figure Reading(const GsiValueWord& w) const { return w.Value(); }
    Figure Mean(const GsiValueWord& a, const GsiValueWord& b) const { return MeanOf(a, b); }
    Figure Add(const Figure& a, const Figure& b) const { return a + b; }
    Figure Sub(const Figure& a, const Figure& b) const { return a - b; }
    Decimal ToDecimal(const Figure& f) const { return f; }
    int Write(char16_t* out, const Figure& f, int decimals) const {
        return f.WriteText(out, decimals);
    }
    // Whether the book's figure and the instrument's part by more than two of its last digit.
    bool Beyond(const Figure& difference, const GsiValueWord& instrument) const {
        return difference.Abs().Compare(Decimal::FromScaled(2, instrument.decimals)) > 0;
    }
};

// The figures of a line as whole numbers of its finest unit (10^-scale), in 64 bits: a reading in
// 0.01 mm, the mean of two such with one more decimal, and sums along the line. ok turns false,
// for good, at the first figure that would not fit, and the line is then worked out again in
// DecimalFigures.
struct FixedFigures {
    using Figure = qint64;
    static constexpr int kMaxScale = 12;
    int scale = 0;
    mutable bool ok = true;

    FixedFigures(const GsiLevelLine& line, const Decimal& gh) {
        // One decimal more than the finest reading where a set-up is read twice, so that the
        // mean of two is a whole number too.
        scale = std::max(line.decimals + (line.readTwice ? 1 : 0), gh.Scale());
        // The instrument's figures are compared in the same unit, so it is as fine as theirs.
        for (const GsiInstrumentFigure& f : line.instrument)
            scale = std::max(scale, f.value.decimals);
        for (const GsiIntermediate& i : line.intermediates)
            scale = std::max(scale, i.instrumentHeight.decimals);
        ok = !gh.Overflowed() && scale <= kMaxScale;
    }

    static qint64 Pow10(int n) {
        static constexpr auto kPow10 = [] {
            std::array<qint64, kMaxScale + 1> p{};
            p[0] = 1;
            for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
            return p;
        }();
        return kPow10[static_cast<size_t>(n)];
    }
    Figure Scaled(qint64 units, int decimals) const {
        qint64 v = 0;
        if (decimals > scale || __builtin_mul_overflow(units, Pow10(scale - decimals), &v))
            ok = false;
        return v;
    }
    Figure Start(const Decimal& gh) const {
        qint64 v = 0;
        if (!gh.ToScaled(scale, &v))
            ok = false;
        return v;
    }
    Figure Reading(const GsiValueWord& w) const { return Scaled(w.units, w.decimals); }
    Figure Mean(const GsiValueWord& a, const GsiValueWord& b) const {
        if (!b.Present())
            return Reading(a);
        // Both are whole tens of the unit (scale is finer than either), so the half is exact.
        return Add(Reading(a), Reading(b)) / 2;
    }
    Figure Add(Figure a, Figure b) const {
        Figure r = 0;
        if (__builtin_add_overflow(a, b, &r))
            ok = false;
        return r;
    }
    Figure Sub(Figure a, Figure b) const {
        Figure r = 0;
        if (__builtin_sub_overflow(a, b, &r))
            ok = false;
        return r;
    }
    Decimal ToDecimal(Figure f) const { return Decimal::FromScaled(f, scale); }
    int Write(char16_t* out, Figure f, int decimals) const {
        return Decimal::WriteScaled(out, f, scale, decimals);
    }
    bool Beyond(Figure difference, const GsiValueWord& instrument) const {
        const qint64 allowed = 2 * Pow10(scale - instrument.decimals);
        return difference > allowed || difference < -allowed;
    }
};

// The field book of a line from its start height gh, in the figures F works in: the benchmark
// row, then for each set-up its intermediate sights and its foresight point, which carries the
// next set-up's backsight; the instrument's heights and station differences compared on the
// way. False when F could not hold a figure (nothing in out is then of use).
template <class F>
bool BuildRows(const GsiLevelLine& line, const F& figures, const Decimal& startGh, GsiRows* out) {
    if (!figures.ok)
        return false;
    *out = GsiRows();
    GsiRows& r = *out;
    const int d = line.decimals;
    using Figure = typename F::Figure;

    const auto check = [&](GsiDisagreement::What what, QLatin1StringView point, const Figure& book,
                           const GsiValueWord& instrument) {
        // The instrument rounds its own means: two of its last digit are no disagreement.
        const Figure difference = figures.Sub(book, figures.Reading(instrument));
        if (!figures.Beyond(difference, instrument))
            return;
        r.disagreements.push_back({what, point.toString(), instrument.line,
                                   figures.ToDecimal(book).ToText(d),
                                   instrument.Value().ToText(instrument.decimals),
                                   Signed(figures.ToDecimal(difference), instrument.decimals)});
    };

    // Every cell written straight into one text, as CellTable takes a reader's packed cells: a
    // book of a hundred thousand set-ups is then a few allocations, not a string a cell.
    const size_t setups = line.setups.size();
    const qsizetype rowCount = static_cast<qsizetype>(setups + line.intermediates.size()) + 2;
    QString text;
    std::vector<qsizetype> ends;
    ends.reserve(static_cast<size_t>(rowCount) * 5);
    qsizetype used = 0;
    char16_t* cells = nullptr;
    const auto room = [&](qsizetype n) {
        if (used + n <= text.size())
            return;
        text.resize(std::max(used + n, text.isEmpty() ? rowCount * 48 + 64 : text.size() * 2));
        cells = reinterpret_cast<char16_t*>(text.data());
    };
    const auto empty = [&] { ends.push_back(used); };
    const auto name = [&](QLatin1StringView n) {
        room(n.size());
        for (const char c : n) cells[used++] = static_cast<uchar>(c);
        ends.push_back(used);
    };
    const auto figure = [&](const Figure& value) {
        room(Decimal::kMaxTextChars);
        used += figures.Write(cells + used, value, d);
        ends.push_back(used);
    };
    for (const char16_t* title : {u"", u"BS", u"IH", u"FS", u"GH"}) {
        const QStringView t(title);
        room(t.size());
        std::copy(t.utf16(), t.utf16() + t.size(), cells + used);
        used += t.size();
        ends.push_back(used);
    }
    Figure gh = figures.Start(startGh);
    Figure differenceSum{};
    Figure nextBs = figures.Mean(line.setups.front().b1(), line.setups.front().b2());
    auto instrument = line.instrument.begin();
    auto intermediate = line.intermediates.begin();
    auto setup = line.setups.begin();
    for (size_t k = 0; k < setups; ++k, ++setup) {
        const GsiSetup& s = *setup;
        const Figure bs = nextBs;
        const Figure ih = figures.Add(gh, bs);
        if (k == 0) {
            name(line.startPoint);
            figure(bs);
            figure(ih);
            empty();
            figure(gh);
        }
        for (int i = 0; i < s.intermediates; ++i) {
            const GsiIntermediate& side = *intermediate++;
            const Figure reading = figures.Reading(side.reading);
            const Figure sideGh = figures.Sub(ih, reading);
            name(side.point);
            empty();
            empty();
            figure(reading);
            figure(sideGh);
            if (side.instrumentHeight.Present()) {
                ++r.heightsCompared;
                check(GsiDisagreement::What::Height, side.point, sideGh, side.instrumentHeight);
            }
        }
        // The instrument's figures of this set-up, by kind.
        const GsiValueWord* height = nullptr;
        const GsiValueWord* stationDifference = nullptr;
        const GsiValueWord* stationDifferenceSum = nullptr;
        for (; instrument != line.instrument.end() && instrument->setup == int(k); ++instrument) {
            using What = GsiInstrumentFigure::What;
            (instrument->what == What::Height              ? height
             : instrument->what == What::StationDifference ? stationDifference
                                                           : stationDifferenceSum) =
                &instrument->value;
        }
        const Figure fs = figures.Mean(s.f1(), s.f2());
        const Figure foreGh = figures.Sub(ih, fs);
        const QLatin1StringView forePoint = s.forePoint();
        name(forePoint);
        if (k + 1 < setups) {
            const GsiSetup& next = *std::next(setup);
            nextBs = figures.Mean(next.b1(), next.b2());
            figure(nextBs);
            figure(figures.Add(foreGh, nextBs));
        } else {
            empty();
            empty();
        }
        figure(fs);
        figure(foreGh);
        if (height) {
            ++r.heightsCompared;
            check(GsiDisagreement::What::Height, forePoint, foreGh, *height);
        }
        // The station difference of a set-up read twice: how far its two height differences
        // part, (B1 − F1) − (B2 − F2), and their running sum along the line.
        if (s.ReadTwice()) {
            const Figure difference =
                figures.Sub(figures.Sub(figures.Reading(s.b1()), figures.Reading(s.f1())),
                            figures.Sub(figures.Reading(s.b2()), figures.Reading(s.f2())));
            differenceSum = figures.Add(differenceSum, difference);
            if (stationDifference) {
                ++r.stationDifferencesCompared;
                check(GsiDisagreement::What::StationDifference, forePoint, difference,
                      *stationDifference);
            }
            if (stationDifferenceSum) {
                ++r.stationDifferencesCompared;
                check(GsiDisagreement::What::StationDifferenceSum, forePoint, differenceSum,
                      *stationDifferenceSum);
            }
        } else if (stationDifference || stationDifferenceSum) {
            r.notes << QStringLiteral("%1 行目: 一度だけ読んだ器械点の観測差は照合していません。")
                           .arg(stationDifference ? stationDifference->line
                                                  : stationDifferenceSum->line);
        }
        gh = foreGh;
    }
    if (!figures.ok)
        return false;
    r.rows = CellTable(5, std::move(text), std::move(ends));
    return true;
}

}  // namespace

GsiImport ImportGsiLine(const GsiFile& file, int number, const std::optional<Decimal>& startGh) {
    GsiImport r;
    r.lineNumber = number;
    if (!file.Ok()) {
        r.problem = file.problem;
        return r;
    }
    const qsizetype count = static_cast<qsizetype>(file.lines.size());
    if (number < 1 || number > count) {
        r.problem.reason =
            count == 1 ? QStringLiteral("路線 %1 はありません（このファイルの路線は 1 だけです）。")
                             .arg(number)
                       : QStringLiteral("路線 %1 はありません（このファイルの路線は 1〜%2 です）。")
                             .arg(number)
                             .arg(count);
        return r;
    }
    const GsiLevelLine& line = file.lines[static_cast<size_t>(number - 1)];
    if (line.problem.IsProblem()) {
        r.problem = line.problem;
        return r;
    }
    if (line.setups.empty()) {
        r.problem = {line.fileLine, QString(),
                     QStringLiteral("路線 %1 には後視と前視の読み取りがありません。").arg(number)};
        return r;
    }
    const int d = line.decimals;
    Decimal gh;
    if (line.startHeight.Present())
        r.fileStartGh = line.startHeight.Value().ToText(line.startHeight.decimals);
    if (startGh) {
        gh = *startGh;
        r.startGhGiven = true;
    } else if (line.startHeight.Present()) {
        gh = line.startHeight.Value();
    } else {
        r.problem = {
            line.fileLine, QString(),
            QStringLiteral("路線 %1 の開始点「%2」の標高がファイルにありません。開始点の標高を"
                           "指定してください。")
                .arg(number)
                .arg(line.startPoint.toString())};
        r.needsStartGh = true;
        return r;
    }
    r.method = line.method;
    r.startPoint = line.startPoint.toString();
    r.endPoint = line.EndPoint().toString();
    r.setups = static_cast<qsizetype>(line.setups.size());
    r.readings = line.readings;
    r.feet = line.feet;
    r.skipped = line.skipped;
    r.notes = line.notes;
    r.startGh = gh.ToText(d);

    // Whole numbers of one fine unit first, which is what a line of real readings always fits;
    // the general exact decimals only where a figure would not (a start height given with many
    // decimals, an instrument's height of sixteen digits).
    GsiRows rows;
    if (!BuildRows(line, FixedFigures(line, gh), gh, &rows))
        BuildRows(line, DecimalFigures(), gh, &rows);
    r.rows = std::move(rows.rows);
    r.bookRows = r.rows.Rows() - 1;
    r.disagreements = std::move(rows.disagreements);
    r.heightsCompared = rows.heightsCompared;
    r.stationDifferencesCompared = rows.stationDifferencesCompared;
    r.notes += rows.notes;
    r.ok = true;
    return r;
}

QString GsiLineSummary(const GsiLevelLine& line) {
    const QString method = line.method.isEmpty() ? QStringLiteral("(方法なし)") : line.method;
    if (line.problem.IsProblem())
        return QStringLiteral("路線 %1  %2  読めません: %3")
            .arg(line.number)
            .arg(method, line.problem.Message());
    return QStringLiteral("路線 %1  %2  %3 → %4  器械点 %5  読み取り %6  高低差 %7 %8")
        .arg(line.number)
        .arg(method, line.startPoint.toString(), line.EndPoint().toString())
        .arg(line.setups.size())
        .arg(line.readings)
        .arg(Signed(line.HeightDifference(), line.decimals), UnitName(line.feet));
}

QString GsiLineListText(const GsiFile& file) {
    QString text;
    for (const GsiLevelLine& line : file.lines) text += GsiLineSummary(line) + u'\n';
    return text;
}

QString GsiImportReportText(const GsiImport& import, const QString& fileName) {
    QString t;
    t += QStringLiteral("GSI の取り込み: %1\n").arg(fileName);
    if (!import.ok) {
        t += import.problem.Message() + u'\n';
        return t;
    }
    t += QStringLiteral("路線 %1（%2）: %3 → %4\n")
             .arg(import.lineNumber)
             .arg(import.method.isEmpty() ? QStringLiteral("方法なし") : import.method,
                  import.startPoint, import.endPoint);
    t += QStringLiteral("器械点 %1、読み取り %2、行 %3\n")
             .arg(import.setups)
             .arg(import.readings)
             .arg(import.bookRows);
    if (import.feet)
        t += QStringLiteral("単位: フィート（ファイルのまま。メートルには換算していません）\n");
    else
        t += QStringLiteral("単位: メートル\n");
    if (import.startGhGiven && !import.fileStartGh.isEmpty())
        t += QStringLiteral("開始点 %1 の標高: %2（指定の値。ファイルの値は %3）\n")
                 .arg(import.startPoint, import.startGh, import.fileStartGh);
    else if (import.startGhGiven)
        t += QStringLiteral("開始点 %1 の標高: %2（指定の値）\n")
                 .arg(import.startPoint, import.startGh);
    else
        t += QStringLiteral("開始点 %1 の標高: %2（ファイルの値）\n")
                 .arg(import.startPoint, import.startGh);

    t += QStringLiteral("器械の値との照合: 標高 %1 点、観測差 %2 件\n")
             .arg(import.heightsCompared)
             .arg(import.stationDifferencesCompared);
    if (import.heightsCompared + import.stationDifferencesCompared == 0) {
        t += QStringLiteral("  ファイルに器械の標高・観測差がないため、照合していません。\n");
    } else if (import.disagreements.empty()) {
        t += QStringLiteral("  すべて器械の最小桁の 2 単位以内で一致しています。\n");
    } else {
        t += QStringLiteral(
                 "  器械の最小桁の 2 単位を超えて違う点: %1 件（帳簿は読み取りから求めた値）\n")
                 .arg(import.disagreements.size());
        for (const GsiDisagreement& d : import.disagreements) {
            const QString what = d.what == GsiDisagreement::What::Height ? QStringLiteral("標高")
                                 : d.what == GsiDisagreement::What::StationDifference
                                     ? QStringLiteral("観測差")
                                     : QStringLiteral("観測差の累計");
            t += QStringLiteral("  %1 行目  点 %2  %3  帳簿 %4  器械 %5  差 %6\n")
                     .arg(d.line)
                     .arg(d.point, what, d.book, d.instrument, d.difference);
        }
    }
    if (import.skipped.empty()) {
        t += QStringLiteral("読み込まなかったもの: なし\n");
    } else {
        t += QStringLiteral("読み込まなかったもの:\n");
        for (const GsiSkipped& s : import.skipped) {
            const QString pattern =
                s.wholeBlock
                    ? QStringLiteral("  ワード %1 で始まるブロック（%2） %3 個（最初は %4 行目）\n")
                    : QStringLiteral("  ワード %1（%2） %3 個（最初は %4 行目）\n");
            t += pattern.arg(s.index).arg(WordName(s.index)).arg(s.count).arg(s.firstLine);
        }
    }
    if (!import.notes.isEmpty()) {
        t += QStringLiteral("注意:\n");
        for (const QString& note : import.notes) t += QStringLiteral("  %1\n").arg(note);
    }
    return t;
}

}  // namespace kovanta
