// Saving a field book, against the least work that gives the same file: encoding the bytes and
// writing them with one write, in turns. (Opening is measured in processes of its own:
// bench_open.cpp.)
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <string>

#include "benchbooks.h"
#include "core/fieldbook.h"
#include "formats/cp932.h"
#include "formats/ldbfile.h"
#include "formats/ldbformat.h"
#include "inturns.h"

namespace kovanta::bench {

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Saving: the book is a field book, as on the finish screen; the file is replaced each time, as
// when a job is saved again.
struct SaveSetup {
    explicit SaveSetup(qsizetype n) : rows(n) { FillBook(book, Book(rows)); }
    QStringView Cell(qsizetype row, int col) const { return book.Cell(row, col); }
    qsizetype rows;
    FieldBook book;
};

// The same bytes, encoded cell by cell and written with one write. Returns them for the check.
QByteArray WriteFloor(const SaveSetup& book, const QString& path) {
    Cp932Encoder encoder;
    QByteArray out;
    out.reserve(book.rows * kLdbColumns * 8);
    for (qsizetype row = 0; row < book.rows; ++row) {
        for (int col = 0; col < kLdbColumns; ++col) {
            encoder.Append(book.Cell(row, col), out);
            out.append("\r\n", 2);
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size())
        return {};
    return out;
}

// The save through the real save path, with its read-back checks or without them, and the floor,
// each an operation to take in turns; every one rewrites its own file in the work folder.
Operation Save(const SaveSetup& book) {
    const QString path = WorkPath(QStringLiteral("save-%1.ldb").arg(book.rows));
    return WallTimed([&book, path] {
        if (!SaveLevelDatabase(path, book.book).Ok())
            qFatal("the save failed");
    });
}

// The save's own steps without its two read-back checks: the book encoded with every cell
// checked, then written through a temporary file that replaces the old one.
Operation SaveWithoutReadBack(const SaveSetup& book) {
    const QString path = WorkPath(QStringLiteral("save-nocheck-%1.ldb").arg(book.rows));
    return WallTimed([&book, path] {
        const LdbEncoded encoded = EncodeLevelDatabase(
            book.rows, [&book](qsizetype row, int col) { return book.Cell(row, col); });
        QSaveFile file(path);
        if (!encoded.ok || !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            file.write(encoded.bytes) != encoded.bytes.size() || !file.commit())
            qFatal("the write failed");
    });
}

Operation SaveFloor(const SaveSetup& book) {
    const QString path = WorkPath(QStringLiteral("floor-%1.ldb").arg(book.rows));
    return WallTimed([&book, path] {
        if (WriteFloor(book, path).isEmpty())
            qFatal("the write failed");
    });
}

}  // namespace

std::vector<SaveFigures> MeasureSave(int pairs) {
    std::vector<SaveFigures> figures;
    for (const qsizetype rows : {32767, 200000}) {
        SaveFigures f;
        f.rows = rows;
        const std::string r = std::to_string(rows);
        const std::string noReadBack = "save_no_readback/" + r + " vs save_floor/" + r;
        const std::string full = "save/" + r + " vs save_floor/" + r;
        if (Selected(noReadBack) || Selected(full)) {
            const SaveSetup book(rows);
            const QString path = WorkPath(QStringLiteral("save-%1.ldb").arg(rows));
            if (!SaveLevelDatabase(path, book.book).Ok() ||
                ReadAll(path) != WriteFloor(book, WorkPath(QStringLiteral("check.ldb")))) {
                std::fprintf(stderr, "the save and the floor do not write the same bytes\n");
            } else {
                f.noReadBack =
                    InTurns(noReadBack, pairs, SaveWithoutReadBack(book), SaveFloor(book));
                f.full = InTurns(full, pairs, Save(book), SaveFloor(book));
            }
        }
        figures.push_back(f);
    }
    return figures;
}

}  // namespace kovanta::bench
