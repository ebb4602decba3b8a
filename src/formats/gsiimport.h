// A digital level's recorded lines (Leica GSI) as Kovanta field books.
//
// A block with word 41 starts a line; the last character of its data is the code of the
// measuring method (`*410001+00000000?......2 `: 1 BF, 2 BFFB, 3 aBF, 4 aBFFB, other digits the
// instrument's other programs). Every other block used starts with word 11, the point id, and
// carries a reading (331 backsight B1, 332 foresight F1, 333 intermediate sight, 335 backsight
// B2, 336 foresight F2) with its sight distance (32), the point's height (83), the set-up's
// station difference (571) and its running sum (572), or the line's running length (574). A set-up
// is complete with B1 and F1, and with B2 and F2 as well when it is read twice (always in the BFFB
// methods; in a line of an unknown method, as its first set-up was read); the "a" methods read
// every other set-up foresight first, so a set-up may start with either. A set-up that is not
// complete ends its line there, cut short: the set-ups before it are the line. Anything else is
// skipped and counted, never refused.
//
// The book holds the heights that follow from the readings, exactly: IH = GH + BS, GH = IH − FS,
// with the mean of two readings where a set-up was read twice. The instrument's own heights
// (83 on a foresight or an intermediate sight), its station differences and its running line
// length are the check.
//
// A line's length S is the sum over its set-ups of the backsight distance and the foresight
// distance, each the mean of its two readings' distances where the sight was read twice; in
// the file's unit, as the heights (metres, or feet in a line in feet). A line with a reading
// whose distance is not recorded has no length.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "core/celltable.h"
#include "formats/gsiformat.h"

namespace kovanta {

// Far beyond any day's levelling; a larger file is refused unread.
inline constexpr qsizetype kGsiMaxFileBytes = 256 * 1024 * 1024;

// A file is read through a buffer of this many bytes (and the longest line it holds).
inline constexpr qsizetype kGsiPieceBytes = 256 * 1024;

struct GsiValueWord {
    qint64 units = 0;  // the whole number the word holds, in its unit
    int decimals = 3;  // of the word's unit
    int line = 0;      // 0: not in the file (a file of at most kGsiMaxFileBytes has fewer lines)
    bool Present() const { return line > 0; }
    // In metres (or feet), exactly.
    Decimal Value() const { return Decimal::FromScaled(units, decimals); }
};

// The point names of a file, kept in blocks that never move, so that views of them stay valid
// however the file that holds them is moved or copied (the reader keeps a name again only when
// it is not one of the last two). Names are Latin-1, as the file.
class GsiNames {
  public:
    // A name of at most 255 characters (a GSI word holds 16), kept with its length in the byte
    // before it (see GsiNameRef).
    QLatin1StringView Keep(QLatin1StringView name);

  private:
    static constexpr qsizetype kBlockBytes = 64 * 1024;
    std::vector<std::shared_ptr<char[]>> blocks_;
    qsizetype used_ = kBlockBytes;  // in the last block
};

// A name kept by GsiNames in 8 bytes: where its characters start; its length is in the byte
// before them.
class GsiNameRef {
  public:
    GsiNameRef() = default;
    // kept must come from GsiNames::Keep (or be null).
    explicit GsiNameRef(QLatin1StringView kept) : at_(kept.isNull() ? nullptr : kept.data()) {}
    QLatin1StringView View() const {
        return at_ ? QLatin1StringView(at_, static_cast<uchar>(at_[-1])) : QLatin1StringView();
    }

  private:
    const char* at_ = nullptr;
};

// Point names are views into the file's names (GsiFile::names).
struct GsiIntermediate {
    QLatin1StringView point;
    GsiValueWord reading;
    GsiValueWord instrumentHeight;  // 83 on its block
};

// A set-up's readings, kept small: a line of a hundred thousand set-ups is held whole before its
// book is made.
struct GsiSetup {
    enum Slot { kB1, kF1, kB2, kF2 };
    GsiNameRef back;
    GsiNameRef fore;
    // The largest reading a set-up holds, in its unit; a larger one is refused as no staff
    // reading.
    static constexpr qint64 kMaxUnits = 2147483647;
    qint32 units[4] = {};  // by slot, in the unit of the reading's word
    qint8 decimals[4] = {};
    quint8 present = 0;     // a bit a slot
    int intermediates = 0;  // how many of GsiLevelLine::intermediates are its, after those before
    int firstLine = 0;

