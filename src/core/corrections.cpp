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

QString StationValuesText(QStringView fs, QStringView gh) {
    return QStringLiteral("FS %1  GH %2").arg(fs, gh);
}

HeightChain::HeightChain(QStringView setupIh, bool write) : write_(write) {
    ihOk_ = ReadStoredNumber(setupIh, &ih_);
}

}  // namespace kovanta
