/*
 * Turns a UTF-8 name into the Windows-1252 bytes the suite takes, or into a message saying why it
 * cannot. suiteName() converts, then checks for loss and for length; shown() quotes the name for
 * either message.
 */
#include "SuiteName.h"

#include <cstdio>

#include "runtime/Text.h"

namespace {

constexpr std::size_t kShownCharacters = 40;

// The length of the UTF-8 sequence that starts at `at`, or 0 when it is broken.
std::size_t sequenceAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte's high bits give the length: 0xC3 & 0xE0 is 0xC0, so "ñ" (C3 B1) takes 2
    // bytes.
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    return length;
}

// The name as a terminal may show it: broken bytes and control characters
// as \xHH, and no more than its first characters.
std::string shown(std::string_view utf8) {
    std::string out = "\"";
    std::size_t characters = 0;
    for (std::size_t at = 0; at < utf8.size(); ++characters) {
        // Tested before appending, so a name of exactly 40 characters is shown whole and the dots
        // appear only from the 41st; a broken byte counts as one character.
        if (characters == kShownCharacters) return out + "...\"";
        const std::size_t length = sequenceAt(utf8, at);
        const auto byte = static_cast<unsigned char>(utf8[at]);
        // Quotes and backslashes are escaped too, so that the closing quote and a real \xHH stay
        // unmistakable.
        if (length == 0 || byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
            ++at;
            continue;
        }
        out += utf8.substr(at, length);
        at += length;
    }
    return out + "\"";
}

}  // namespace

SuiteName suiteName(std::string_view label, std::string_view source, std::string_view utf8,
                    std::size_t width) {
    const std::string named =
        "the " + std::string(label) + " " + shown(utf8) + " from " + std::string(source);
    std::string cp1252 = rt::fromUtf8(utf8);
    // A lossy conversion shows as a different text on the way back.
    if (rt::toUtf8(cp1252) != utf8)
        return {std::nullopt, named +
                                  " has characters that Windows-1252 cannot hold; the suite "
                                  "refuses a name rather than change it"};
    // Measured after conversion, at one byte per character: "ñ" counts 1 here, not 2.
    if (cp1252.size() > width)
        return {std::nullopt, named + " is " + std::to_string(cp1252.size()) +
                                  " characters long; the suite holds " + std::to_string(width) +
                                  " at most, and refuses a name rather than cut it"};
    return {std::move(cp1252), {}};
}
