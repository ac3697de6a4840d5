/*
 * Scores how well a pattern matches a text, from 0 to 100, under options that Init resets to 0.
 */
#include "classlib/FuzzyClass.h"

#include <algorithm>
#include <string>

#include "runtime/Text.h"

void FuzzyClass::Init() {
    initialised_ = true;
    options_.fill(0);
}

void FuzzyClass::SetOption(unsigned char option, unsigned char value) {
    if (option < options_.size()) options_[option] = value;
}

void FuzzyClass::Kill() {
    initialised_ = false;
}

unsigned char FuzzyClass::Option(unsigned char option) const {
    return option < options_.size() ? options_[option] : 0;
}

int FuzzyClass::Match(std::string_view text, std::string_view pattern) const {
    std::string a(rt::rtrim(text)), b(rt::rtrim(pattern));
    if (Option(1)) {
        a = rt::upper(a);
        b = rt::upper(b);
    }
    if (b.empty()) return a.empty() ? 100 : 0;
    if (a == b) return 100;
    const auto at = a.find(b);
    if (at == std::string::npos) return 0;
    // Option 2 asks for a whole word: a space or an end of the text must stand on both sides of
    // the match.
    if (Option(2)) {
        const bool startsWord = at == 0 || a[at - 1] == ' ';
        const bool endsWord = at + b.size() == a.size() || a[at + b.size()] == ' ';
        if (!startsWord || !endsWord) return 0;
    }
    // The score is the pattern's share of the text, rounded down: 5 characters found in 21 give
    // 23.
    return static_cast<int>(100 * b.size() / std::max<std::size_t>(a.size(), 1));
}
