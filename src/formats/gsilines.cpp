// Lines and their set-ups assembled from the blocks of a GSI file: which block starts a line,
// which readings make a set-up, where a line is cut short, what the instrument's own figures
// belong to, and what is skipped.
#include "formats/gsilines.h"

#include <algorithm>
#include <cstring>

#include "formats/gsisetups.h"

namespace kovanta {

namespace {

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

}  // namespace

class GsiLineAssembler::Impl {
  public:
    explicit Impl(GsiFile& file) : file_(file) {
        words_.reserve(16);
        if (!file_.names)
            file_.names = std::make_shared<GsiNames>();
    }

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
            rec_ = nullptr;
            return;
        }
        CloseLine();
        // A run of blocks before the first 41 that holds no reading is no line of its own.
        auto& lines = file_.lines;
        if (!lines.empty() && lines.front().method.kind == GsiMethod::Kind::None &&
            lines.front().Setups() == 0 && !lines.front().problem.IsProblem() &&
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
        line_->record = std::make_shared<GsiLineRecord>();
        rec_ = line_->record.get();
        line_->fileLine = fileLine;
        open_ = false;
        unitKnown_ = false;
        pendingStart_ = {};
        pendingPoint_ = {};
        readingsBeforeOpen_ = 0;
        lastReadingLength_ = 0;
        lastReadingInPiece_ = false;
        lastLine_ = 0;
        openDistances_ = {};
        lengthDone_ = {};
        lengthKnown_ = true;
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
        const QLatin1StringView kept = file_.names->Keep(GsiPointName(Data(word)));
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
        const GsiLineRecord& rec = *line.record;
        return rec.setups.size() > 1 && rec.setups.front().ReadTwice();
    }

    static bool Complete(const GsiSetup& s, bool readTwice) {
        using S = GsiSetup;
        return s.Has(S::kB1) && s.Has(S::kF1) && s.Has(S::kB2) == s.Has(S::kF2) &&
               (!readTwice || s.Has(S::kB2));
    }

