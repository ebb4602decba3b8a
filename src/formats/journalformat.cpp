#include "formats/journalformat.h"

#include <algorithm>
#include <array>

#include "core/correctionstep.h"

namespace kovanta {

namespace {

const QByteArray kMagic("KOVANTA-JOURNAL");

// Entry types, one letter each.
constexpr char kStart = 'S';
constexpr char kRow = 'R';
constexpr char kUndo = 'U';
constexpr char kState = 'T';
constexpr char kClear = 'C';
constexpr char kScreen = 'V';
constexpr char kEnd = 'E';
constexpr char kCorrection = 'K';

std::array<quint32, 256> MakeCrcTable() {
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

quint32 Crc32(const char* data, qsizetype size) {
    static const std::array<quint32, 256> table = MakeCrcTable();
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ static_cast<quint8>(data[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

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

// The instrument height exactly, with one decimal more than it has, so that the text ends in a
// zero after the point ("101.5000" for 101.500). Journals written before kept the height as a
// double's 17-digit text, which never ends so; such a text is read as that double.
QString IhText(const Decimal& ih) {
    if (ih.Overflowed())
        return QStringLiteral("nan");
    return ih.ToText(ih.Scale()) + (ih.Scale() == 0 ? QStringLiteral(".0") : QStringLiteral("0"));
}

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

bool ParseState(const QString& ihText, const QString& stationText, Decimal* ih, qint16* station) {
    bool ok1 = false;
    bool ok2 = false;
    const qsizetype point = ihText.indexOf(u'.');
    if (point >= 0 && ihText.endsWith(u'0') &&
        Decimal::ParseStored(ihText, ih) == Decimal::ParseStatus::Ok) {
        ok1 = true;
    } else {
        const double number = ihText.toDouble(&ok1);
        *ih = Decimal::FromDouble(number);
    }
    *station = stationText.toShort(&ok2);
    return ok1 && ok2;
}

}  // namespace

QByteArray JournalHeader(int version) {
    return kMagic + '\t' + QByteArray::number(version) + '\n';
}

namespace {

QByteArray CrcText(QByteArrayView payload) {
    return QByteArray::number(Crc32(payload.data(), payload.size()), 16).rightJustified(8, '0');
}

}  // namespace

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

QByteArray JournalRowEntry(const FieldBookRow& row, const Decimal& currentIH,
                           qint16 nextStationNo) {
    return JournalEntry({QString(QLatin1Char(kRow)), QString(QLatin1Char(KindLetter(row.kind))),
                         row.cells[0], row.cells[1], row.cells[2], row.cells[3], row.cells[4],
                         IhText(currentIH), QString::number(nextStationNo)});
}

QByteArray JournalUndoEntry(qsizetype rowsAfter, const Decimal& currentIH, qint16 nextStationNo) {
    return JournalEntry({QString(QLatin1Char(kUndo)), QString::number(rowsAfter), IhText(currentIH),
                         QString::number(nextStationNo)});
}

QByteArray JournalStateEntry(const Decimal& currentIH, qint16 nextStationNo) {
    return JournalEntry(
        {QString(QLatin1Char(kState)), IhText(currentIH), QString::number(nextStationNo)});
}

QByteArray JournalEndEntry() {
    return JournalEntry({QString(QLatin1Char(kEnd))});
}

QByteArray JournalClearEntry() {
    return JournalEntry({QString(QLatin1Char(kClear))});
}

namespace {

QChar StepLetter(Correction::Kind kind) {
    switch (kind) {
        case Correction::Kind::Changed:
            return u'C';
        case Correction::Kind::Removed:
            return u'D';
        case Correction::Kind::Inserted:
            return u'I';
        case Correction::Kind::Recomputed:
            return u'R';
    }
    return u'C';
}

// The journal's rows as a store for a correction step.
struct RowsStore {
    std::vector<FieldBookRow>& rows;
    qsizetype RowCount() const { return static_cast<qsizetype>(rows.size()); }
    RowKind Kind(qsizetype row) const { return rows[static_cast<size_t>(row)].kind; }
    QStringView Cell(qsizetype row, int col) const {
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
            if (ih.data() != ihWas.data())
                r.cells[IhColumn] = ih.toString();
            if (gh.data() != ghWas.data())
                r.cells[GhColumn] = gh.toString();
        }
        return end - 1;
    }
};

}  // namespace

QByteArray JournalCorrectionEntry(const CorrectionStep& step, const Decimal& currentIH,
                                  qint16 nextStationNo) {
    return JournalEntry({QString(QLatin1Char(kCorrection)), QString(StepLetter(step.kind)),
                         QString::number(step.row), QString::number(step.column), step.text,
                         step.fs, QString::number(step.when.toMSecsSinceEpoch()), IhText(currentIH),
                         QString::number(nextStationNo)});
}

QByteArray JournalScreenEntry(JournalScreen screen, qint16 shownStationNo) {
    return JournalEntry({QString(QLatin1Char(kScreen)), QString::number(static_cast<int>(screen)),
                         QString::number(shownStationNo)});
}

namespace {

// Applies one complete entry; false, leaving c as it was, when it makes no sense at this point.
bool Apply(const QStringList& f, JournalContents& c, bool started) {
    if (f.isEmpty() || f[0].size() != 1)
        return false;
    const char type = static_cast<char>(f[0][0].unicode());
    if (!started) {
        if (type != kStart || f.size() != 2)
            return false;
        c.jobName = f[1];
        return true;
    }
    Decimal ih;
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
            c.nextStationNo = c.shownStationNo = station;
            return true;
        }
        case kUndo: {
            bool ok = false;
            const qsizetype rowsAfter = f.size() == 4 ? f[1].toLongLong(&ok) : -1;
            if (!ok || c.rows.empty() || rowsAfter != static_cast<qsizetype>(c.rows.size()) - 1 ||
                !ParseState(f[2], f[3], &ih, &station))
                return false;
            c.rows.pop_back();
            MarkRowTakenBack(c.corrections, static_cast<qsizetype>(c.rows.size()));
            c.currentIH = ih;
            c.nextStationNo = c.shownStationNo = station;
            return true;
        }
        case kState:
            if (f.size() != 3 || !ParseState(f[1], f[2], &ih, &station))
                return false;
            c.currentIH = ih;
            c.nextStationNo = station;
            return true;
        case kClear:
            if (f.size() != 1)
                return false;
            c.rows.clear();
            c.corrections.clear();
            c.currentIH = Decimal();
            c.nextStationNo = 0;
            c.screen = JournalScreen::None;
            c.shownStationNo = 0;
            return true;
        case kScreen: {
            bool ok = false;
            const int screen = f.size() == 3 ? f[1].toInt(&ok) : -1;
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
            step.kind = op == u'C'   ? Correction::Kind::Changed
                        : op == u'D' ? Correction::Kind::Removed
                        : op == u'R' ? Correction::Kind::Recomputed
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
            if ((op != u'C' && op != u'D' && op != u'I' && op != u'R') || !rowOk || !colOk ||
                !whenOk || step.column < 0 || step.column >= kFieldBookColumns ||
                !ParseState(f[7], f[8], &ih, &station))
                return false;
            RowsStore store{c.rows};
            qsizetype last = 0;
            bool setUp = false;
            if (!MakeCorrectionStep(store, c.corrections, step, &last, &setUp))
                return false;
            c.currentIH = ih;
            // A station put in at the end moved the proposal, and the station screen with it.
            if (step.kind == Correction::Kind::Inserted && station != c.nextStationNo)
                c.shownStationNo = station;
            c.nextStationNo = station;
            return true;
        }
        default:
            return false;
    }
}

// The fields of an entry whose check holds; false when an escape is not one this writer makes.
bool SplitFields(QByteArrayView payload, QStringList* fields) {
    for (QByteArrayView field : QByteArray(payload.toByteArray()).split('\t')) {
        QString text;
        if (!Unescape(field, &text))
            return false;
        *fields << text;
    }
    return true;
}

}  // namespace

namespace {

// Whether fields have the shape of an entry this version writes (its type and number of
// fields); an entry of that shape that cannot be applied does not fit the book.
bool Understood(const QStringList& f) {
    if (f.isEmpty() || f[0].size() != 1)
        return false;
    switch (static_cast<char>(f[0][0].unicode())) {
        case kStart:
            return f.size() == 2;
        case kRow:
        case kCorrection:
            return f.size() == 9;
        case kUndo:
            return f.size() == 4;
        case kState:
        case kScreen:
            return f.size() == 3;
        case kClear:
        case kEnd:
            return f.size() == 1;
        default:
            return false;
    }
}

QString RowKindName(const QString& letter) {
    RowKind kind;
    if (!KindFromLetter(letter, &kind))
        return QStringLiteral("行");
    switch (kind) {
        case RowKind::Header:
            return QStringLiteral("見出しの行");
        case RowKind::Benchmark:
            return QStringLiteral("既知点");
        case RowKind::TurningPoint:
            return QStringLiteral("TP");
        case RowKind::Station:
            return QStringLiteral("中間点");
    }
    return QStringLiteral("行");
}

// What a damaged entry seems to have been, from fields that may themselves be damaged.
QString DescribeEntry(const QStringList& f) {
    if (!Understood(f))
        return {};
    switch (static_cast<char>(f[0][0].unicode())) {
        case kStart:
            return QStringLiteral("ジョブ名の記録（「%1」と読めます）").arg(f[1]);
        case kRow: {
            if (f[1] == u"H")
                return QStringLiteral("見出しの行の記録");
            QStringList cells;
            const char* names[] = {"BS", "IH", "FS", "GH"};
            for (int col = BsColumn; col < kFieldBookColumns; ++col)
                if (!f[2 + col].isEmpty())
                    cells << QString::fromLatin1(names[col - 1]) + u' ' + f[2 + col];
            if (cells.isEmpty())
                return QStringLiteral("%1「%2」の記録").arg(RowKindName(f[1]), f[2]);
            return QStringLiteral("%1「%2」の記録（%3 と読めます）")
                .arg(RowKindName(f[1]), f[2], cells.join(QStringLiteral(", ")));
        }
        case kUndo:
            return QStringLiteral("取り消し（UNDO）の記録");
        case kState:
            return QStringLiteral("器械高と次の測点番号の記録");
        case kClear:
            return QStringLiteral("野帳を空にした記録");
        case kScreen:
            return QStringLiteral("表示していた画面の記録");
        case kEnd:
            return QStringLiteral("作業を終えた記録");
        case kCorrection: {
            bool rowOk = false;
            bool colOk = false;
            const qlonglong row = f[2].toLongLong(&rowOk);
            const int column = f[3].toInt(&colOk);
            const QString where = rowOk ? QStringLiteral("%1 行目").arg(row) : QString();
            if (f[1] == u"D")
                return QStringLiteral("中間点の削除の記録（%1、と読めます）").arg(where);
            if (f[1] == u"I")
                return QStringLiteral("中間点の挿入の記録（%1に「%2」、と読めます）")
                    .arg(where, f[4]);
            const char* names[] = {"点名", "BS", "IH", "FS", "GH"};
            const QString cell = colOk && column >= 0 && column < kFieldBookColumns
                                     ? QString::fromUtf8(names[column])
                                     : QString();
            return QStringLiteral("訂正の記録（%1の %2 を「%3」に、と読めます）")
                .arg(where, cell, f[4]);
        }
        default:
            return {};
    }
}

// Whether a row recorded after rows follows on from them: the header first, then the
// benchmark, then turning points and stations whose heights are what the set-up they are read
// from gives.
bool FollowsOn(std::vector<FieldBookRow>& rows, const FieldBookRow& row) {
    const size_t at = rows.size();
    if (at == 0)
        return row.kind == RowKind::Header;
    if (at == 1)
        return row.kind == RowKind::Benchmark;
    if (row.kind != RowKind::TurningPoint && row.kind != RowKind::Station)
        return false;
    RowsStore store{rows};
    HeightChain chain(SetUpIhOf(store, static_cast<qsizetype>(at)));
    QStringView ih = row.cells[IhColumn];
    QStringView gh = row.cells[GhColumn];
    const QStringView ihWas = ih;
    const QStringView ghWas = gh;
    chain.Next(row.kind, row.cells[BsColumn], row.cells[FsColumn], &ih, &gh);
    return ih.data() == ihWas.data() && gh.data() == ghWas.data();
}

// Reads the entries of a journal past damaged ones, keeping track of how the rows restored stand
// to the rows the job had.
class Restore {
  public:
    explicit Restore(JournalContents& c) : c_(c) {}

