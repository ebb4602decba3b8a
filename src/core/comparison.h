// Comparing the forward and the return run of a line (往復観測): the height difference of each
// run from its first to its last point, their sum (the 往復差, near zero for a good pair) against
// the allowance c·√S, and the heights of every point both runs name, the return run shifted so
// that its first point has the height the forward run gives that point.
#pragma once

#include <QString>
#include <vector>

#include "core/checks.h"
#include "core/decimal.h"

namespace kovanta {

class FieldBook;

// The allowance c (mm) for the difference between the forward and the return run of a section,
// by the class of levelling of the public-survey rules: 1 to 4; empty for any other class.
QString ReturnRunAllowanceForClass(int levellingClass);

// As typed: the one-way length S in km and c in mm. Both empty: the allowance is not judged.
struct ComparisonInput {
    QString lengthKm;
    QString allowanceMm;
};

struct ComparedPoint {
    QString name;
    qsizetype forwardRow = 0;  // as the grid counts: the benchmark is row 1
    qsizetype returnRow = 0;
    bool ok = false;  // both heights are numbers
    Decimal forwardGh;
    Decimal returnGh;      // shifted onto the forward run
    Decimal differenceMm;  // forward − return, in mm
};

struct Comparison {
    // Holds / Fails against the allowance; NothingToCheck when no allowance was typed;
    // CannotCheck when the runs or the allowance cannot be worked out (error says why).
    CheckVerdict verdict = CheckVerdict::CannotCheck;
    QString error;
    QString allowanceError;  // the allowance typed is not usable; the runs are still compared

    QString forwardFirst, forwardLast, returnFirst, returnLast;  // the names at the ends
    Decimal forwardDifference;  // GH(last) − GH(first) of the forward run
    Decimal returnDifference;
    Decimal discrepancyMm;  // their sum, in mm: the 往復差
    ComparisonInput input;
    double allowedMm = 0;  // c·√S

    // Added to every height of the return run.
    Decimal shift;
    // The return run's first point is not in the forward run: aligned on the forward run's last
    // point instead, where a return run starts.
    bool alignedOnLastPoint = false;
    std::vector<ComparedPoint> points;  // in the forward run's order
    // No name is shared but those of the two ends.
    bool onlyEndsShared = true;
};

// The points compared are the first row, the turning points and the last row of each book (the
// numbers of stations are given afresh in every job, so a side shot is not a point of the line);
// names match exactly as recorded. A name a book holds twice counts at its first place.
Comparison CompareRuns(const FieldBook& forward, const FieldBook& back,
                       const ComparisonInput& input = {});

// The verdict in a word or two: 合格, 不合格, 許容範囲は未判定, or 比べられません when the runs
// themselves could not be compared (error says why).
QString ComparisonVerdictText(const Comparison& comparison);

// The report as plain text, lines ended by '\n'.
QString ComparisonReportText(const Comparison& comparison, const QString& forwardTitle,
                             const QString& returnTitle);

}  // namespace kovanta
