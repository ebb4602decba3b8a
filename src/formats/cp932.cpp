#include "formats/cp932.h"

#include <iconv.h>

#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kovanta {

namespace {

constexpr const char* kCodePage = "CP932";
constexpr const char* kUtf16 =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
constexpr char16_t kReplacement = 0xFFFD;

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Without the glibc gconv modules nothing can be saved or opened: every use reports it, nothing
// stops the program.
iconv_t OpenConverter(const char* to, const char* from) {
    return iconv_open(to, from);
}

char16_t Equivalent(char16_t c) {
    switch (c) {
        case 0x301C:
            return 0xFF5E;
        case 0x2212:
            return 0xFF0D;
        case 0x2016:
            return 0x2225;
        case 0x2014:
            return 0x2015;
        case 0x00A2:
            return 0xFFE0;
        case 0x00A3:
            return 0xFFE1;
        case 0x00AC:
            return 0xFFE2;
        case 0x00A5:
            return u'\\';
        case 0x203E:
            return u'~';
        default:
            return c;
    }
}

bool IsAscii(QStringView text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

}  // namespace

QString MapCp932Equivalents(QStringView text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t e = Equivalent(c);
        if (e != c && out.isNull())
            out = text.toString();
        if (!out.isNull())
            out[i] = QChar(e);
    }
    return out.isNull() ? text.toString() : out;
}

bool ReadsBackAs(QStringView text, QStringView readBack) {
    if (text.size() != readBack.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (Equivalent(text[i].unicode()) != readBack[i].unicode())
            return false;
    }
    return true;
}

QString Cp932ConverterProblem() {
    for (const auto& [to, from] : {std::pair{kCodePage, kUtf16}, std::pair{kUtf16, kCodePage}}) {
        errno = 0;
        const iconv_t cd = OpenConverter(to, from);
        if (cd == kNoConverter) {
            const int error = errno;
            return QStringLiteral(
                       "文字コードの変換 (Shift_JIS, CP932) がこのシステムで使えないため、"
                       "野帳のファイルを読み書きできません。システムの文字コード変換モジュール "
                       "(glibc の gconv) を確かめてください。(%1 → %2: %3)")
                .arg(QString::fromLatin1(from), QString::fromLatin1(to),
                     QString::fromLocal8Bit(std::strerror(error != 0 ? error : EINVAL)));
        }
        iconv_close(cd);
    }
    return {};
}

QString DescribeCharacter(char32_t codePoint) {
    const QString hex = QString::number(static_cast<uint>(codePoint), 16).toUpper();
    const QString code = QStringLiteral("U+") + hex.rightJustified(4, u'0');
    // A lone surrogate or a control character cannot be shown; the code alone must do.
    if (QChar::isSurrogate(codePoint) || codePoint < 0x20 || codePoint == 0x7F)
        return code;
    return code + QStringLiteral("「") + QString::fromUcs4(&codePoint, 1) + QStringLiteral("」");
}

Cp932Encoder::Cp932Encoder() : cd_(OpenConverter(kCodePage, kUtf16)) {}

Cp932Encoder::~Cp932Encoder() {
    if (Ok())
        iconv_close(static_cast<iconv_t>(cd_));
}

bool Cp932Encoder::Ok() const {
    return static_cast<iconv_t>(cd_) != kNoConverter;
}

Cp932Encoded Cp932Encoder::Append(QStringView text, QByteArray& out) {
    Cp932Encoded result;
    if (IsAscii(text)) {
        const qsizetype start = out.size();
        out.resize(start + text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            out[start + i] = static_cast<char>(text[i].unicode());
        return result;
    }

    if (!Ok()) {
        result.ok = false;
        result.converterFailed = true;
        return result;
    }
    const QString mapped = MapCp932Equivalents(text);
    auto cd = static_cast<iconv_t>(cd_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    const qsizetype start = out.size();
    // No character takes more than two bytes in this code page.
    out.resize(start + mapped.size() * 2);
    auto* in = const_cast<char*>(reinterpret_cast<const char*>(mapped.utf16()));
    size_t inLeft = static_cast<size_t>(mapped.size()) * sizeof(char16_t);
    char* outPtr = out.data() + start;
    size_t outLeft = static_cast<size_t>(mapped.size()) * 2;

    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    if (r != static_cast<size_t>(-1) && inLeft == 0) {
        out.resize(outPtr - out.constData());
        return result;
    }

    out.resize(start);
    const qsizetype at =
        static_cast<qsizetype>(in - reinterpret_cast<const char*>(mapped.utf16())) /
        static_cast<qsizetype>(sizeof(char16_t));
    result.ok = false;
    result.badIndex = at;
    char32_t cp = at < mapped.size() ? mapped[at].unicode() : 0;
    if (QChar::isHighSurrogate(cp) && at + 1 < mapped.size() && mapped[at + 1].isLowSurrogate()) {
        cp = QChar::surrogateToUcs4(mapped[at], mapped[at + 1]);
    }
    result.badCodePoint = cp;
    return result;
}

Cp932Encoded EncodeCp932(QStringView text) {
    Cp932Encoder encoder;
    Cp932Encoded result;
    const Cp932Encoded r = encoder.Append(text, result.bytes);
    result.ok = r.ok;
    result.converterFailed = r.converterFailed;
    result.badIndex = r.badIndex;
    result.badCodePoint = r.badCodePoint;
    return result;
}

Cp932Decoded DecodeCp932(QByteArrayView bytes) {
    Cp932Decoded result;
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    // Every byte gives at most one UTF-16 unit: single bytes, double bytes (all in the BMP) and
    // each skipped invalid byte alike.
    QString text(size, Qt::Uninitialized);
    auto* dst = reinterpret_cast<char16_t*>(text.data());
    qsizetype used = 0;
    iconv_t cd = nullptr;
    bool opened = false;

    qsizetype i = 0;
    while (i < size) {
        // Most of a field book is ASCII; iconv is slow at it.
        while (i < size && src[i] < 0x80) dst[used++] = src[i++];
        if (i >= size)
            break;
        // A byte below 0x40 is never the second byte of a pair, so the run up to the next one
        // converts on its own.
        qsizetype runEnd = i + 1;
        while (runEnd < size && src[runEnd] >= 0x40) ++runEnd;

        if (!opened) {
            opened = true;
            cd = OpenConverter(kUtf16, kCodePage);
            result.converterFailed = cd == kNoConverter;
        }
        if (result.converterFailed) {
            // Nothing can be read beyond ASCII; each such byte is marked, none is guessed at.
            for (; i < runEnd; ++i) {
                dst[used++] = kReplacement;
                ++result.invalidSequences;
            }
            continue;
        }
        auto* in = const_cast<char*>(reinterpret_cast<const char*>(src + i));
        size_t inLeft = static_cast<size_t>(runEnd - i);
        auto* out = reinterpret_cast<char*>(dst + used);
        size_t outLeft = inLeft * sizeof(char16_t);
        while (inLeft > 0) {
            if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
                break;
            // EILSEQ or EINVAL (a lead byte cut off): one replacement for the first byte, then
            // go on from the byte after it. The bound above leaves room for it.
            const char16_t replacement = kReplacement;
            std::memcpy(out, &replacement, sizeof replacement);
            out += sizeof replacement;
            outLeft -= sizeof replacement;
            ++in;
            --inLeft;
            ++result.invalidSequences;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        used = reinterpret_cast<char16_t*>(out) - dst;
        i = runEnd;
    }
    if (opened && !result.converterFailed)
        iconv_close(cd);

    text.resize(used);
    result.text = std::move(text);
    return result;
}

}  // namespace kovanta
