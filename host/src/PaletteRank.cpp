#include "PaletteRank.h"

#include <algorithm>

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

// Every typed word against the words of one text, in order, each taking the
// first word from where the last one matched that it matches; 0 unless all do.
int matchText(const std::vector<std::string_view>& typed, std::string_view folded,
              const std::vector<std::size_t>& starts, std::vector<Span>* bold) {
    if (bold) bold->clear();
    int score = 0;
    std::size_t next = 0;
    for (std::size_t t = 0; t < typed.size(); ++t) {
        bool found = false;
        for (; next < starts.size(); ++next) {
            const std::size_t start = starts[next];
            std::size_t end = start;
            while (end < folded.size() && wordByte(folded[end])) ++end;
            const WordMatch m = matchWord(typed[t], folded.substr(start, end - start));
            if (m.score == 0) continue;
            score += m.score + (t == 0 && next == 0 ? kFirstWordFirst : 0);
            if (bold) bold->push_back({start, std::min(m.length, end - start)});
            ++next;
            found = true;
            break;
        }
        if (!found) return 0;
    }
    return score;
}

}  // namespace

PaletteRank::PaletteRank(std::vector<Candidate> candidates) : candidates_(std::move(candidates)) {
    auto prepare = [](std::string_view text) {
        Words w{rt::searchFold(text), {}};
        for (const auto word : wordsOf(w.folded))
            w.starts.push_back(static_cast<std::size_t>(word.data() - w.folded.data()));
        return w;
    };
    prepared_.reserve(candidates_.size());
    for (const auto& c : candidates_)
        prepared_.push_back({prepare(c.caption), prepare(c.key), prepare(c.procedure)});
}

std::vector<Ranked> PaletteRank::rank(std::string_view typed) const {
    const std::string folded = rt::searchFold(typed);
    const auto words = wordsOf(folded);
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
        const int caption = matchText(words, p.caption.folded, p.caption.starts, &bold);
        // A key or a name counts a little less than the caption a person reads.
        const int key = std::max(matchText(words, p.key.folded, p.key.starts, nullptr),
                                 matchText(words, p.procedure.folded, p.procedure.starts, nullptr));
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
