// Any bytes through the recovery journal's reader, as if found in the state folder at start.
// Besides not crashing, hanging or growing without bound, the reader must keep its own promises:
// what it takes as complete reads back the same on its own, and what it brings back, written again
// as a journal, reads back as the same book.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "formats/journalformat.h"

using namespace kovanta;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

bool SameRows(const std::vector<FieldBookRow>& a, const std::vector<FieldBookRow>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].cells != b[i].cells)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const JournalReadResult read = ParseJournal(bytes);
    if (!read.Ok()) {
        Check(!read.reason.isEmpty(), "a refusal says why");
        return 0;
    }
    const JournalContents& c = read.contents;
    Check(c.completeLength > 0 && c.completeLength <= bytes.size(),
          "complete part inside the file");
    Check(c.completeLength == bytes.size() || c.tornTail || c.Damaged(),
          "whatever is left out is reported");
    Check(!c.Damaged() || !c.damage.isEmpty(), "a damaged entry says why");

    // The complete part on its own is a whole journal giving the same book.
    const JournalReadResult complete = ParseJournal(bytes.first(c.completeLength));
    Check(complete.Ok(), "the complete part reads");
    Check(!complete.contents.tornTail && !complete.contents.Damaged(),
          "the complete part is whole");
    Check(SameRows(complete.contents.rows, c.rows), "the complete part gives the same rows");
    Check(complete.contents.jobName == c.jobName, "the complete part gives the same job");

    // Written again entry by entry, the book reads back as itself.
    QByteArray again = JournalHeader() + JournalStartEntry(c.jobName);
    for (const FieldBookRow& row : c.rows)
        again += JournalRowEntry(row, c.currentIH, c.nextStationNo);
    const JournalReadResult back = ParseJournal(again);
    Check(back.Ok() && !back.contents.tornTail, "a journal written again reads");
    Check(SameRows(back.contents.rows, c.rows), "a journal written again gives the same rows");
    Check(back.contents.jobName == c.jobName, "a journal written again gives the same job");
    return 0;
}
