#pragma once

// Texts of the suite: single-byte Windows-1252, fixed width and blank-padded,
// or NUL-terminated. Conversion to UTF-8 happens only at the edges (Qt, files,
// terminals, databases); everything inside works on the raw bytes.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace rt {

// Drops trailing blanks only; leading blanks are part of the text everywhere.
std::string_view rtrim(std::string_view text);

// Upper case of one Windows-1252 byte: a-z, the accented small letters
// (à..þ except ÷) and the three letters with capitals elsewhere in the page
// (š→Š, œ→Œ, ž→Ž, ÿ→Ÿ).
char upper1252(char c);
std::string upper(std::string_view text);

// True when both texts are equal once trailing blanks are ignored.
bool equalTrimmed(std::string_view a, std::string_view b);

// Windows-1252 <-> UTF-8. The five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 code points of the same value,
// so the conversion is lossless both ways. fromUtf8 replaces a character that
// has no Windows-1252 form (or a broken sequence) by `replacement`.
std::string toUtf8(std::string_view cp1252);
std::string fromUtf8(std::string_view utf8, char replacement = '?');

// A fixed-width text field: exactly N bytes, blank-padded on the right, no
// terminator. Trivially copyable and of alignment 1, so it can sit inside a
// packed record.
template <std::size_t N>
struct FixedText {
    static constexpr std::size_t width = N;
    char bytes[N];

    FixedText() { std::memset(bytes, ' ', N); }
    FixedText(std::string_view text) { set(text); }  // NOLINT: implicit on purpose

    // A longer text is cut to the field; a shorter one is blank-padded.
    void set(std::string_view text) {
        const std::size_t n = std::min(text.size(), N);
        std::memcpy(bytes, text.data(), n);
        std::memset(bytes + n, ' ', N - n);
    }
    void clear() { std::memset(bytes, ' ', N); }

    std::string_view view() const { return {bytes, N}; }
    std::string_view trimmed() const { return rtrim(view()); }
    bool blank() const { return trimmed().empty(); }

    // Character at a 1-based position, as the suite counts; blank past the end.
    char at(std::size_t position) const {
        return position >= 1 && position <= N ? bytes[position - 1] : ' ';
    }

    friend bool operator==(const FixedText& a, const FixedText& b) {
        return equalTrimmed(a.view(), b.view());
    }
    friend bool operator==(const FixedText& a, std::string_view b) {
        return equalTrimmed(a.view(), b);
    }
};

// A NUL-terminated text: whatever is set is cut at its first NUL, and reading
// never goes past the end.
class NulText {
  public:
    NulText() = default;
    explicit NulText(std::string_view text) { set(text); }
    void set(std::string_view text) { value_.assign(text.substr(0, text.find('\0'))); }
    std::string_view view() const { return value_; }
    const char* c_str() const { return value_.c_str(); }

  private:
    std::string value_;
};

}  // namespace rt
