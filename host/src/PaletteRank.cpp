#include "PaletteRank.h"

#include <algorithm>
#include <bit>
#include <span>

#include "runtime/SearchFold.h"

namespace palette {
namespace {

// Letters and digits after folding, and every letter the folding leaves
// above ASCII; anything else parts words.
bool wordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u >= 0x80;
}

std::vector<std::string_view> wordsOf(std::string_view folded) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && !wordByte(folded[i])) ++i;
        const std::size_t start = i;
        while (i < folded.size() && wordByte(folded[i])) ++i;
        if (i > start) out.push_back(folded.substr(start, i - start));
    }
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

constexpr int kWholeWord = 12;
constexpr int kWordStart = 10;
constexpr int kOneTypo = 4;
constexpr int kFirstWordFirst = 3;
constexpr std::size_t kTypoFrom = 4;  // letters a typed word needs before a typo is forgiven

// How well `typed` matches the start of `word`, and how many of the word's
// bytes it covers; 0 when it does not.
struct WordMatch {
    int score = 0;
    std::size_t length = 0;
};

WordMatch matchWord(std::string_view typed, std::string_view word) {
    // A typo in the first letter still leaves one of the first two in place:
    // most words end here, before any comparing.
    const bool firstInPlace = word[0] == typed[0];
    if (!firstInPlace && (typed.size() < kTypoFrom ||
                          (word[0] != typed[1] &&
                           (word.size() < 2 || (word[1] != typed[0] && word[1] != typed[1])))))
        return {};
    if (startsWith(word, typed))
        return {typed.size() == word.size() ? kWholeWord : kWordStart, typed.size()};
    if (typed.size() < kTypoFrom) return {};
    std::size_t i = 0;
    while (i < typed.size() && i < word.size() && typed[i] == word[i]) ++i;
    const std::string_view q = typed.substr(i);  // from the first difference on
    const std::string_view w = word.substr(i);
    // One letter changed, one too many typed, one left out, two swapped.
    if (!w.empty() && startsWith(w.substr(1), q.substr(1))) return {kOneTypo, typed.size()};
    if (startsWith(w, q.substr(1))) return {kOneTypo, typed.size() - 1};
    if (w.size() > 1 && startsWith(w.substr(1), q)) return {kOneTypo, typed.size() + 1};
    if (q.size() > 1 && w.size() > 1 && q[0] == w[1] && q[1] == w[0] &&
        startsWith(w.substr(2), q.substr(2)))
        return {kOneTypo, typed.size()};
    return {};
}

// One bit for each ASCII letter and digit, one for every byte above ASCII.
std::uint64_t lettersOf(std::string_view folded) {
    std::uint64_t bits = 0;
    for (const char c : folded) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z')
            bits |= std::uint64_t{1} << (u - 'A');
        else if (u >= '0' && u <= '9')
            bits |= std::uint64_t{1} << (26 + u - '0');
        else if (u >= 0x80)
            bits |= std::uint64_t{1} << 36;
    }
    return bits;
}

// A typed word with at most one typo keeps all its letters but one in what
// it matches: a text lacking more cannot match, and most rows end here.
bool mayMatch(const std::vector<std::string_view>& typed,
              const std::vector<std::uint64_t>& typedLetters, std::uint64_t letters) {
    for (std::size_t t = 0; t < typed.size(); ++t) {
        const int missing = std::popcount(typedLetters[t] & ~letters);
        if (missing > (typed[t].size() >= kTypoFrom ? 1 : 0)) return false;
    }
    return true;
}

