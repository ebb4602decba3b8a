// Code page 932 (the Japanese Windows "ANSI" code page) in both directions, through glibc iconv's
// "CP932" table. Level database files are stored in this code page.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kovanta {

// Characters that Japanese Windows programs store under the code of a look-alike: 〜 U+301C as ～,
// − U+2212 as －, ‖ U+2016 as ∥, — U+2014 as ―, ¢ £ ¬ as ￠ ￡ ￢, ¥ as the byte 0x5C and ‾ as
// 0x7E. Returns text with each of them replaced by the character that reading the stored byte(s)
// gives back, so the result is exactly what a save followed by an open shows. Every other
// character is left as it is.
QString MapCp932Equivalents(QStringView text);

// True when readBack is what storing text in code page 932 and reading it again gives: the same
// text with the look-alikes above replaced. Allocates nothing.
bool ReadsBackAs(QStringView text, QStringView readBack);

// A character written as U+XXXX followed by the character itself in 「」, for messages.
QString DescribeCharacter(char32_t codePoint);

// Why text cannot be converted to or from code page 932 on this system at all (the system's
// converter is missing or broken), for the user; empty when it can. Saving, opening and the
// commands ask this first, so that a broken installation is an error with a reason.
QString Cp932ConverterProblem();

struct Cp932Encoded {
    QByteArray bytes;  // the encoded text; only meaningful when ok
    bool ok = true;
    // The converter could not be opened: nothing could be encoded (no character is to blame).
    bool converterFailed = false;
    // First character that has no form in code page 932 (an emoji, a kanji outside the code
    // page, a lone surrogate): its position in the QString (UTF-16 units) and its code point.
    qsizetype badIndex = -1;
    char32_t badCodePoint = 0;
};

struct Cp932Decoded {
    QString text;
    // Byte sequences that are not code page 932 (each replaced by one U+FFFD in text).
    qsizetype invalidSequences = 0;
    // The converter could not be opened: every byte beyond ASCII became U+FFFD (and counts as
    // an invalid sequence).
    bool converterFailed = false;
};

// Converts many texts with one converter; cheaper than the free functions for a whole book.
class Cp932Encoder {
  public:
    Cp932Encoder();
    ~Cp932Encoder();
    Cp932Encoder(const Cp932Encoder&) = delete;
    Cp932Encoder& operator=(const Cp932Encoder&) = delete;

    // False when the system's converter could not be opened (see Cp932ConverterProblem).
    bool Ok() const;

    // Appends the code page 932 form of text (equivalents mapped first) to out. On failure out
    // is left as it was and the result names the offending character (or says the converter
    // failed; plain ASCII needs none).
    Cp932Encoded Append(QStringView text, QByteArray& out);

  private:
    void* cd_;  // iconv_t
};

// Encodes text (equivalents mapped first). Never partially succeeds: either every character is
// encoded or the first one that cannot be is reported.
Cp932Encoded EncodeCp932(QStringView text);

// Decodes any bytes. An invalid or truncated sequence becomes U+FFFD and decoding goes on with
// the next byte, so a bad lead byte never swallows the line end after it.
Cp932Decoded DecodeCp932(QByteArrayView bytes);

}  // namespace kovanta
