/*
 * Decides which cells of a row may be corrected: any name but a header's, a benchmark's GH and BS,
 * a turning point's FS and BS, a station's FS.
 */
#include "core/corrections.h"

#include "core/fieldbook.h"

namespace kovanta {

bool IsCorrectable(RowKind kind, int column) {
    if (column == NameColumn)
        return kind != RowKind::Header;
    switch (kind) {
        case RowKind::Benchmark:
            return column == GhColumn || column == BsColumn;
        case RowKind::TurningPoint:
            return column == FsColumn || column == BsColumn;
        case RowKind::Station:
            return column == FsColumn;
        case RowKind::Header:
            return false;
    }
    return false;
}

}  // namespace kovanta
