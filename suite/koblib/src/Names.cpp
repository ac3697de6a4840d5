/*
 * Reduces names to the form in which they are stored and compared, by cutting to a field width,
 * trimming blanks, stopping at a NUL or raising to upper case.
 */
#include "Names.h"

#include "runtime/Text.h"

namespace koblib {
namespace {

std::string field(std::string_view text, std::size_t width) {
    return std::string(rt::rtrim(text.substr(0, width)));
}

}  // namespace

std::string applicationCode(std::string_view text) {
    return field(text, kApplicationWidth);
}

std::string groupCode(std::string_view text) {
    return field(text, kGroupWidth);
}

std::string userName(std::string_view text) {
    // Without a NUL, find gives npos and the whole text is kept.
    return std::string(text.substr(0, text.find('\0')));
}

std::string plainName(std::string_view text) {
    return std::string(rt::rtrim(text));
}

std::string nameKey(std::string_view text) {
    return rt::upper(rt::rtrim(text));
}

}  // namespace koblib
