/*
 * Builds the texts shown for a GSI file and for one line's import: a summary per line, joined into
 * a list, and a report that goes through the import's fields in a fixed order. The full report and
 * the summary share ReportText and differ only in whether each disagreement gets its own row.
 * WordName labels word indexes, UnitName picks the unit from the feet flag, and GsiSignedText puts
 * a plus before positive figures. A failed import's report stops after its problem message.
 */
#include "formats/gsireport.h"

namespace kovanta {

namespace {

// Labels a word index in the skipped list; an index that matches no case and lies outside 71 to 79
// gets the unknown-use label.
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

QString UnitName(bool feet) {
    return feet ? QStringLiteral("ft") : QStringLiteral("m");
}

}  // namespace

QString GsiSignedText(const Decimal& value, int decimals) {
    const QString text = value.ToText(decimals);
    return value.Sign() > 0 ? QLatin1Char('+') + text : text;
}

// LineLength breaks out to the return after the switch, so any value that no case matches also
// gets the line-length name.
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

QString GsiLineSummary(const GsiLevelLine& line) {
    const QString named = line.method.Name();
    const QString method = named.isEmpty() ? QStringLiteral("(方法なし)") : named;
    // The reason shown prefers the line's own problem and falls back to the cut.
    const GsiProblem& unreadable = line.problem.IsProblem() ? line.problem : line.cut;
    // A line counts as unreadable when it has a problem, or when it was cut before any set-up; a
    // cut after set-ups still gives the full summary, with a note at the end.
    if (line.problem.IsProblem() || (line.Setups() == 0 && line.cut.IsProblem()))
        return QStringLiteral("路線 %1  %2  読めません: %3")
            .arg(line.number)
            .arg(method, unreadable.Message());
    QString text =
        QStringLiteral("路線 %1  %2  %3 → %4  器械点 %5  読み取り %6  高低差 %7 %8")
            .arg(line.number)
            .arg(method, line.startPoint.toString(), line.EndPoint().toString())
            .arg(line.Setups())
            .arg(line.readings)
            .arg(GsiSignedText(line.HeightDifference(), line.decimals), UnitName(line.feet));
    // Length is optional: a line without sight distances leaves out the length part.
    if (const std::optional<Decimal> length = line.Length())
        text += QStringLiteral("  路線長 %1 %2").arg(length->ToText(3), UnitName(line.feet));
    if (line.cut.IsProblem())
        text += QStringLiteral("  %1 行目で途中で切れています").arg(line.cut.line);
    return text;
}

QString GsiLineListText(const GsiFile& file) {
    QString text;
    // Every summary ends in '\n', so a file with no lines gives an empty text.
    for (const GsiLevelLine& line : file.lines) text += GsiLineSummary(line) + u'\n';
    return text;
}

namespace {

// listFindings chooses between one row per disagreement and only their count.
QString ReportText(const GsiImport& import, const QString& fileName, bool listFindings) {
    QString t;
    t += QStringLiteral("GSI の取り込み: %1\n").arg(fileName);
    // A failed import shows only its problem, with none of the line's figures.
    if (!import.ok) {
        t += import.problem.Message() + u'\n';
        return t;
    }
    t += QStringLiteral("路線 %1（%2）: %3 → %4\n")
             .arg(import.lineNumber)
             .arg(import.method.isEmpty() ? QStringLiteral("方法なし") : import.method,
                  import.startPoint, import.endPoint);
    // For a cut line, the set-up count is the number read before the cut, and the same count is
    // repeated in the totals below.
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
    // There are three cases: a given height while the file had its own (both shown), a given
    // height while the file had none, and the file's height.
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
    // The shift note appears only when heights were actually compared.
    if (!import.instrumentShift.isEmpty() && import.heightsCompared > 0)
        t += QStringLiteral(
                 "  開始点の標高を指定したため、器械の標高はファイルの開始点の標高との差 %1 %2 "
                 "だけずらして照合しています。\n")
                 .arg(import.instrumentShift, UnitName(import.feet));
    // A sum of zero means the file held nothing to check against; otherwise, an empty list means
    // every compared value agreed.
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
        // Each entry counts one skipped word index; wholeBlock picks the wording for a whole block
        // that starts with that word.
        for (const GsiSkipped& s : import.skipped) {
            const QString pattern =
                s.wholeBlock
                    ? QStringLiteral("  ワード %1 で始まるブロック（%2） %3 個（最初は %4 行目）\n")
                    : QStringLiteral("  ワード %1（%2） %3 個（最初は %4 行目）\n");
            // The args fill %1 to %4 in order: index, its label, count, first line.
            t += pattern.arg(s.index).arg(WordName(s.index)).arg(s.count).arg(s.firstLine);
        }
    }
    // The notes heading is written only when there are notes.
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