    // The first entry, which holds the job's name, is damaged; nothing else is lost with it.
    void NameLost(qsizetype line, const QStringList* fields) {
        c_.jobName = QString::fromUtf16(kUnreadableJobName);
        c_.nameUnreadable = true;
        Record(line, fields, QStringLiteral("書いたときの内容と一致しません"));
        c_.restoredBytes = JournalHeader() + JournalStartEntry(c_.jobName);
    }

    // An entry after the start, damaged (its check fails or it cannot be split into fields) or
    // whole but not understood; restoredSoFar: the journal up to it.
    void Skip(qsizetype line, const QStringList* fields, bool whole,
              const QByteArray& restoredSoFar) {
        Record(line, whole ? nullptr : fields,
               whole ? QStringLiteral("この版の Kovanta では分からない記録です")
                     : QStringLiteral("書いたときの内容と一致しません"));
        if (c_.restoredBytes.isEmpty())
            c_.restoredBytes = restoredSoFar;
        checking_ = true;
        // What the lost entry did to the rows, as far as its fields can still be read.
        const char type = !whole && fields && Understood(*fields)
                              ? static_cast<char>((*fields)[0][0].unicode())
                              : '?';
        if (type == kRow)
            lost_.push_back(static_cast<qsizetype>(c_.rows.size() + lost_.size()));
        else if (type == kCorrection && (*fields)[1] == u"C")
            ;  // a changed cell: every row stays where it was
        else if (type != kState && type != kScreen && type != kEnd)
            unknown_ = true;
    }