// Every typed word against the words of one text, in order, each taking the
// first word from where the last one matched that it matches; 0 unless all do.
// `words` are (start, length) pairs into `folded`, the text's own from `base`.
template <class WordAt>
int matchText(const std::vector<std::string_view>& typed,
              const std::vector<std::uint64_t>& typedLetters, std::string_view folded,
              std::size_t base, std::span<const WordAt> words, std::uint64_t letters,
              std::vector<Span>* bold) {
    if (!mayMatch(typed, typedLetters, letters)) return 0;
    if (bold) bold->clear();
    int score = 0;
    std::size_t next = 0;
    for (std::size_t t = 0; t < typed.size(); ++t) {
        bool found = false;
        for (; next < words.size(); ++next) {
            const WordAt word = words[next];
            const WordMatch m = matchWord(typed[t], folded.substr(word.start, word.length));
            if (m.score == 0) continue;
            score += m.score + (t == 0 && next == 0 ? kFirstWordFirst : 0);
            if (bold)
                bold->push_back({word.start - base, std::min<std::size_t>(m.length, word.length)});
            ++next;
            found = true;
            break;
        }
        if (!found) return 0;
    }
    return score;
}

}  // namespace

PaletteRank::Words PaletteRank::prepare(std::string_view text) {
    const std::string folded = rt::searchFold(text);
    Words w{static_cast<std::uint32_t>(folded_.size()), static_cast<std::uint32_t>(words_.size()),
            0, lettersOf(folded)};
    for (const auto word : wordsOf(folded)) {
        words_.push_back({static_cast<std::uint32_t>(w.text + (word.data() - folded.data())),
                          static_cast<std::uint32_t>(word.size())});
        ++w.wordCount;
    }
    folded_ += folded;
    return w;
}

PaletteRank::PaletteRank(std::vector<Candidate> candidates) : candidates_(std::move(candidates)) {
    prepared_.reserve(candidates_.size());
    for (const auto& c : candidates_) {
        Prepared p{prepare(c.caption), prepare(c.key), prepare(c.procedure)};
        p.procedureAsKey = wordsOf(rt::searchFold(c.key)) == wordsOf(rt::searchFold(c.procedure));
        prepared_.push_back(p);
    }
}

std::vector<Ranked> PaletteRank::rank(std::string_view typed) const {
    const std::string folded = rt::searchFold(typed);
    const auto words = wordsOf(folded);
    std::vector<std::uint64_t> letters;
    for (const auto word : words) letters.push_back(lettersOf(word));
    std::vector<Ranked> out;
    if (words.empty()) {
        for (std::size_t n = 0; n < candidates_.size(); ++n)
            if (candidates_[n].favourite) out.push_back({n, 0, {}});
        std::vector<Ranked> recent;
        for (std::size_t n = 0; n < candidates_.size(); ++n)
            if (!candidates_[n].favourite && candidates_[n].recent > 0)
                recent.push_back({n, -candidates_[n].recent, {}});
        std::stable_sort(recent.begin(), recent.end(),
                         [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
        for (auto& r : recent) out.push_back({r.row, 0, {}});
        return out;
    }
    std::vector<Span> bold;
    for (std::size_t n = 0; n < prepared_.size(); ++n) {
        const Prepared& p = prepared_[n];
        auto match = [&](const Words& w, std::vector<Span>* marks) {
            return matchText(words, letters, folded_, w.text,
                             std::span<const WordAt>(words_).subspan(w.firstWord, w.wordCount),
                             w.letters, marks);
        };
        const int caption = match(p.caption, &bold);
        // A key or a name counts a little less than the caption a person reads.
        const int key =
            std::max(match(p.key, nullptr), p.procedureAsKey ? 0 : match(p.procedure, nullptr));
        const int score = std::max(caption, key - 1);
        if (score <= 0) continue;
        out.push_back({n, score, caption > 0 ? bold : std::vector<Span>{}});
    }
    auto standing = [this](std::size_t row) {
        const Candidate& c = candidates_[row];
        return c.favourite ? 2 : c.recent > 0 ? 1 : 0;
    };
    std::stable_sort(out.begin(), out.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.score != b.score) return a.score > b.score;
        return standing(a.row) > standing(b.row);
    });
    return out;
}

}  // namespace palette