    // Ends the line before its last set-up, which lacks a reading: the set-up goes with its
    // intermediate sights, the instrument's figures and its readings.
    void CutBeforeLastSetup(GsiLevelLine& line, const GsiProblem& why) {
        GsiLineRecord& rec = *line.record;
        line.cut = why;
        const GsiSetup& s = rec.setups.back();
        const int index = static_cast<int>(rec.setups.size()) - 1;
        for (int i = 0; i < s.intermediates; ++i) rec.intermediates.pop_back();
        while (!rec.instrument.empty() && rec.instrument.back().setup == index)
            rec.instrument.pop_back();
        openDistances_ = {};
        line.readings = readingsBeforeOpen_;
        rec.setups.pop_back();
        open_ = false;
        // The decimals and the readings twice of the set-ups kept, not of the one gone.
        line.decimals = 3;
        rec.readTwice = false;
        for (const GsiSetup& kept : rec.setups) {
            for (int slot = GsiSetup::kB1; slot <= GsiSetup::kF2; ++slot)
                if (kept.Has(GsiSetup::Slot(slot)))
                    line.decimals = std::max<int>(line.decimals, kept.decimals[slot]);
            rec.readTwice = rec.readTwice || kept.ReadTwice();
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
        GsiSetup* s = open_ ? &rec_->setups.back() : nullptr;
        if (word.index == gsi::kIntermediate) {
            if (!s) {
                Refuse(&word, line,
                       QStringLiteral(
                           "器械点の外の読み取りです（中間視の前に後視も前視もありません）。"));
                return false;
            }
            rec_->intermediates.push_back({point, v, {}});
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
            if (s)
                Settle(*rec_);
            rec_->setups.emplace_back();
            s = &rec_->setups.back();
            s->firstLine = static_cast<int>(line);
            open_ = true;
            readingsBeforeOpen_ = line_->readings;
        }
        s->Set(slot, v);
        line_->decimals = std::max(line_->decimals, v.decimals);
        rec_->readTwice = rec_->readTwice || slot == GsiSetup::kB2 || slot == GsiSetup::kF2;
        lastLine_ = static_cast<int>(line);
        KeepReadingWord(word);
        ++line_->readings;
        const bool back = word.index == gsi::kBacksight1 || word.index == gsi::kBacksight2;
        GsiNameRef& namedRef = back ? s->back : s->fore;
        const QLatin1StringView named = namedRef.View();
        if (named.isNull()) {
            namedRef = GsiNameRef(point);
        } else if (!SameGsiName(named, point)) {
            line_->notes << QStringLiteral(
                                "%1 行目: %2 の点名「%3」が同じ器械点の「%4」と違います。")
                                .arg(line)
                                .arg(SlotName(word.index), point.toString(), named.toString());
        }
        // A height given before the line's first backsight belongs to its start point.
        if (back && rec_->setups.size() == 1 && pendingStart_.Present()) {
            if (SameGsiName(pendingPoint_, s->backPoint())) {
                rec_->startHeight = pendingStart_;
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
        GsiSetup* s = open_ ? &rec_->setups.back() : nullptr;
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
        } else if (back && rec_->setups.size() == 1 && SameGsiName(point, s->backPoint()) &&
                   !rec_->startHeight.Present()) {
            rec_->startHeight = height;
        } else if (!back && !intermediate && !s->forePoint().isNull() &&
                   SameGsiName(point, s->forePoint())) {
            SetInstrument(GsiInstrumentFigure::What::Height, height);
        } else if (intermediate && !fore) {
            rec_->intermediates.back().instrumentHeight = height;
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
        GsiSightDistances& d = openDistances_;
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
        const int setup = static_cast<int>(rec_->setups.size()) - 1;
        auto& figures = rec_->instrument;
        for (auto it = figures.rbegin(); it != figures.rend() && it->setup == setup; ++it) {
            if (it->what == what) {
                it->value = value;
                return;
            }
        }
        figures.push_back({setup, what, value});
    }

    // The open set-up, complete, followed by the next or ending the line: its length goes into
    // the line's, and the running length where the instrument gives its own.
    void Settle(GsiLineRecord& rec) {
        const GsiSetup& s = rec.setups.back();
        const int index = static_cast<int>(rec.setups.size()) - 1;
        if (lengthKnown_ && openDistances_.Cover(s))
            lengthDone_ += openDistances_.Length(s);
        else
            lengthKnown_ = false;
        openDistances_ = {};
        for (auto it = rec.instrument.rbegin(); it != rec.instrument.rend() && it->setup == index;
             ++it) {
            if (it->what == GsiInstrumentFigure::What::LineLength) {
                rec.runningLengths.push_back(
                    {index, lengthKnown_ ? std::optional<Decimal>(lengthDone_) : std::nullopt});
                break;
            }
        }
    }

    void CloseLine() {
        if (!line_)
            return;
        GsiLevelLine& line = *line_;
        GsiLineRecord& rec = *line.record;
        line_ = nullptr;
        rec_ = nullptr;
        if (line.problem.IsProblem())
            return;
        const bool readTwice = RequiresTwice(line);
        if (!line.cut.IsProblem() && !rec.setups.empty() &&
            !Complete(rec.setups.back(), readTwice)) {
            const GsiSetup& s = rec.setups.back();
            CutBeforeLastSetup(
                line, {lastLine_, LastReadingText(),
                       QStringLiteral("%1 行目からの器械点に%2がないまま路線が終わっています"
                                      "（路線が途中で切れています）。")
                           .arg(s.firstLine)
                           .arg(Missing(s, readTwice))});
        }
        if (open_) {
            Settle(rec);
            open_ = false;
        }
        if (lengthKnown_ && !rec.setups.empty())
            rec.length = lengthDone_;
        if (pendingStart_.Present()) {
            rec.startHeight = pendingStart_;
            line.startPoint = pendingPoint_;
        }
        if (!rec.setups.empty())
            line.startPoint = rec.setups.front().backPoint();
        const GsiSetup* previous = nullptr;
        for (const GsiSetup& s : rec.setups) {
            if (previous && !SameGsiName(s.backPoint(), previous->forePoint()))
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
        finer(rec.startHeight);
        for (const GsiIntermediate& i : rec.intermediates) finer(i.reading);
        line.decimals = decimals;
    }

    GsiFile& file_;
    QByteArrayView bytes_;  // the piece being read
    std::vector<GsiWord> words_;
    GsiLevelLine* line_ = nullptr;     // the line being read
    GsiLineRecord* rec_ = nullptr;     // its set-ups
    GsiSightDistances openDistances_;  // of the open set-up
    Decimal lengthDone_;               // of the set-ups before the open one
    bool lengthKnown_ = true;          // every reading before the open set-up has its distance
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

GsiLineAssembler::GsiLineAssembler(GsiFile& file) : impl_(std::make_unique<Impl>(file)) {}

GsiLineAssembler::~GsiLineAssembler() = default;

bool GsiLineAssembler::Take(GsiBlockReader& reader) {
    return impl_->Take(reader);
}

void GsiLineAssembler::Finish(const GsiBlockReader& reader) {
    impl_->Finish(reader);
}

}  // namespace kovanta