    // Whether an entry was left out, so that what follows is written anew.
    bool Rewriting() const { return !c_.restoredBytes.isEmpty(); }

    // Applies an entry read whole; false when it does not fit the book as it stands.
    bool Take(QStringList fields) {
        if (checking_ && !Fits(fields))
            return false;
        if (!Apply(fields, c_, true))
            return false;
        if (static_cast<char>(fields[0][0].unicode()) == kClear) {
            // Every row is written again after it: the rows are the job's once more.
            lost_.clear();
            unknown_ = false;
        }
        if (Rewriting())
            c_.restoredBytes += JournalEntry(fields);
        return true;
    }

  private:
    void Record(qsizetype line, const QStringList* fields, const QString& why) {
        JournalSkip skip{line, why, fields ? DescribeEntry(*fields) : QString()};
        if (c_.damagedLine == 0) {
            c_.damagedLine = line;
            c_.damage = why;
        }
        c_.skipped.push_back(std::move(skip));
    }

    // After a lost entry: whether the entry fits the rows restored, its row numbers (which count
    // the job's rows) turned into theirs. A row must follow on from them; an undo or a
    // correction must name a row that was restored, and only while the rows lost are known.
    bool Fits(QStringList& fields) {
        const char type = static_cast<char>(fields[0][0].unicode());
        if (type == kRow) {
            FieldBookRow row;
            if (!KindFromLetter(fields[1], &row.kind))
                return false;
            for (int col = 0; col < kFieldBookColumns; ++col)
                row.cells[static_cast<size_t>(col)] = fields[2 + col];
            if (c_.rows.empty() && row.kind == RowKind::Benchmark &&
                (lost_.empty() || lost_.front() == 0)) {
                // The header's entry was lost: the rows go on under a running job's header.
                if (!lost_.empty())
                    lost_.erase(lost_.begin());
                const QStringList header{
                    QString(QLatin1Char(kRow)), QStringLiteral("H"),  QString(),
                    QStringLiteral("BS"),       QStringLiteral("IH"), QStringLiteral("FS"),
                    QStringLiteral("GH"),       QStringLiteral("0"),  QStringLiteral("0")};
                Apply(header, c_, true);
                c_.restoredBytes += JournalEntry(header);
            }
            return FollowsOn(c_.rows, row);
        }
        if (type == kUndo) {
            bool ok = false;
            const qsizetype rowsAfter = fields[1].toLongLong(&ok);
            const qsizetype jobRows = static_cast<qsizetype>(c_.rows.size() + lost_.size());
            if (unknown_ || !ok || rowsAfter != jobRows - 1)
                return false;
            if (!lost_.empty() && lost_.back() == rowsAfter) {
                // The row taken back is one that was lost: only the state it leaves remains.
                lost_.pop_back();
                fields = QStringList{QString(QLatin1Char(kState)), fields[2], fields[3]};
                return true;
            }
            fields[1] = QString::number(rowsAfter - static_cast<qsizetype>(lost_.size()));
            return true;
        }
        if (type == kCorrection) {
            bool ok = false;
            const qsizetype row = fields[2].toLongLong(&ok);
            const bool insert = fields[1] == u"I";
            if (unknown_ || !ok || (!insert && std::binary_search(lost_.begin(), lost_.end(), row)))
                return false;
            const qsizetype before =
                std::lower_bound(lost_.begin(), lost_.end(), row) - lost_.begin();
            fields[2] = QString::number(row - before);
            // Rows lost after a station put in or taken out move with it.
            for (qsizetype& at : lost_) {
                if (insert && at >= row)
                    ++at;
                else if (fields[1] == u"D" && at > row)
                    --at;
            }
            return true;
        }
        return true;
    }