    QLatin1StringView backPoint() const { return back.View(); }
    QLatin1StringView forePoint() const { return fore.View(); }
    bool Has(Slot slot) const { return (present >> slot) & 1; }
    // A slot's reading; its line is the set-up's first (0 where the slot was not read).
    GsiValueWord Reading(Slot slot) const {
        return {units[slot], decimals[slot], Has(slot) ? firstLine : 0};
    }
    void Set(Slot slot, const GsiValueWord& v) {
        units[slot] = static_cast<qint32>(v.units);
        decimals[slot] = static_cast<qint8>(v.decimals);
        present = static_cast<quint8>(present | (1u << slot));
    }
    GsiValueWord b1() const { return Reading(kB1); }
    GsiValueWord f1() const { return Reading(kF1); }
    GsiValueWord b2() const { return Reading(kB2); }
    GsiValueWord f2() const { return Reading(kF2); }

    bool ReadTwice() const { return Has(kB2) || Has(kF2); }
    // The reading the book takes: one reading, or the exact mean of two.
    Decimal Backsight() const;
    Decimal Foresight() const;
};

// The sight distances (32) recorded with a set-up's readings, by slot. Kept apart from the
// set-up (only a line recorded with distances has them), at most one a set-up.
struct GsiSightDistances {
    int setup = 0;  // into GsiLevelLine::setups
    qint32 units[4] = {};
    qint8 decimals[4] = {};
    quint8 present = 0;  // a bit a slot

    bool Has(GsiSetup::Slot slot) const { return (present >> slot) & 1; }
    // Every reading of the set-up has its distance.
    bool Cover(const GsiSetup& s) const { return (s.present & present) == s.present; }
    Decimal Of(GsiSetup::Slot slot) const {
        return Decimal::FromScaled(units[slot], decimals[slot]);
    }
    // The set-up's backsight distance plus its foresight distance, each the exact mean of two
    // where the sight was read twice; Cover(s) must hold.
    Decimal Length(const GsiSetup& s) const;
};

// The instrument's own figure for a set-up: the height of its foresight point (83), its station
// difference (571), their running sum (572) or the line's running length (574). One of each kind
// a set-up at most.
struct GsiInstrumentFigure {
    enum class What { Height, StationDifference, StationDifferenceSum, LineLength };
    int setup = 0;  // into GsiLevelLine::setups
    What what = What::Height;
    GsiValueWord value;
};

// Words or blocks left out of a line, by word index.
struct GsiSkipped {
    int index = 0;
    bool wholeBlock = false;  // a block that does not start with word 11 (index: its first word)
    qsizetype count = 0;
    qsizetype firstLine = 0;
};

// The measuring method of a line, by the code its 41 word ends with.
struct GsiMethod {
    enum class Kind { None, BF, BFFB, aBF, aBFFB, Other };
    Kind kind = Kind::None;  // None: the file has no 41 before the line
    QChar code;              // the code as written

    static GsiMethod FromCode(QChar code);
    bool Known() const { return kind != Kind::None && kind != Kind::Other; }
    bool ReadTwice() const { return kind == Kind::BFFB || kind == Kind::aBFFB; }
    // "BFFB"; an unknown code with its digit ("方法コード 7"); empty for None.
    QString Name() const;
};

struct GsiLevelLine {
    int number = 0;  // from 1, in file order
    GsiMethod method;
    qsizetype fileLine = 0;
    QLatin1StringView startPoint;
    GsiValueWord startHeight;  // 83 on the start point
    // Deques: a line of a hundred thousand set-ups grows them without moving what they hold
    // (and without the fresh pages a vector's every doubling takes).
    std::deque<GsiSetup> setups;
    std::deque<GsiIntermediate> intermediates;
    std::deque<GsiInstrumentFigure> instrument;  // in the order of their set-ups
    std::deque<GsiSightDistances> distances;     // in the order of their set-ups
    std::vector<GsiSkipped> skipped;
    QStringList notes;  // things worth a look that do not stop the import
    bool feet = false;
    int decimals = 3;        // the finest resolution of the words used
    bool readTwice = false;  // a set-up of the line is read twice
    qsizetype readings = 0;
    GsiProblem problem;  // the line cannot be imported
    // The line ends early at a set-up without a reading its method requires (where and why):
    // setups holds the complete set-ups before it, and nothing of the line after it is read.
    GsiProblem cut;

