// Fixed-width Windows-1252 texts on any bytes: setting, trimming, upper case,
// comparison, and the lossless trip through UTF-8.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "runtime/Text.h"

namespace {

using fuzz::require;

// The capital the header promises for each byte, written out on its own.
unsigned char expectedUpper(unsigned char b) {
    if (b >= 'a' && b <= 'z') return b - 0x20;
    // 0xE9 becomes 0xC9. 0xF7 is the division sign, a lone non-letter among the small letters, and
    // 0xDF lies below the range, so both stay as they are.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return b - 0x20;
    // These small letters lie outside the block above: three have their capital 0x10 lower, as
    // 0x9A has 0x8A, and the capital of 0xFF is down at 0x9F.
    switch (b) {
        case 0x9A:
        case 0x9C:
        case 0x9E:
            return b - 0x10;
        case 0xFF:
            return 0x9F;
        default:
            return b;
    }
}

// The three checks together allow one answer only: a prefix, not ending in a blank, with nothing
// but blanks cut off. A text all of blanks must give an empty one; a trailing tab stays.
void checkTrim(std::string_view text) {
    const std::string_view t = rt::rtrim(text);
    require(text.substr(0, t.size()) == t, "rtrim keeps the start");
    require(t.empty() || t.back() != ' ', "rtrim leaves no trailing blank");
    require(text.find_first_not_of(' ', t.size()) == std::string_view::npos,
            "rtrim drops blanks only");
}

void checkUpper(std::string_view text) {
    const std::string u = rt::upper(text);
    // Checked before the loop, which indexes `u` by positions of `text`.
    require(u.size() == text.size(), "upper keeps the length");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        require(static_cast<unsigned char>(u[i]) == expectedUpper(b), "upper of one byte");
        require(rt::upper1252(text[i]) == u[i], "upper1252 agrees with upper");
    }
    require(rt::upper(u) == u, "upper is idempotent");
}

// N is the field's width in bytes. `text` may be shorter, which tests the padding, or longer,
// which tests the cut.
template <std::size_t N>
void checkFixed(std::string_view text, std::string_view other) {
    const rt::FixedText<N> f(text);
    const std::size_t n = std::min(text.size(), N);
    require(std::memcmp(f.bytes, text.data(), n) == 0, "set copies the start");
    // For "ab" in a field of 4, the last two bytes must be blanks; a text that fills the field
    // leaves this range empty.
    require(std::all_of(f.bytes + n, f.bytes + N, [](char c) { return c == ' '; }),
            "set pads with blanks");
    // The cut comes before the trim: "ab  c" in a field of 4 is cut to "ab  " and trims to "ab".
    require(f.trimmed() == rt::rtrim(text.substr(0, n)), "trimmed is the cut text, trimmed");
    require(f.blank() == f.trimmed().empty(), "blank");
    require(f.at(0) == ' ' && f.at(N + 1) == ' ', "at() outside the field is a blank");
    for (std::size_t p = 1; p <= N; ++p) require(f.at(p) == f.bytes[p - 1], "at() is 1-based");

    const rt::FixedText<N> g(other);
    require((f == g) == (f.trimmed() == g.trimmed()), "fields compare without trailing blanks");
    // Here `other` is not cut to the field first, so a field of 4 holding "abcd" must differ from
    // the text "abcde".
    require((f == other) == (f.trimmed() == rt::rtrim(other)),
            "a field and a text compare without trailing blanks");

    rt::FixedText<N> cleared(text);
    cleared.clear();
    require(cleared.blank() && cleared == rt::FixedText<N>(), "clear");
}

// Bytes are taken first as Windows-1252, where each of the 256 values must come back, and then as
// UTF-8, where malformed input may lose something but the result must be stable.
void checkUtf8(std::string_view bytes) {
    const std::string utf8 = rt::toUtf8(bytes);
    require(fuzz::validUtf8(utf8), "toUtf8 writes valid UTF-8");
    require(rt::fromUtf8(utf8) == bytes, "any bytes survive the trip through UTF-8");

    // Read as UTF-8, the same bytes give at most one byte per byte, and a
    // second trip changes nothing.
    const std::string back = rt::fromUtf8(bytes, '?');
    require(back.size() <= bytes.size(), "fromUtf8 never grows");
    require(rt::fromUtf8(rt::toUtf8(back)) == back, "what fromUtf8 gives is stable");
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
        require(back == bytes, "ASCII reads as itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkUtf8(bytes);
    checkTrim(bytes);
    checkUpper(bytes);

    // Starts again from the first byte, so the input checked whole above is now also cut into two
    // texts.
    FuzzedDataProvider in(data, size);
    const std::string text = in.ConsumeRandomLengthString(300);
    const std::string other = in.ConsumeRandomLengthString(300);
    require(rt::equalTrimmed(text, other) == (rt::rtrim(text) == rt::rtrim(other)),
            "equalTrimmed ignores trailing blanks only");
    require(rt::equalTrimmed(text, other) == rt::equalTrimmed(other, text),
            "equalTrimmed is symmetric");
    // Texts reach 300 bytes, so even the widest field can be overfilled.
    checkFixed<1>(text, other);
    checkFixed<4>(text, other);
    checkFixed<25>(text, other);
    checkFixed<100>(text, other);
    checkFixed<255>(text, other);

    // "ab", a NUL and "c" must give "ab"; without a NUL, find returns npos and substr keeps the
    // whole text.
    const rt::NulText nul(text);
    require(nul.view() == std::string_view(text).substr(0, text.find('\0')),
            "a NUL-terminated text stops at its first NUL");
    require(std::strlen(nul.c_str()) == nul.view().size(), "c_str ends where the text does");
    return 0;
}
