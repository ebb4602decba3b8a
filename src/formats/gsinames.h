// The point names of a GSI file, each kept once: the reader's own (not for the import's users).
#pragma once

#include <QLatin1StringView>
#include <memory>
#include <vector>

namespace kovanta {

// The point names of a file, kept in blocks that never move, so that views of them stay valid
// however the file that holds them is moved or copied (the reader keeps a name again only when
// it is not one of the last two). Names are Latin-1, as the file.
class GsiNames {
  public:
    // A name of at most 255 characters (a GSI word holds 16), kept with its length in the byte
    // before it (see GsiNameRef).
    QLatin1StringView Keep(QLatin1StringView name);

  private:
    static constexpr qsizetype kBlockBytes = 64 * 1024;
    std::vector<std::shared_ptr<char[]>> blocks_;
    qsizetype used_ = kBlockBytes;  // in the last block
};

// A name kept by GsiNames in 8 bytes: where its characters start; its length is in the byte
// before them.
class GsiNameRef {
  public:
    GsiNameRef() = default;
    // kept must come from GsiNames::Keep (or be null).
    explicit GsiNameRef(QLatin1StringView kept) : at_(kept.isNull() ? nullptr : kept.data()) {}
    QLatin1StringView View() const {
        return at_ ? QLatin1StringView(at_, static_cast<uchar>(at_[-1])) : QLatin1StringView();
    }

  private:
    const char* at_ = nullptr;
};

// Names kept once are mostly the very same view.
inline bool SameGsiName(QLatin1StringView a, QLatin1StringView b) {
    return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

}  // namespace kovanta