    QLatin1StringView EndPoint() const {
        return setups.empty() ? startPoint : setups.back().forePoint();
    }
    // Σ(BS − FS): the end point's height over the start point's, from the readings.
    Decimal HeightDifference() const;
    // S, exactly, in the line's unit (metres, or feet); none for a line without set-ups or with
    // a reading whose distance is not recorded.
    std::optional<Decimal> Length() const;
};

struct GsiFile {
    GsiNames names;  // the lines' point names are views into them
    bool gsi16 = false;
    std::vector<GsiLevelLine> lines;
    GsiProblem problem;  // the file cannot be read at all

    bool Ok() const { return !problem.IsProblem(); }
};

// Reads every line of the bytes. The result holds views into its own names: keep it whole.
GsiFile ReadGsi(QByteArrayView bytes);
// The same from a file, read a piece at a time (a piece holds at least pieceBytes and whole
// lines), so that a large file is never held whole: a missing, unreadable or too large file is a
// problem of its own.
GsiFile ReadGsiFile(const QString& path, qsizetype pieceBytes = kGsiPieceBytes);
// The same from an open device, pieces as for a file.
GsiFile ReadGsiDevice(QIODevice& device, qsizetype pieceBytes = kGsiPieceBytes);

// A point that the instrument's figure and the book's disagree on.
struct GsiDisagreement {
    using What = GsiInstrumentFigure::What;
    What what = What::Height;
    QString point;
    qsizetype line = 0;  // of the instrument's word
    QString book;        // the figure worked out from the readings
    QString instrument;  // a height shifted by GsiImport::instrumentShift where there is one
    QString difference;  // book − instrument
};

// "標高", "観測差", "観測差の累計", "路線長".
QString GsiFigureName(GsiDisagreement::What what);

struct GsiImport {
    bool ok = false;
    GsiProblem problem;
    bool needsStartGh = false;  // refused only for want of the start point's height
    CellTable rows{5};          // the header ("", "BS", "IH", "FS", "GH") and one row a reading
    qsizetype bookRows = 0;     // the rows after the header (kept when rows are moved away)
    int lineNumber = 0;
    QString method;
    QString startPoint;
    QString endPoint;
    qsizetype setups = 0;  // n
    qsizetype readings = 0;
    bool feet = false;
    // S (GsiLevelLine::Length), in the line's unit: metres, or feet; none without distances.
    std::optional<Decimal> length;
    QString startGh;            // as the book holds it
    bool startGhGiven = false;  // from the caller, not from the file
    QString fileStartGh;        // the file's own, when it has one
    // Given in place of the file's own and not the same: the given height less the file's,
    // added to the instrument's heights before they are compared (they start from the file's).
    // Empty otherwise.
    QString instrumentShift;
    // The line was cut short (GsiLevelLine::cut): rows holds the set-ups before the cut.
    GsiProblem cut;
    qsizetype heightsCompared = 0;
    qsizetype stationDifferencesCompared = 0;
    qsizetype lengthsCompared = 0;  // the instrument's running lengths (574)
    std::vector<GsiDisagreement> disagreements;
    std::vector<GsiSkipped> skipped;
    QStringList notes;
};

// The field book of line number (from 1). startGh, when given, is the start point's height
// (it takes the place of the file's own, which the report then shows, and the instrument's
// heights are compared shifted by the difference); a line without a height of its start point
// needs it. A line cut short gives the book of its set-ups before the cut, with the cut said
// (GsiImport::cut); one cut at its first set-up is refused with the cut as the problem.
GsiImport ImportGsiLine(const GsiFile& file, int number, const std::optional<Decimal>& startGh);

// "路線 2  BFFB  A → B  器械点 12  読み取り 48  高低差 -0.12345 m", one line each, '\n' ended.
QString GsiLineListText(const GsiFile& file);
// One line of that list.
QString GsiLineSummary(const GsiLevelLine& line);
// The import's report: the line, set-ups and readings, the instrument check with its findings
// one a line, what was skipped.
QString GsiImportReportText(const GsiImport& import, const QString& fileName);
// The same with the findings counted, not listed (a window shows them in a table).
QString GsiImportSummaryText(const GsiImport& import, const QString& fileName);

}  // namespace kovanta
