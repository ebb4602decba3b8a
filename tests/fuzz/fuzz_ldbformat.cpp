// Any bytes through the level database reader, as if opened from a file. Besides not crashing,
// hanging or growing without bound, the reader must keep its own promises, and whatever it reads
// must save and read back as the same cells.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "formats/cp932.h"
#include "formats/ldbformat.h"

using namespace kovanta;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

bool AllAscii(QByteArrayView bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const Cp932Decoded decoded = DecodeCp932(bytes);
    Check(decoded.text.size() <= bytes.size(), "one UTF-16 unit at most per byte");
    Check(decoded.invalidSequences <= bytes.size(), "invalid sequences counted per byte");
    Check(decoded.invalidSequences <= decoded.text.count(QChar(0xFFFD)),
          "every invalid sequence shows as U+FFFD");
    if (AllAscii(bytes))
        Check(decoded.text == QString::fromLatin1(bytes), "ASCII decodes as itself");

    const LdbParsed parsed = ParseLevelDatabase(bytes);
    Check(parsed.cells.CellCount() % kLdbColumns == 0, "whole records only");
    // A NUL makes it binary before anything is decoded.
    if (!bytes.contains('\0'))
        Check(parsed.invalidSequences == decoded.invalidSequences, "same decoding as DecodeCp932");
    switch (parsed.status) {
        case LdbParseStatus::Ok:
            Check(parsed.Records() > 0, "Ok has records");
            break;
        case LdbParseStatus::Empty:
        case LdbParseStatus::NotText:
            Check(parsed.cells.IsEmpty(), "no cells without a record");
            break;
        case LdbParseStatus::Incomplete:
            Check(parsed.lastLineCut
                      ? parsed.brokenRecordFields == kLdbColumns
                      : parsed.brokenRecordFields >= 1 && parsed.brokenRecordFields < kLdbColumns,
                  "a cut-short record has 1 to 4 fields, or all five and a cut last line");
            Check(parsed.brokenRecordLine >= 1 && parsed.brokenRecordLine <= parsed.lastLine,
                  "the cut-short record starts on a line of the file");
            break;
        case LdbParseStatus::Cancelled:
            Check(false, "cancelled without a progress callback");
    }

    // The record walk that copies nothing sees the same records as the reader that packs them.
    if (parsed.status == LdbParseStatus::Ok || parsed.status == LdbParseStatus::Incomplete) {
        qsizetype row = 0;
        const qsizetype walked =
            VisitLevelDatabase(bytes, [&](const std::array<QStringView, kLdbColumns>& fields) {
                for (int col = 0; col < kLdbColumns; ++col)
                    Check(fields[static_cast<size_t>(col)] == parsed.cells.Cell(row, col),
                          "the record walk reads the same fields");
                ++row;
                return true;
            });
        Check(walked == parsed.Records(), "the record walk reads the same records");
    }

    // A progress callback that stops at once cancels, and leaves nothing behind.
    if (parsed.status == LdbParseStatus::Ok || parsed.status == LdbParseStatus::Incomplete) {
        const LdbParsed stopped =
            ParseLevelDatabase(bytes, [](qsizetype, qsizetype) { return false; });
        Check(stopped.status == LdbParseStatus::Cancelled && stopped.cells.IsEmpty(),
              "cancel leaves no cells");
    }

    // What was read saves and reads back as the same cells, unless the writer refuses a cell
    // (a U+FFFD from a bad byte has no code page form).
    const qsizetype records = parsed.Records();
    if (records > 0) {
        const LdbEncoded encoded = EncodeLevelDatabase(
            records, [&parsed](qsizetype row, int col) { return parsed.cells.Cell(row, col); });
        if (encoded.ok) {
            const LdbParsed again = ParseLevelDatabase(encoded.bytes);
            Check(again.status == LdbParseStatus::Ok, "a written file reads as Ok");
            Check(again.Records() == records, "a written file has every record");
            for (qsizetype row = 0; row < records; ++row) {
                for (int col = 0; col < kLdbColumns; ++col)
                    Check(ReadsBackAs(parsed.cells.Cell(row, col), again.cells.Cell(row, col)),
                          "a cell reads back the same");
            }
        } else {
            Check(encoded.refusal.row >= 0 && encoded.refusal.row < records,
                  "a refusal names a row of the book");
            Check(!encoded.refusal.Message().isEmpty(), "a refusal has a message");
        }
    }
    return 0;
}