    JournalContents& c_;
    // Checking every entry against the rows restored: a lost entry may have changed them.
    bool checking_ = false;
    // Rows the job had whose entries were lost, by their place among the job's rows (ascending).
    std::vector<qsizetype> lost_;
    // A lost entry may have moved rows in a way that cannot be told: taking back or correcting
    // a row by its number can no longer be trusted.
    bool unknown_ = false;
};

}  // namespace

JournalReadResult ParseJournal(const QByteArray& bytes) {
    JournalReadResult result;
    const qsizetype headerEnd = bytes.indexOf('\n');
    const QByteArrayView header =
        QByteArrayView(bytes).first(headerEnd < 0 ? bytes.size() : headerEnd);
    if (!header.startsWith(kMagic + '\t') || headerEnd < 0) {
        result.status = JournalReadStatus::WrongFormat;
        result.reason = QStringLiteral("Kovanta の復元記録ではありません");
        return result;
    }
    // Only the header this version writes, byte for byte.
    if (header != JournalHeader().chopped(1)) {
        result.status = JournalReadStatus::OtherVersion;
        result.reason =
            QStringLiteral("この版の Kovanta では読めない形式（%1）です")
                .arg(QString::fromLatin1(header.sliced(kMagic.size() + 1).toByteArray()));
        return result;
    }

    JournalContents& c = result.contents;
    Restore restore(c);
    qsizetype pos = headerEnd + 1;
    qsizetype lineNo = 1;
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
        const bool readable = SplitFields(payload, &fields);
        const bool whole = checked && readable;
        if (!started) {
            if (!whole) {
                // The job's name is lost; its rows are not.
                restore.NameLost(lineNo, readable ? &fields : nullptr);
            } else if (!Apply(fields, c, false)) {
                break;  // something else than a job's start comes first
            }
            started = true;
        } else if (!whole || !Understood(fields)) {
            // Damaged or not understood: left out, and the entries after it go on where they
            // fit.
            restore.Skip(lineNo, readable ? &fields : nullptr, whole,
                         bytes.first(c.completeLength));
        } else if (!restore.Take(fields)) {
            // An entry that does not fit the book as it stands: nothing from it on is used.
            c.stopLine = lineNo;
            if (c.damagedLine == 0) {
                c.damagedLine = lineNo;
                c.damage = QStringLiteral("それまでの記録に合いません");
            }
            for (qsizetype at = pos; at < bytes.size(); ++c.unusedAfter) {
                const qsizetype next = bytes.indexOf('\n', at);
                at = next < 0 ? bytes.size() : next + 1;
            }
            break;
        }
        pos = end + 1;
        if (c.skipped.empty())
            c.completeLength = pos;
    }
    if (!started) {
        result.status = JournalReadStatus::Damaged;
        result.reason = QStringLiteral("ジョブの始まりが記録されていません");
    }
    return result;
}

QString JournalDamageNote(const JournalContents& c) {
    if (!c.Damaged())
        return {};
    QStringList lines;
    for (const JournalSkip& skip : c.skipped)
        lines << QStringLiteral("復元用の記録の %1 行目%2を使いませんでした（%3）。")
                     .arg(QString::number(skip.line),
                          skip.what.isEmpty() ? QString() : QStringLiteral("の%1").arg(skip.what),
                          skip.why);
    if (c.nameUnreadable)
        lines << QStringLiteral(
                     "ジョブの名前を読めないため、「%1」として復元します。保存のとき"
                     "に名前を付けてください。")
                     .arg(c.jobName);
    if (c.stopLine > 0)
        lines << QStringLiteral(
                     "復元用の記録の %1 行目はそれまでの野帳に合わないため、そこから"
                     "後の %2 件の記録は使えませんでした。")
                     .arg(QString::number(c.stopLine), QString::number(c.unusedAfter));
    lines << (c.skipped.empty() ? QStringLiteral("その前までの記録から復元します。")
                                : QStringLiteral("ほかの記録から復元します。"));
    return lines.join(u'\n');
}

}  // namespace kovanta
