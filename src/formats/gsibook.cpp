// A recorded line's field book, worked out in exact decimals from its readings, and its check
// against the instrument's own figures.
#include <algorithm>

#include "formats/gsiimport.h"
#include "formats/gsireport.h"
#include "formats/gsisetups.h"

namespace kovanta {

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
// set-up's backsight; the instrument's heights, station differences and running lengths compared
// on the way.
// heightShift is added to the instrument's heights before they are compared: the book starts
// from a height given in place of the one the instrument worked from.
GsiRows BuildRows(const GsiLevelLine& level, const Decimal& startGh, const Decimal& heightShift) {
    const GsiLineRecord& line = *level.record;
    GsiRows r;
    const int d = level.decimals;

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
                                   GsiSignedText(difference, instrument.decimals)});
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
    bool lengthNoted = false;
    auto runningLength = line.runningLengths.begin();
    Decimal nextBs = line.setups.front().Backsight();
    auto instrument = line.instrument.begin();
    auto intermediate = line.intermediates.begin();
    auto setup = line.setups.begin();
    for (size_t k = 0; k < setups; ++k, ++setup) {
        const GsiSetup& s = *setup;
        const Decimal bs = nextBs;
        const Decimal ih = gh + bs;
        if (k == 0) {
            name(level.startPoint);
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
        // The instrument's running length against the sum of the distances so far (kept by the
        // reader for each set-up with a 574).
        std::optional<Decimal> length;
        if (lineLength && runningLength != line.runningLengths.end() &&
            runningLength->setup == int(k))
            length = (runningLength++)->length;
        if (lineLength && length) {
            ++r.lengthsCompared;
            check(GsiDisagreement::What::LineLength, forePoint, *length, *lineLength);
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
    if (line.Setups() == 0) {
        r.problem =
            line.cut.IsProblem()
                ? line.cut
                : GsiProblem{
                      line.fileLine, QString(),
                      QStringLiteral("路線 %1 には後視と前視の読み取りがありません。").arg(number)};
        return r;
    }
    const int d = line.decimals;
    const GsiValueWord& start = line.record->startHeight;
    Decimal gh;
    if (start.Present())
        r.fileStartGh = start.Value().ToText(start.decimals);
    if (startGh) {
        gh = *startGh;
        r.startGhGiven = true;
    } else if (start.Present()) {
        gh = start.Value();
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
    r.setups = line.Setups();
    r.readings = line.readings;
    r.feet = line.feet;
    r.length = line.Length();
    r.skipped = line.skipped;
    r.notes = line.notes;
    r.startGh = gh.ToText(d);
    Decimal shift;
    if (startGh && start.Present()) {
        shift = gh - start.Value();
        if (shift.Sign() != 0)
            r.instrumentShift = GsiSignedText(shift, d);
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

}  // namespace kovanta
