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
//
// What the import gives: a file's lines (GsiFile: each line's method, its start and end point,
// its set-ups n, readings, height difference and length S, what was skipped, or why the line
// cannot be read), and one line's field book (GsiImport: its rows, the instrument's figures it
// disagrees with, the problem that stops it). How the reader keeps a line as it reads it is its
// own (gsisetups.h); the texts of the line list and the report are in gsireport.h.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "core/celltable.h"
#include "core/decimal.h"
#include "formats/gsiformat.h"

namespace kovanta {

// Far beyond any day's levelling; a larger file is refused unread.
inline constexpr qsizetype kGsiMaxFileBytes = 256 * 1024 * 1024;

// A file is read through a buffer of this many bytes (and the longest line it holds).
inline constexpr qsizetype kGsiPieceBytes = 256 * 1024;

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

class GsiNames;
struct GsiLineRecord;

// A recorded line as the file gives it.
struct GsiLevelLine {
    int number = 0;  // from 1, in file order
    GsiMethod method;
    qsizetype fileLine = 0;
    // Point names are views into the file's names: keep the GsiFile.
    QLatin1StringView startPoint;
    qsizetype readings = 0;
    bool feet = false;
    int decimals = 3;  // the finest resolution of the words used
    std::vector<GsiSkipped> skipped;
    QStringList notes;   // things worth a look that do not stop the import
    GsiProblem problem;  // the line cannot be imported
    // The line ends early at a set-up without a reading its method requires (where and why):
    // its set-ups are the complete ones before it, and nothing of the line after it is read.
    GsiProblem cut;

    // n: the complete set-ups.
    qsizetype Setups() const;
    QLatin1StringView EndPoint() const;
    // Σ(BS − FS): the end point's height over the start point's, from the readings.
    Decimal HeightDifference() const;
    // S, exactly, in the line's unit (metres, or feet); none for a line without set-ups or with
    // a reading whose distance is not recorded.
    std::optional<Decimal> Length() const;

    // The set-ups as the reader keeps them (gsisetups.h); shared by copies of the file.
    std::shared_ptr<GsiLineRecord> record;
};

struct GsiFile {
    bool gsi16 = false;
    std::vector<GsiLevelLine> lines;
    GsiProblem problem;  // the file cannot be read at all
    // The lines' point names (gsinames.h), shared by copies of the file.
    std::shared_ptr<GsiNames> names;

    bool Ok() const { return !problem.IsProblem(); }
};

// Reads every line of the bytes. The result holds views into its own names: keep it whole
// (copies share them).
GsiFile ReadGsi(QByteArrayView bytes);
// The same from a file, read a piece at a time (a piece holds at least pieceBytes and whole
// lines), so that a large file is never held whole: a missing, unreadable or too large file is
// a problem of its own.
GsiFile ReadGsiFile(const QString& path, qsizetype pieceBytes = kGsiPieceBytes);
// The same from an open device, pieces as for a file.
GsiFile ReadGsiDevice(QIODevice& device, qsizetype pieceBytes = kGsiPieceBytes);

// A point that the instrument's figure and the book's disagree on.
struct GsiDisagreement {
    // The instrument's figure compared: the height of a foresight or an intermediate sight
    // (83), a set-up's station difference (571), their running sum (572), the line's running
    // length (574).
    enum class What { Height, StationDifference, StationDifferenceSum, LineLength };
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

}  // namespace kovanta
