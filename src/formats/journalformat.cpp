/*
 * Writes and reads the journal's text format. Each writer function turns its fields into one
 * entry: the fields are escaped and joined by tabs into a payload, which is prefixed by its CRC as
 * 8 hex digits and a space and ended by a newline. ParseJournal checks the header byte for byte,
 * then replays the entries in order through Apply into a JournalContents, and the first applied
 * entry must be the start entry. completeLength follows the end of the last applied entry, so
 * Resume can truncate the file there. A cut-off last line sets tornTail; any other bad entry stops
 * the replay and records where it happened and how many lines were left unused.
 */
#include "formats/journalformat.h"

#include <array>

#include "core/correctionstep.h"

namespace kovanta {

namespace {

// The header is this text, a tab, the version number and a newline.
const QByteArray kMagic("KOVANTA-JOURNAL");

// Entry types, one letter each.
constexpr char kStart = 'S';
constexpr char kRow = 'R';
constexpr char kUndo = 'U';
constexpr char kState = 'T';
constexpr char kClear = 'C';
constexpr char kScreen = 'V';
// Written by Journal::Remove when the file cannot be unlinked; Apply turns it into closed, and the
// scan then removes the journal instead of offering it.
constexpr char kEnd = 'E';
constexpr char kCorrection = 'K';

// Builds the 256-entry lookup table once, through the static in Crc32: each byte value goes
// through eight shift steps, and the constant is XORed in whenever the low bit is set.
std::array<quint32, 256> MakeCrcTable() {
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

// Table-driven CRC: it starts at all ones, indexes the table with the low byte of crc XOR each
// data byte, and inverts the result at the end. An empty payload gives 0.
quint32 Crc32(const char* data, qsizetype size) {
    static const std::array<quint32, 256> table = MakeCrcTable();
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ static_cast<quint8>(data[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Escaping keeps tabs and newlines out of a field, since tabs separate fields and a newline ends
// the entry. For example, "a<TAB>b" becomes a, backslash, t, b. The loop works on UTF-8 bytes;
// multibyte sequences use bytes of 0x80 and above, so they never match a case and pass through
// unchanged.
QByteArray Escape(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The inverse of Escape. It fails on a trailing lone backslash or on any escape Escape does not
// make, and the entry is then treated as not understood.
bool Unescape(QByteArrayView field, QString* text) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == field.size())
            return false;
        switch (field[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
        }
    }
    *text = QString::fromUtf8(out);
    return true;
}

QString NumberText(double value) {
    return QString::number(value, 'g', 17);
}

// The letters must match KindFromLetter. The return after the switch covers values outside the
// enum's four.
char KindLetter(RowKind kind) {
    switch (kind) {
        case RowKind::Header:
            return 'H';
        case RowKind::Benchmark:
            return 'B';
        case RowKind::TurningPoint:
            return 'T';
        case RowKind::Station:
            return 'S';
    }
    return 'S';
}

bool KindFromLetter(const QString& letter, RowKind* kind) {
    if (letter == u"H")
        *kind = RowKind::Header;
    else if (letter == u"B")
        *kind = RowKind::Benchmark;
    else if (letter == u"T")
        *kind = RowKind::TurningPoint;
    else if (letter == u"S")
        *kind = RowKind::Station;
    else
        return false;
    return true;
}

// Both texts must parse. toShort fails on numbers outside qint16, such as "40000", so the entry is
// rejected.
bool ParseState(const QString& ihText, const QString& stationText, double* ih, qint16* station) {
    bool ok1 = false;
    bool ok2 = false;
    *ih = ihText.toDouble(&ok1);
    *station = stationText.toShort(&ok2);
    return ok1 && ok2;
}

}  // namespace

// ParseJournal accepts only JournalHeader() with its newline removed, so any other version number
// is reported as OtherVersion.
QByteArray JournalHeader(int version) {
    return kMagic + '\t' + QByteArray::number(version) + '\n';
}

namespace {

// Lowercase hex padded to eight digits; a CRC of 0xabc is written as "00000abc". The reader
// compares these exact bytes, so an uppercase spelling would fail the check.
QByteArray CrcText(QByteArrayView payload) {
    return QByteArray::number(Crc32(payload.data(), payload.size()), 16).rightJustified(8, '0');
}

}  // namespace

// The CRC covers only the payload, not the hex digits, the space or the newline.
QByteArray JournalEntry(const QStringList& fields) {
    QByteArray payload;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            payload += '\t';
        payload += Escape(fields[i]);
    }
    return CrcText(payload) + ' ' + payload + '\n';
}

QByteArray JournalStartEntry(const QString& jobName) {
    return JournalEntry({QString(QLatin1Char(kStart)), jobName});
}

// Nine fields: type, kind letter, the five cells, IH and next station number. Apply's row case
// requires exactly nine and reads the cells from field 2 onward.
QByteArray JournalRowEntry(const FieldBookRow& row, double currentIH, qint16 nextStationNo) {
    return JournalEntry({QString(QLatin1Char(kRow)), QString(QLatin1Char(KindLetter(row.kind))),
                         row.cells[0], row.cells[1], row.cells[2], row.cells[3], row.cells[4],
                         NumberText(currentIH), QString::number(nextStationNo)});
}

// rowsAfter is the row count after the removal. Apply accepts the entry only when it equals its
// own row count minus one, which catches an undo out of step with the rows.
QByteArray JournalUndoEntry(qsizetype rowsAfter, double currentIH, qint16 nextStationNo) {
    return JournalEntry({QString(QLatin1Char(kUndo)), QString::number(rowsAfter),
                         NumberText(currentIH), QString::number(nextStationNo)});
}

QByteArray JournalStateEntry(double currentIH, qint16 nextStationNo) {
    return JournalEntry(
        {QString(QLatin1Char(kState)), NumberText(currentIH), QString::number(nextStationNo)});
}

QByteArray JournalEndEntry() {
    return JournalEntry({QString(QLatin1Char(kEnd))});
}

QByteArray JournalClearEntry() {
    return JournalEntry({QString(QLatin1Char(kClear))});
}

namespace {

// Apply maps these letters back: C, D and I. It rejects any other letter.
QChar StepLetter(Correction::Kind kind) {
    switch (kind) {
        case Correction::Kind::Changed:
            return u'C';
        case Correction::Kind::Removed:
            return u'D';
        case Correction::Kind::Inserted:
            return u'I';
    }
    return u'C';
}

// The journal's rows as a store for a correction step.
struct RowsStore {
    // A reference to the contents' rows, which are changed in place; the store must not outlive
    // them.
    std::vector<FieldBookRow>& rows;
    qsizetype RowCount() const { return static_cast<qsizetype>(rows.size()); }
    RowKind Kind(qsizetype row) const { return rows[static_cast<size_t>(row)].kind; }
    QStringView Cell(qsizetype row, int col) const {
        // Only Cell checks its range; the other members index the rows directly.
        if (row < 0 || row >= RowCount())
            return {};
        return rows[static_cast<size_t>(row)].cells[static_cast<size_t>(col)];
    }
    void SetCell(qsizetype row, int col, const QString& text) {
        rows[static_cast<size_t>(row)].cells[static_cast<size_t>(col)] = text;
    }
    void RemoveRow(qsizetype row) { rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(row)); }
    void InsertStation(qsizetype row, const QString& number, const QString& fs) {
        FieldBookRow r;
        r.kind = RowKind::Station;
        r.cells = {number, QString(), QString(), fs, QString()};
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(row), std::move(r));
    }
    // Recomputes the IH and GH columns starting at row first. A station row changes only its own
    // heights, so the pass covers it alone; any other kind carries on to the last row. Returns the
    // last row it recomputed.
    qsizetype WorkOutFrom(qsizetype first) {
        HeightChain chain(SetUpIhOf(*this, first));
        const bool alone = Kind(first) == RowKind::Station;
        const qsizetype end = alone ? first + 1 : RowCount();
        for (qsizetype row = first; row < end; ++row) {
            FieldBookRow& r = rows[static_cast<size_t>(row)];
            QStringView ih = r.cells[IhColumn];
            QStringView gh = r.cells[GhColumn];
            const QStringView ihWas = ih;
            const QStringView ghWas = gh;
            chain.Next(r.kind, r.cells[BsColumn], r.cells[FsColumn], &ih, &gh);
            // If the view still points into the cell's own text, the chain kept the value, so the
            // cell is not rewritten. Only new text is copied in.
            if (ih.data() != ihWas.data())
                r.cells[IhColumn] = ih.toString();
            if (gh.data() != ghWas.data())
                r.cells[GhColumn] = gh.toString();
        }
        return end - 1;
    }
};

}  // namespace

// Nine fields: type, step letter, row, column, text, fs, time in milliseconds since the epoch, IH
// and next station number.
QByteArray JournalCorrectionEntry(const CorrectionStep& step, double currentIH,
                                  qint16 nextStationNo) {
    return JournalEntry({QString(QLatin1Char(kCorrection)), QString(StepLetter(step.kind)),
                         QString::number(step.row), QString::number(step.column), step.text,
                         step.fs, QString::number(step.when.toMSecsSinceEpoch()),
                         NumberText(currentIH), QString::number(nextStationNo)});
}

// The screen is written as its integer value; Apply accepts values from 0 up to Finished.
QByteArray JournalScreenEntry(JournalScreen screen, qint16 shownStationNo) {
    return JournalEntry({QString(QLatin1Char(kScreen)), QString::number(static_cast<int>(screen)),
                         QString::number(shownStationNo)});
}

namespace {

// Applies one complete entry; false, leaving c as it was, when it makes no sense at this point.
bool Apply(const QStringList& f, JournalContents& c, bool started) {
    // The type field must be a single character; an empty field from an empty payload fails here.
    if (f.isEmpty() || f[0].size() != 1)
        return false;
    const char type = static_cast<char>(f[0][0].unicode());
    // Until something has been applied, only a two-field start entry is accepted. Anything else
    // fails, and ParseJournal then stops and reports that the start is missing.
    if (!started) {
        if (type != kStart || f.size() != 2)
            return false;
        c.jobName = f[1];
        return true;
    }
    double ih = 0;
    qint16 station = 0;
    switch (type) {
        case kRow: {
            FieldBookRow row;
            if (f.size() != 9 || !KindFromLetter(f[1], &row.kind) ||
                !ParseState(f[7], f[8], &ih, &station))
                return false;
            for (int col = 0; col < kFieldBookColumns; ++col)
                row.cells[static_cast<size_t>(col)] = f[2 + col];
            c.rows.push_back(std::move(row));
            c.currentIH = ih;
            // A row also sets the shown station, because the screen proposed after a row is
            // implied by the row and RecordScreen writes no entry for it.
            c.nextStationNo = c.shownStationNo = station;
            return true;
        }
        case kUndo: {
            bool ok = false;
            // With the wrong field count, ok stays false and the entry fails.
            const qsizetype rowsAfter = f.size() == 4 ? f[1].toLongLong(&ok) : -1;
            if (!ok || c.rows.empty() || rowsAfter != static_cast<qsizetype>(c.rows.size()) - 1 ||
                !ParseState(f[2], f[3], &ih, &station))
                return false;
            c.rows.pop_back();
            // Corrections tied to the removed row lose their link. For example, with 5 rows the
            // undo entry carries 4; after the pop, any correction with liveRow 4 gets -1.
            for (Correction& k : c.corrections)
                if (k.liveRow == static_cast<qsizetype>(c.rows.size()))
                    k.liveRow = -1;
            c.currentIH = ih;
            c.nextStationNo = c.shownStationNo = station;
            return true;
        }
        case kState:
            if (f.size() != 3 || !ParseState(f[1], f[2], &ih, &station))
                return false;
            c.currentIH = ih;
            // Unlike a row or an undo, a state entry leaves the shown station as it was.
            c.nextStationNo = station;
            return true;
        case kClear:
            if (f.size() != 1)
                return false;
            c.rows.clear();
            c.corrections.clear();
            c.currentIH = 0;
            c.nextStationNo = 0;
            c.screen = JournalScreen::None;
            c.shownStationNo = 0;
            return true;
        case kScreen: {
            bool ok = false;
            const int screen = f.size() == 3 ? f[1].toInt(&ok) : -1;
            // Screen numbers outside the enum's range are refused before the cast.
            if (!ok || screen < 0 || screen > static_cast<int>(JournalScreen::Finished))
                return false;
            const qint16 shown = f[2].toShort(&ok);
            if (!ok)
                return false;
            c.screen = static_cast<JournalScreen>(screen);
            c.shownStationNo = shown;
            return true;
        }
        case kEnd:
            if (f.size() != 1)
                return false;
            c.closed = true;
            return true;
        case kCorrection: {
            if (f.size() != 9 || f[1].size() != 1)
                return false;
            CorrectionStep step;
            const char16_t op = f[1][0].unicode();
            // An unknown letter maps to Inserted here only for a moment; the check below refuses
            // it.
            step.kind = op == u'C'   ? Correction::Kind::Changed
                        : op == u'D' ? Correction::Kind::Removed
                                     : Correction::Kind::Inserted;
            bool rowOk = false;
            bool colOk = false;
            bool whenOk = false;
            step.row = f[2].toLongLong(&rowOk);
            step.column = f[3].toInt(&colOk);
            step.text = f[4];
            step.fs = f[5];
            step.when = QDateTime::fromMSecsSinceEpoch(f[6].toLongLong(&whenOk));
            // Everything is read before the rows change: an entry not understood leaves the
            // contents as the entries before it made them.
            if ((op != u'C' && op != u'D' && op != u'I') || !rowOk || !colOk || !whenOk ||
                step.column < 0 || step.column >= kFieldBookColumns ||
                !ParseState(f[7], f[8], &ih, &station))
                return false;
            RowsStore store{c.rows};
            qsizetype last = 0;
            bool setUp = false;
            // The correction is replayed through the same step function against the parsed rows.
            // The last-row and set-up outputs are not needed here.
            if (!MakeCorrectionStep(store, c.corrections, step, &last, &setUp))
                return false;
            c.currentIH = ih;
            c.nextStationNo = station;
            return true;
        }
        default:
            return false;
    }
}

// The fields of an entry whose check holds; false when an escape is not one this writer makes.
bool SplitFields(QByteArrayView payload, QStringList* fields) {
    // split always gives at least one field, so an empty payload becomes one empty field, which
    // Apply then refuses.
    for (QByteArrayView field : QByteArray(payload.toByteArray()).split('\t')) {
        QString text;
        if (!Unescape(field, &text))
            return false;
        *fields << text;
    }
    return true;
}

}  // namespace

JournalReadResult ParseJournal(const QByteArray& bytes) {
    JournalReadResult result;
    // The header runs up to the first newline.
    const qsizetype headerEnd = bytes.indexOf('\n');
    const QByteArrayView header =
        QByteArrayView(bytes).first(headerEnd < 0 ? bytes.size() : headerEnd);
    // A file with no newline at all is treated as a wrong format, even if it starts with the magic
    // text.
    if (!header.startsWith(kMagic + '\t') || headerEnd < 0) {
        result.status = JournalReadStatus::WrongFormat;
        result.reason = QStringLiteral("Kovanta の復元記録ではありません");
        return result;
    }
    // Only the header this version writes, byte for byte.
    if (header != JournalHeader().chopped(1)) {
        // The reason quotes whatever follows the magic text and its tab.
        result.status = JournalReadStatus::OtherVersion;
        result.reason =
            QStringLiteral("この版の Kovanta では読めない形式（%1）です")
                .arg(QString::fromLatin1(header.sliced(kMagic.size() + 1).toByteArray()));
        return result;
    }

    JournalContents& c = result.contents;
    qsizetype pos = headerEnd + 1;
    qsizetype lineNo = 1;
    // Starts just after the header, so a journal with no applied entries truncates back to its
    // header.
    c.completeLength = pos;
    bool started = false;
    while (pos < bytes.size()) {
        ++lineNo;
        const qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0) {
            c.tornTail = true;  // the last write stopped before its end
            break;
        }
        const QByteArrayView line = QByteArrayView(bytes).sliced(pos, end - pos);
        // The payload starts after the 8 hex digits and the space.
        const QByteArrayView payload = line.size() >= 9 ? line.sliced(9) : QByteArrayView();
        // The check as written, byte for byte: no other spelling of the same number passes.
        const bool checked =
            line.size() >= 9 && line[8] == ' ' && line.first(8) == CrcText(payload);
        if (!checked && end + 1 == bytes.size()) {
            // The last line alone: a write stopped halfway through its sector.
            c.tornTail = true;
            break;
        }
        QStringList fields;
        if (!checked || !SplitFields(payload, &fields) || !Apply(fields, c, started)) {
            // A failure before the start entry ends the reading; with started still false, the
            // result is Damaged.
            if (!started)
                break;
            // Damaged or not understood, one rule: every entry before it is restored; those
            // after it are no longer in order and are not used.
            c.damagedLine = lineNo;
            c.damage = checked ? QStringLiteral("この版の Kovanta では分からない記録です")
                               : QStringLiteral("書いたときの内容と一致しません");
            // Counts the lines after the damaged one. A final piece with no newline counts as one,
            // so "a\nb\nc" gives 3.
            for (qsizetype at = end + 1; at < bytes.size(); ++c.unusedAfter) {
                const qsizetype next = bytes.indexOf('\n', at);
                at = next < 0 ? bytes.size() : next + 1;
            }
            break;
        }
        started = true;
        pos = end + 1;
        // Moves forward only after an entry has been applied, so Resume cuts off everything after
        // it.
        c.completeLength = pos;
    }
    if (!started) {
        result.status = JournalReadStatus::Damaged;
        result.reason = QStringLiteral("ジョブの始まりが記録されていません");
    }
    return result;
}

// Empty unless the contents were damaged; otherwise it names the line, the cause and how many
// entries were lost.
QString JournalDamageNote(const JournalContents& c) {
    if (!c.Damaged())
        return {};
    return QStringLiteral(
               "復元用の記録の %1 行目が壊れていました（%2）。その前までの記録から復元します。"
               "そのあとの %3 件の記録は使えませんでした。")
        .arg(QString::number(c.damagedLine), c.damage, QString::number(c.unusedAfter));
}

}  // namespace kovanta
