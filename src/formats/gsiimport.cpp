#include "formats/gsiimport.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "core/systemerror.h"

namespace kovanta {

namespace {

Decimal MeanOf(const GsiValueWord& first, const GsiValueWord& second) {
    if (!second.Present())
        return first.Value();
    // Exact: a sum of two readings halved needs at most one more decimal.
    return (first.Value() + second.Value()) * Decimal::FromScaled(5, 1);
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
        case gsi::kLineLength:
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
        if (!lines.empty() && lines.front().method.kind == GsiMethod::Kind::None &&
            lines.front().setups.empty() && !lines.front().problem.IsProblem() &&
            !lines.front().cut.IsProblem() && lines.size() > 1) {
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
            const QLatin1StringView data = Data(first);
            line_->method = GsiMethod::FromCode(data.isEmpty() ? QChar() : QChar(data.back()));
            if (!line_->method.Known())
                line_->notes << QStringLiteral(
                                    "測定方法のコード %1 は BF (1)、BFFB (2)、aBF (3)、aBFFB (4) "
                                    "のどれでもありません。読み取りの語から器械点を組み立て"
                                    "ました。")
                                    .arg(line_->method.code);
            for (qsizetype i = 1; i < block.Words(); ++i)
                Skip(block.Word(i).index, false, block.line);
            return;
        }
        if (!line_)
            StartLine(block.line);
        // Nothing after a cut belongs to the line: its set-ups end there.
        if (!line_->problem.IsProblem() && !line_->cut.IsProblem())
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
        readingsBeforeOpen_ = 0;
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

    // Whether every set-up of the line must be read twice: as its method says, and in a line of
    // an unknown method as its first set-up was read.
    static bool RequiresTwice(const GsiLevelLine& line) {
        if (line.method.Known())
            return line.method.ReadTwice();
        return line.setups.size() > 1 && line.setups.front().ReadTwice();
    }

    static bool Complete(const GsiSetup& s, bool readTwice) {
        using S = GsiSetup;
        return s.Has(S::kB1) && s.Has(S::kF1) && s.Has(S::kB2) == s.Has(S::kF2) &&
               (!readTwice || s.Has(S::kB2));
    }

    // Ends the line before its last set-up, which lacks a reading: the set-up goes with its
    // intermediate sights, the instrument's figures and its readings.
    void CutBeforeLastSetup(GsiLevelLine& line, const GsiProblem& why) {
        line.cut = why;
        const GsiSetup& s = line.setups.back();
        const int index = static_cast<int>(line.setups.size()) - 1;
        for (int i = 0; i < s.intermediates; ++i) line.intermediates.pop_back();
        while (!line.instrument.empty() && line.instrument.back().setup == index)
            line.instrument.pop_back();
        if (!line.distances.empty() && line.distances.back().setup == index)
            line.distances.pop_back();
        line.readings = readingsBeforeOpen_;
        line.setups.pop_back();
        open_ = false;
        // The decimals and the readings twice of the set-ups kept, not of the one gone.
        line.decimals = 3;
        line.readTwice = false;
        for (const GsiSetup& kept : line.setups) {
            for (int slot = GsiSetup::kB1; slot <= GsiSetup::kF2; ++slot)
                if (kept.Has(GsiSetup::Slot(slot)))
                    line.decimals = std::max<int>(line.decimals, kept.decimals[slot]);
            line.readTwice = line.readTwice || kept.ReadTwice();
        }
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
        const GsiSetup::Slot slot = SlotOf(word.index);
        if (!s || s->Has(slot)) {
            const bool readTwice = RequiresTwice(*line_);
            if (s && !Complete(*s, readTwice)) {
                CutBeforeLastSetup(
                    *line_,
                    {line, GsiWordText(bytes_, word),
                     QStringLiteral("%1 行目からの器械点に%2がないまま、次の器械点の読み取りに"
                                    "なっています（路線はその前の器械点までで、この行から後は"
                                    "読み込んでいません）。")
                         .arg(s->firstLine)
                         .arg(Missing(*s, readTwice))});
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
            readingsBeforeOpen_ = line_->readings;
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
        GsiValueWord height, difference, differenceSum, distance, length;
        quint8 slotsRead = 0;  // of the open set-up, by this block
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
                    if (word.index != gsi::kIntermediate)
                        slotsRead |= quint8(1u << SlotOf(word.index));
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
                case gsi::kDistance:
                    if (!Value(word, block.line, &distance))
                        return;
                    // A sight distance is metres; one beyond 2^31 of its unit is a damaged word.
                    if (distance.units > GsiSetup::kMaxUnits ||
                        distance.units < -GsiSetup::kMaxUnits) {
                        Refuse(
                            &word, block.line,
                            QStringLiteral("距離の値が大きすぎます（視準距離ではありません）。"));
                        return;
                    }
                    break;
                case gsi::kLineLength:
                    if (!Value(word, block.line, &length))
                        return;
                    break;
                default:
                    Skip(word.index, false, block.line);
            }
        }
        GsiSetup* s = open_ ? &line_->setups.back() : nullptr;
        // A distance belongs to the readings of its block (an intermediate sight's is no part of
        // the line's length).
        if (distance.Present()) {
            if (s && slotsRead)
                SetDistance(slotsRead, distance);
            else
                Skip(gsi::kDistance, false, block.line);
        }
        if (length.Present()) {
            if (s)
                SetInstrument(GsiInstrumentFigure::What::LineLength, length);
            else
                Skip(gsi::kLineLength, false, block.line);
        }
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

    static GsiSetup::Slot SlotOf(int index) {
        return index == gsi::kBacksight1   ? GsiSetup::kB1
               : index == gsi::kForesight1 ? GsiSetup::kF1
               : index == gsi::kBacksight2 ? GsiSetup::kB2
                                           : GsiSetup::kF2;
    }

    // The distance of the open set-up's readings read (a bit a slot); a second for the same
    // slot takes the place of the first.
    void SetDistance(quint8 read, const GsiValueWord& value) {
        const int setup = static_cast<int>(line_->setups.size()) - 1;
        auto& distances = line_->distances;
        if (distances.empty() || distances.back().setup != setup) {
            distances.emplace_back();
            distances.back().setup = setup;
        }
        GsiSightDistances& d = distances.back();
        for (int slot = GsiSetup::kB1; slot <= GsiSetup::kF2; ++slot) {
            if (!((read >> slot) & 1))
                continue;
            d.units[slot] = static_cast<qint32>(value.units);
            d.decimals[slot] = static_cast<qint8>(value.decimals);
        }
        d.present = static_cast<quint8>(d.present | read);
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
        const bool readTwice = RequiresTwice(line);
        if (!line.cut.IsProblem() && !line.setups.empty() &&
            !Complete(line.setups.back(), readTwice)) {
            const GsiSetup& s = line.setups.back();
            CutBeforeLastSetup(
                line, {lastLine_, LastReadingText(),
                       QStringLiteral("%1 行目からの器械点に%2がないまま路線が終わっています"
                                      "（路線が途中で切れています）。")
                           .arg(s.firstLine)
                           .arg(Missing(s, readTwice))});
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
    qsizetype readingsBeforeOpen_ = 0;  // the line's readings before its open set-up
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

GsiMethod GsiMethod::FromCode(QChar code) {
    GsiMethod m;
    m.code = code;
    switch (code.unicode()) {
        case u'1':
            m.kind = Kind::BF;
            break;
        case u'2':
            m.kind = Kind::BFFB;
            break;
        case u'3':
            m.kind = Kind::aBF;
            break;
        case u'4':
            m.kind = Kind::aBFFB;
            break;
        default:
            m.kind = Kind::Other;
    }
    return m;
}

QString GsiMethod::Name() const {
    switch (kind) {
        case Kind::None:
            return {};
        case Kind::BF:
            return QStringLiteral("BF");
        case Kind::BFFB:
            return QStringLiteral("BFFB");
        case Kind::aBF:
            return QStringLiteral("aBF");
        case Kind::aBFFB:
            return QStringLiteral("aBFFB");
        case Kind::Other:
            break;
    }
    return QStringLiteral("方法コード %1").arg(code);
}

QString GsiFigureName(GsiDisagreement::What what) {
    switch (what) {
        case GsiDisagreement::What::Height:
            return QStringLiteral("標高");
        case GsiDisagreement::What::StationDifference:
            return QStringLiteral("観測差");
        case GsiDisagreement::What::StationDifferenceSum:
            return QStringLiteral("観測差の累計");
        case GsiDisagreement::What::LineLength:
            break;
    }
    return QStringLiteral("路線長");
}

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

Decimal GsiSightDistances::Length(const GsiSetup& s) const {
    const auto mean = [&](GsiSetup::Slot first, GsiSetup::Slot second) {
        if (!s.Has(second))
            return Of(first);
        return (Of(first) + Of(second)) * Decimal::FromScaled(5, 1);
    };
    return mean(GsiSetup::kB1, GsiSetup::kB2) + mean(GsiSetup::kF1, GsiSetup::kF2);
}

std::optional<Decimal> GsiLevelLine::Length() const {
    // Every set-up needs its distances: one entry a set-up, in order.
    if (setups.empty() || distances.size() != setups.size())
        return std::nullopt;
    Decimal sum;
    auto d = distances.begin();
    for (const GsiSetup& s : setups) {
        if (!d->Cover(s))
            return std::nullopt;
        sum += d->Length(s);
        ++d;
    }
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
                                  : QStringLiteral("読み込み中にエラーが起きました。");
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
        file.problem.reason = QStringLiteral("ファイル「%1」を読めません: %2")
                                  .arg(path, SystemErrorText(ReadErrorOf(path)));
        return file;
    }
    bool tooLarge = false;
    if (!ReadPieces(in, pieceBytes, file, &tooLarge) || in.error() != QFileDevice::NoError) {
        file = GsiFile();
        file.problem.reason =
            tooLarge ? TooLarge(path)
                     : QStringLiteral("ファイル「%1」を読み込み中にエラーが起きました。").arg(path);
    }
    return file;
}

namespace {

// A line's field book and its check against the instrument.
struct GsiRows {
    CellTable rows{5};
    std::vector<GsiDisagreement> disagreements;
    qsizetype heightsCompared = 0;
    qsizetype stationDifferencesCompared = 0;
    qsizetype lengthsCompared = 0;
    QStringList notes;
};

// Whether the book's figure and the instrument's part by more than two of its last digit (the
// instrument rounds its own means), or by more than exact arithmetic holds.
bool Beyond(const Decimal& difference, const GsiValueWord& instrument) {
    return !(difference.Abs().Compare(Decimal::FromScaled(2, instrument.decimals)) <= 0);
}

// The field book of a line from its start height startGh, in exact decimals: the benchmark row,
// then for each set-up its intermediate sights and its foresight point, which carries the next
// set-up's backsight; the instrument's heights and station differences compared on the way.
// heightShift is added to the instrument's heights before they are compared: the book starts
// from a height given in place of the one the instrument worked from.
GsiRows BuildRows(const GsiLevelLine& line, const Decimal& startGh, const Decimal& heightShift) {
    GsiRows r;
    const int d = line.decimals;

    const auto check = [&](GsiDisagreement::What what, QLatin1StringView point, const Decimal& book,
                           const GsiValueWord& instrument) {
        const Decimal theirs = what == GsiDisagreement::What::Height
                                   ? instrument.Value() + heightShift
                                   : instrument.Value();
        const Decimal difference = book - theirs;
        if (!Beyond(difference, instrument))
            return;
        r.disagreements.push_back({what, point.toString(), instrument.line,
                                   book.ToText(what == GsiDisagreement::What::LineLength ? 3 : d),
                                   theirs.ToText(instrument.decimals),
                                   Signed(difference, instrument.decimals)});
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
    const auto figure = [&](const Decimal& value) {
        room(Decimal::kMaxTextChars);
        used += value.WriteText(cells + used, d);
        ends.push_back(used);
    };
    for (const char16_t* title : {u"", u"BS", u"IH", u"FS", u"GH"}) {
        const QStringView t(title);
        room(t.size());
        std::copy(t.utf16(), t.utf16() + t.size(), cells + used);
        used += t.size();
        ends.push_back(used);
    }
    Decimal gh = startGh;
    Decimal differenceSum;
    // The running length, while every set-up so far has its distances.
    Decimal length;
    bool lengthKnown = true;
    bool lengthNoted = false;
    auto distances = line.distances.begin();
    Decimal nextBs = line.setups.front().Backsight();
    auto instrument = line.instrument.begin();
    auto intermediate = line.intermediates.begin();
    auto setup = line.setups.begin();
    for (size_t k = 0; k < setups; ++k, ++setup) {
        const GsiSetup& s = *setup;
        const Decimal bs = nextBs;
        const Decimal ih = gh + bs;
        if (k == 0) {
            name(line.startPoint);
            figure(bs);
            figure(ih);
            empty();
            figure(gh);
        }
        for (int i = 0; i < s.intermediates; ++i) {
            const GsiIntermediate& side = *intermediate++;
            const Decimal reading = side.reading.Value();
            const Decimal sideGh = ih - reading;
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
        const GsiValueWord* lineLength = nullptr;
        for (; instrument != line.instrument.end() && instrument->setup == int(k); ++instrument) {
            using What = GsiInstrumentFigure::What;
            (instrument->what == What::Height                 ? height
             : instrument->what == What::StationDifference    ? stationDifference
             : instrument->what == What::StationDifferenceSum ? stationDifferenceSum
                                                              : lineLength) = &instrument->value;
        }
        if (distances != line.distances.end() && distances->setup == int(k)) {
            if (lengthKnown && distances->Cover(s))
                length += distances->Length(s);
            else
                lengthKnown = false;
            ++distances;
        } else {
            lengthKnown = false;
        }
        const Decimal fs = s.Foresight();
        const Decimal foreGh = ih - fs;
        const QLatin1StringView forePoint = s.forePoint();
        name(forePoint);
        if (k + 1 < setups) {
            nextBs = std::next(setup)->Backsight();
            figure(nextBs);
            figure(foreGh + nextBs);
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
            const Decimal difference =
                (s.b1().Value() - s.f1().Value()) - (s.b2().Value() - s.f2().Value());
            differenceSum += difference;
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
        // The instrument's running length against the sum of the distances so far.
        if (lineLength && lengthKnown) {
            ++r.lengthsCompared;
            check(GsiDisagreement::What::LineLength, forePoint, length, *lineLength);
        } else if (lineLength && !lengthNoted) {
            lengthNoted = true;
            r.notes << QStringLiteral(
                           "%1 行目: 距離が記録されていない読み取りがあるため、路線長は照合して"
                           "いません。")
                           .arg(lineLength->line);
        }
        gh = foreGh;
    }
    r.rows = CellTable(5, std::move(text), std::move(ends));
    return r;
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
        r.problem =
            line.cut.IsProblem()
                ? line.cut
                : GsiProblem{
                      line.fileLine, QString(),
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
    r.method = line.method.Name();
    r.cut = line.cut;
    r.startPoint = line.startPoint.toString();
    r.endPoint = line.EndPoint().toString();
    r.setups = static_cast<qsizetype>(line.setups.size());
    r.readings = line.readings;
    r.feet = line.feet;
    r.length = line.Length();
    r.skipped = line.skipped;
    r.notes = line.notes;
    r.startGh = gh.ToText(d);
    Decimal shift;
    if (startGh && line.startHeight.Present()) {
        shift = gh - line.startHeight.Value();
        if (shift.Sign() != 0)
            r.instrumentShift = Signed(shift, d);
    }

    GsiRows rows = BuildRows(line, gh, shift);
    r.rows = std::move(rows.rows);
    r.bookRows = r.rows.Rows() - 1;
    r.disagreements = std::move(rows.disagreements);
    r.heightsCompared = rows.heightsCompared;
    r.stationDifferencesCompared = rows.stationDifferencesCompared;
    r.lengthsCompared = rows.lengthsCompared;
    r.notes += rows.notes;
    r.ok = true;
    return r;
}

QString GsiLineSummary(const GsiLevelLine& line) {
    const QString named = line.method.Name();
    const QString method = named.isEmpty() ? QStringLiteral("(方法なし)") : named;
    const GsiProblem& unreadable = line.problem.IsProblem() ? line.problem : line.cut;
    if (line.problem.IsProblem() || (line.setups.empty() && line.cut.IsProblem()))
        return QStringLiteral("路線 %1  %2  読めません: %3")
            .arg(line.number)
            .arg(method, unreadable.Message());
    QString text = QStringLiteral("路線 %1  %2  %3 → %4  器械点 %5  読み取り %6  高低差 %7 %8")
                       .arg(line.number)
                       .arg(method, line.startPoint.toString(), line.EndPoint().toString())
                       .arg(line.setups.size())
                       .arg(line.readings)
                       .arg(Signed(line.HeightDifference(), line.decimals), UnitName(line.feet));
    if (const std::optional<Decimal> length = line.Length())
        text += QStringLiteral("  路線長 %1 %2").arg(length->ToText(3), UnitName(line.feet));
    if (line.cut.IsProblem())
        text += QStringLiteral("  %1 行目で途中で切れています").arg(line.cut.line);
    return text;
}

QString GsiLineListText(const GsiFile& file) {
    QString text;
    for (const GsiLevelLine& line : file.lines) text += GsiLineSummary(line) + u'\n';
    return text;
}

namespace {

QString ReportText(const GsiImport& import, const QString& fileName, bool listFindings) {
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
    if (import.cut.IsProblem())
        t += QStringLiteral(
                 "路線が途中で切れています。%1\n"
                 "  その前の器械点 %2 までを読み込みました。\n")
                 .arg(import.cut.Message())
                 .arg(import.setups);
    t += QStringLiteral("器械点 %1、読み取り %2、行 %3\n")
             .arg(import.setups)
             .arg(import.readings)
             .arg(import.bookRows);
    if (import.feet)
        t += QStringLiteral("単位: フィート（ファイルのまま。メートルには換算していません）\n");
    else
        t += QStringLiteral("単位: メートル\n");
    if (import.length)
        t += QStringLiteral("路線長 S: %1 %2（視準距離の和）\n")
                 .arg(import.length->ToText(3), UnitName(import.feet));
    else
        t += QStringLiteral("路線長 S: なし（視準距離が記録されていません）\n");
    if (import.startGhGiven && !import.fileStartGh.isEmpty())
        t += QStringLiteral("開始点 %1 の標高: %2（指定の値。ファイルの値は %3）\n")
                 .arg(import.startPoint, import.startGh, import.fileStartGh);
    else if (import.startGhGiven)
        t += QStringLiteral("開始点 %1 の標高: %2（指定の値）\n")
                 .arg(import.startPoint, import.startGh);
    else
        t += QStringLiteral("開始点 %1 の標高: %2（ファイルの値）\n")
                 .arg(import.startPoint, import.startGh);

    t += QStringLiteral("器械の値との照合: 標高 %1 点、観測差 %2 件、路線長 %3 件\n")
             .arg(import.heightsCompared)
             .arg(import.stationDifferencesCompared)
             .arg(import.lengthsCompared);
    if (!import.instrumentShift.isEmpty() && import.heightsCompared > 0)
        t += QStringLiteral(
                 "  開始点の標高を指定したため、器械の標高はファイルの開始点の標高との差 %1 %2 "
                 "だけずらして照合しています。\n")
                 .arg(import.instrumentShift, UnitName(import.feet));
    if (import.heightsCompared + import.stationDifferencesCompared + import.lengthsCompared == 0) {
        t += QStringLiteral(
            "  ファイルに器械の標高・観測差・路線長がないため、照合していません。\n");
    } else if (import.disagreements.empty()) {
        t += QStringLiteral("  すべて器械の最小桁の 2 単位以内で一致しています。\n");
    } else {
        t += QStringLiteral(
                 "  器械の最小桁の 2 単位を超えて違う点: %1 件（帳簿は読み取りから求めた値）\n")
                 .arg(import.disagreements.size());
        if (listFindings) {
            for (const GsiDisagreement& d : import.disagreements)
                t += QStringLiteral("  %1 行目  点 %2  %3  帳簿 %4  器械 %5  差 %6\n")
                         .arg(d.line)
                         .arg(d.point, GsiFigureName(d.what), d.book, d.instrument, d.difference);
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

}  // namespace

QString GsiImportReportText(const GsiImport& import, const QString& fileName) {
    return ReportText(import, fileName, true);
}

QString GsiImportSummaryText(const GsiImport& import, const QString& fileName) {
    return ReportText(import, fileName, false);
}

}  // namespace kovanta
