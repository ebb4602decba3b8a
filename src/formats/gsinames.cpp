/*
 * Copies a name behind its length byte into the last block, opening a new block when it will not
 * fit, and returns a view of the copy.
 */
#include "formats/gsinames.h"

#include <algorithm>
#include <cstring>

namespace kovanta {

QLatin1StringView GsiNames::Keep(QLatin1StringView name) {
    if (name.isNull())
        return name;
    // Longer names are cut to 255 so that the length fits in one byte.
    const qsizetype size = std::min<qsizetype>(name.size(), 255);
    if (used_ + 1 + size > kBlockBytes) {
        blocks_.emplace_back(new char[static_cast<size_t>(kBlockBytes)]);
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    at[0] = static_cast<char>(static_cast<uchar>(size));
    if (size > 0)
        std::memcpy(at + 1, name.data(), static_cast<size_t>(size));
    used_ += 1 + size;
    return QLatin1StringView(at + 1, size);
}

}  // namespace kovanta
