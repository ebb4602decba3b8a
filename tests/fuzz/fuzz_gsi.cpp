// Any bytes through the GSI reader and the import of every line it finds. Besides not crashing,
// hanging or growing without bound, the reader keeps its promises: words lie on their lines at
// their width, a refusal names its reason, and a line imports either as a whole field book whose
// heights follow from its own readings or not at all.
#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "formats/gsiimport.h"
#include "formats/gsireport.h"
#include "formats/gsisetups.h"

using namespace kovanta;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

Decimal Value(QStringView text) {
    Decimal d;
    Check(Decimal::Parse(text, &d) == Decimal::ParseStatus::Ok, "a book cell is a number");
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const GsiFile file = ReadGsi(bytes);
    const GsiParsed parsed = ParseGsi(bytes);
    Check(parsed.ok == file.Ok(), "the words and the lines are read alike");
    if (!file.Ok()) {
        Check(!file.problem.Message().isEmpty(), "a refusal has a message");
        Check(parsed.problem.Message() == file.problem.Message(), "the same refusal");
        return 0;
    }
    for (const GsiWord& word : parsed.words) {
        Check(word.data + word.dataLength <= parsed.text.size(), "a word lies inside the text");
        Check(word.dataLength == (parsed.gsi16 ? 16 : 8), "a word has the file's width");
    }
    Decimal start;
    Decimal::Parse(u"100", &start);
    for (const GsiLevelLine& line : file.lines) {
        const GsiImport import = ImportGsiLine(file, line.number, start);
        if (!import.ok) {
            Check(!import.problem.Message().isEmpty(), "a refused line says why");
            Check(import.rows.Rows() == 0, "a refused line leaves no rows");
            continue;
        }
        Check(import.rows.Rows() >= 3, "a line has a benchmark and a last point");
        Check(import.rows.Rows() - 1 == static_cast<qsizetype>(line.record->setups.size() +
                                                               line.record->intermediates.size()) +
                                            1,
              "one row a set-up and an intermediate sight, and the benchmark");
        // The arithmetic check: ΣBS − ΣFS of the set-ups is the last GH over the first.
        const qsizetype last = import.rows.Rows() - 1;
        const Decimal rise = Value(import.rows.Cell(last, 4)) - Value(import.rows.Cell(1, 4));
        Check(rise == line.HeightDifference(), "heights follow from the readings");
        Check(!GsiImportReportText(import, QStringLiteral("f")).isEmpty(), "a report");
    }
    Check(file.lines.empty() || !GsiLineListText(file).isEmpty(), "a list of lines");

    // A file is read a piece at a time, each cut after a line end: wherever the cuts fall, it
    // reads as the whole bytes do.
    QByteArray copy = bytes.toByteArray();
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    const qsizetype piece = 1 + (size > 0 ? data[0] % 64 : 0);
    const GsiFile pieces = ReadGsiDevice(device, piece);
    Check(pieces.Ok() == file.Ok(), "pieces: the same verdict");
    Check(pieces.problem.Message() == file.problem.Message(), "pieces: the same refusal");
    Check(GsiLineListText(pieces) == GsiLineListText(file), "pieces: the same lines");
    for (const GsiLevelLine& line : file.lines) {
        const GsiImport a = ImportGsiLine(file, line.number, start);
        const GsiImport b = ImportGsiLine(pieces, line.number, start);
        Check(a.ok == b.ok && a.rows.Rows() == b.rows.Rows(), "pieces: the same book");
        for (qsizetype row = 0; row < a.rows.Rows(); ++row)
            for (int col = 0; col < 5; ++col)
                Check(a.rows.Cell(row, col) == b.rows.Cell(row, col), "pieces: the same cells");
        Check(GsiImportReportText(a, QStringLiteral("f")) ==
                  GsiImportReportText(b, QStringLiteral("f")),
              "pieces: the same report");
    }
    return 0;
}
