/*
 * Builds the benchmarks' input books and hands them out. MakeBook derives the cells from a
 * fixed-seed sequence, and Book caches them per row count for the whole run. BookFile, TableOf,
 * FillBook and AppendRows turn that cached vector into a level database file, a table or field
 * book rows. Files go to one temporary folder that WorkPath creates on its first call, and
 * failures to write them abort the run.
 */
#include "benchbooks.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>

#include "core/fieldbook.h"
#include "formats/ldbformat.h"

namespace kovanta::bench {

namespace {

const char16_t* const kPlaces[] = {
    u"市役所前", u"中央公園北側", u"県道交差点", u"小学校正門", u"神社鳥居横",
    u"橋台左岸", u"ポンプ場",     u"旧国道分岐", u"駅前広場",   u"消防署角",
};

// Shifts each ASCII digit by its offset from '0' onto U+FF10, so 12 becomes "１２"; callers pass row
// / 4, which is always positive.
QString FullWidthNumber(qsizetype n) {
    QString digits = QString::number(n);
    for (QChar& c : digits) c = QChar(c.unicode() - u'0' + 0xFF10);
    return digits;
}

QString Thousandths(double v) {
    return QString::number(v, 'f', 3);
}

}  // namespace

std::vector<QString> MakeBook(qsizetype rows) {
    std::vector<QString> cells;
    cells.reserve(static_cast<size_t>(rows) * kLdbColumns);
    const auto add = [&cells](QString a, QString b, QString c, QString d, QString e) {
        cells.push_back(std::move(a));
        cells.push_back(std::move(b));
        cells.push_back(std::move(c));
        cells.push_back(std::move(d));
        cells.push_back(std::move(e));
    };
    // Zero or negative rows give an empty book, without even the header row.
    if (rows <= 0)
        return cells;
    add({}, QStringLiteral("BS"), QStringLiteral("IH"), QStringLiteral("FS"), QStringLiteral("GH"));

    // Readings in millimetres from a fixed sequence, so that every run writes the same file.
    unsigned state = 12345;
    // A linear congruential step from a fixed seed; bits 8 and up are taken modulo 3000, so every
    // reading lies between 0.500 and 3.499.
    const auto reading = [&state] {
        state = state * 1103515245u + 12345u;
        return 0.5 + static_cast<double>((state >> 8) % 3000) / 1000.0;
    };
    double gh = 100.0;
    double ih = 0;
    qsizetype station = 0;
    // Row 1 sets the instrument height from the benchmark's ground height of 100. Every fourth row
    // closes a setup with a foresight, takes the new ground height and then a new backsight. The
    // other rows are stations read against the current instrument height. With rows = 5 this gives
    // the header, BM１, stations 0 and 1, then turning point 中央公園北側１.
    for (qsizetype row = 1; row < rows; ++row) {
        if (row == 1) {
            const double bs = reading();
            ih = gh + bs;
            add(QStringLiteral("BM１ ") + QString::fromUtf16(kPlaces[0]), Thousandths(bs),
                Thousandths(ih), {}, Thousandths(gh));
        } else if (row % 4 == 0) {
            const double fs = reading();
            gh = ih - fs;
            const double bs = reading();
            ih = gh + bs;
            add(QString::fromUtf16(kPlaces[(row / 4) % std::size(kPlaces)]) +
                    FullWidthNumber(row / 4),
                Thousandths(bs), Thousandths(ih), Thousandths(fs), Thousandths(gh));
        } else {
            const double fs = reading();
            add(QString::number(station++), {}, {}, Thousandths(fs), Thousandths(ih - fs));
        }
    }
    return cells;
}

void WriteBookFile(const QString& path, const std::vector<QString>& cells) {
    // Integer division drops any trailing partial row.
    const qsizetype rows = static_cast<qsizetype>(cells.size()) / kLdbColumns;
    const LdbEncoded encoded =
        EncodeLevelDatabase(rows, [&cells](qsizetype row, int col) -> const QString& {
            return cells[static_cast<size_t>(row * kLdbColumns + col)];
        });
    QFile file(path);
    // Aborts when encoding fails, when the file cannot be opened, or when fewer bytes are written
    // than were encoded.
    if (!encoded.ok || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(encoded.bytes) != encoded.bytes.size()) {
        std::fprintf(stderr, "cannot write the book file %s\n", qPrintable(path));
        std::abort();
    }
}

CellTable TableOf(const std::vector<QString>& cells, qsizetype fromRow) {
    CellTable table(kLdbColumns);
    // Starts at fromRow's first cell, so with fromRow 0 the header row is included.
    for (size_t i = static_cast<size_t>(fromRow * kLdbColumns); i < cells.size(); ++i)
        table.AppendCell(cells[i]);
    return table;
}

void FillBook(FieldBook& book, const std::vector<QString>& cells) {
    book.TakeRows(TableOf(cells));
}

void AppendRows(FieldBook& book, const std::vector<QString>& cells, qsizetype fromRow) {
    const qsizetype rows = static_cast<qsizetype>(cells.size()) / kLdbColumns;
    for (qsizetype row = fromRow; row < rows; ++row) {
        FieldBookRow reading;
        for (int col = 0; col < kLdbColumns; ++col)
            reading.cells[static_cast<size_t>(col)] =
                cells[static_cast<size_t>(row * kLdbColumns + col)];
        // The kind comes from the row's index and its backsight cell, as it would for a row
        // recorded by hand.
        reading.kind = FieldBook::InferKind(row, reading.bs());
        book.Append(reading);
    }
}

int DrainEvents() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    int passes = 0;
    while (passes < 20 && dispatcher->processEvents(QEventLoop::AllEvents)) ++passes;
    return passes;
}

QString WorkPath(const QString& fileName) {
    // Static, so the folder is made on the first call and shared by every later one; QTemporaryDir
    // removes it when it is destroyed at exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kovanta-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a work folder in %s\n", qPrintable(QDir::tempPath()));
        std::abort();
    }
    return dir.filePath(fileName);
}

const std::vector<QString>& Book(qsizetype rows) {
    // std::map nodes never move, so references handed out stay valid while books of other row
    // counts are added.
    static std::map<qsizetype, std::vector<QString>> books;
    auto it = books.find(rows);
    if (it == books.end())
        it = books.emplace(rows, MakeBook(rows)).first;
    return it->second;
}

QString BookFile(qsizetype rows) {
    const QString path = WorkPath(QStringLiteral("book-%1.ldb").arg(rows));
    // Written only when missing, so later calls in the same run reuse the file.
    if (!QFile::exists(path))
        WriteBookFile(path, Book(rows));
    return path;
}

}  // namespace kovanta::bench
