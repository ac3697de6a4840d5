#include "PaletteRank.h"

#include <algorithm>
#include <array>
#include <bit>

#include "runtime/SearchFold.h"

namespace palette {
namespace {

// Letters and digits after folding, and every letter the folding leaves
// above ASCII; anything else parts words.
bool wordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u >= 0x80;
}

template <class Each>
void forEachWord(std::string_view folded, Each each) {
    std::size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && !wordByte(folded[i])) ++i;
        const std::size_t start = i;
        while (i < folded.size() && wordByte(folded[i])) ++i;
        if (i > start) each(start, i - start);
    }
}

// Whether `text` from `at` goes on as `prefix` does from `from`; a loop, as
// the words are short and a call to compare them costs more than they do.
bool continuesAs(std::string_view text, std::size_t at, std::string_view prefix, std::size_t from) {
    if (at > text.size() || text.size() - at < prefix.size() - from) return false;
    for (std::size_t k = 0; from + k < prefix.size(); ++k)
        if (text[at + k] != prefix[from + k]) return false;
    return true;
}

constexpr int kWholeWord = 12;
constexpr int kWordStart = 10;
constexpr int kOneTypo = 4;
constexpr int kFirstWordFirst = 3;
constexpr std::size_t kTypoFrom = 4;     // letters a typed word needs before a typo is forgiven
constexpr std::size_t kLongWord = 0xFF;  // the longest length a word's head holds

// How well `typed` matches the start of `word`, and how many of the word's
// bytes it covers; 0 when it does not.
struct WordMatch {
    int score = 0;
    std::size_t length = 0;
};

// For a word whose head passed TypedWord::mayStart.
WordMatch matchWord(std::string_view typed, std::string_view word) {
    std::size_t i = 0;  // the first difference
    const std::size_t common = std::min(typed.size(), word.size());
    while (i < common && typed[i] == word[i]) ++i;
    if (i == typed.size())
        return {typed.size() == word.size() ? kWholeWord : kWordStart, typed.size()};
    if (typed.size() < kTypoFrom) return {};
    // One letter changed, one too many typed, one left out, two swapped.
    if (i < word.size() && continuesAs(word, i + 1, typed, i + 1)) return {kOneTypo, typed.size()};
    if (continuesAs(word, i, typed, i + 1)) return {kOneTypo, typed.size() - 1};
    if (continuesAs(word, i + 1, typed, i)) return {kOneTypo, typed.size() + 1};
    if (i + 1 < typed.size() && i + 1 < word.size() && typed[i] == word[i + 1] &&
        typed[i + 1] == word[i] && continuesAs(word, i + 2, typed, i + 2))
        return {kOneTypo, typed.size()};
    return {};
}

// Where each byte of a word lies among the 32 bits of a set of letters: one
// for each ASCII letter, one for each pair of digits, one for every byte
// above ASCII; letters that share a bit only let more rows through.
unsigned letterIndex(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return u - 'A';
    if (u >= '0' && u <= '9') return 26 + (u - '0') / 2;
    return 31;
}

std::uint32_t letterBit(char c) {
    return std::uint32_t{1} << letterIndex(c);
}

// Two letters in a row, hashed to one of 64 bits.
std::uint64_t pairBit(char a, char b) {
    const std::uint32_t pair = letterIndex(a) << 5 | letterIndex(b);
    return std::uint64_t{1} << ((pair * 0x9E3779B1u) >> 26);
}

std::uint32_t lettersOf(std::string_view folded) {
    std::uint32_t bits = 0;
    for (const char c : folded)
        if (wordByte(c)) bits |= letterBit(c);
    return bits;
}

// Two bytes side by side, as a word's head holds them.
std::uint32_t pairOf(char a, char b) {
    return static_cast<unsigned char>(a) | static_cast<std::uint32_t>(static_cast<unsigned char>(b))
                                               << 8;
}

}  // namespace

// A typed word and what a text or one of its words needs for it to match
// there. Matching the start of a word, or with one typo forgiven from the
// second letter on, keeps the first letter; a typo in the first letter keeps
// two of the first three in a row: the second and third (one changed), the
// second and third typed as the word's first two (one too many), the first
// two as the word's second and third (one left out), or the first two
// swapped. The word is as long as the typed one but for the letter a typo
// adds, and the text holds every letter typed but the one a typo changes or
// adds.
struct PaletteRank::TypedWord {
    std::string_view text;
    std::uint32_t letters = 0;
    std::uint32_t first = 0;  // letterBit of the first letter
    std::uint64_t pairs = 0;  // pairBit of the pairs a typo in the first two letters keeps
    bool typo = false;
    std::uint32_t shortest = 0;  // the fewest bytes a word it matches has, at most kLongWord
    std::uint32_t secondThird = 0, firstSecond = 0, swapped = 0;  // pairOf

    explicit TypedWord(std::string_view word)
        : text(word),
          letters(lettersOf(word)),
          first(letterBit(word[0])),
          typo(word.size() >= kTypoFrom),
          shortest(static_cast<std::uint32_t>(
              std::min<std::size_t>(typo ? word.size() - 1 : word.size(), kLongWord))) {
        if (!typo) return;
        pairs = pairBit(word[1], word[2]) | pairBit(word[0], word[1]) | pairBit(word[1], word[0]);
        secondThird = pairOf(word[1], word[2]);
        firstSecond = pairOf(word[0], word[1]);
        swapped = pairOf(word[1], word[0]);
    }

    // Without branches, as a row's texts pass or fail at random.
    bool mayMatch(const Sieve& s) const {
        const std::uint32_t missing = letters & ~s.letters;
        const bool starts = ((s.initials & first) != 0) | ((s.pairs & pairs) != 0);
        return starts & (typo ? (missing & (missing - 1)) == 0 : missing == 0);
    }

    // The same on one word's head: most words end here, before any comparing.
    bool mayStart(std::uint32_t head) const {
        if ((head >> 24) < shortest) return false;
        if (static_cast<char>(head & 0xFF) == text[0]) return true;
        const std::uint32_t leading = head & 0xFFFF;
        const std::uint32_t following = (head >> 8) & 0xFFFF;
        return typo && (following == secondThird || leading == secondThird ||
                        following == firstSecond || leading == swapped);
    }
};

// A matching row as the ordering needs it, and where its caption's marks lie
// among the keystroke's.
struct PaletteRank::Hit {
    std::uint32_t row = 0;
    int score = 0;
    int standing = 0;
    std::uint32_t boldFrom = 0, boldTo = 0;
};

void PaletteRank::prepare(std::string_view text, Sieve& sieve) {
    const std::string folded = rt::searchFold(text);
    const auto base = static_cast<std::uint32_t>(folded_.size());
    sieve.letters = lettersOf(folded);
    forEachWord(folded, [&](std::size_t start, std::size_t length) {
        // A word ends on a byte that is not a word's, as 0 is not.
        const auto at = [&](std::size_t n) { return n < length ? folded[start + n] : '\0'; };
        const auto head = static_cast<std::uint32_t>(std::min<std::size_t>(length, kLongWord))
                              << 24 |
                          pairOf(at(1), at(2)) << 8 | static_cast<unsigned char>(at(0));
        words_.push_back(
            {head, static_cast<std::uint32_t>(base + start), static_cast<std::uint32_t>(length)});
        sieve.initials |= letterBit(at(0));
        if (length > 1) sieve.pairs |= pairBit(at(0), at(1));
        if (length > 2) sieve.pairs |= pairBit(at(1), at(2));
    });
    folded_ += folded;
}

PaletteRank::PaletteRank(std::vector<Candidate> candidates) : candidates_(std::move(candidates)) {
    rows_.reserve(candidates_.size());
    standing_.reserve(candidates_.size());
    captionAt_.reserve(candidates_.size());
    const auto word = [this](std::size_t n) {
        return std::string_view(folded_).substr(words_[n].start, words_[n].length);
    };
    for (const auto& c : candidates_) {
        Row r;
        captionAt_.push_back(static_cast<std::uint32_t>(folded_.size()));
        const std::string* texts[kTexts] = {&c.caption, &c.key, &c.procedure};
        for (std::size_t t = 0; t < kTexts; ++t) {
            r.firstWord[t] = static_cast<std::uint32_t>(words_.size());
            prepare(*texts[t], r.sieves[t]);
        }
        r.firstWord[kTexts] = static_cast<std::uint32_t>(words_.size());
        const std::size_t key = r.firstWord[kKey], procedure = r.firstWord[kProcedure];
        bool procedureAsKey = words_.size() - procedure == procedure - key;
        for (std::size_t n = 0; procedureAsKey && key + n < procedure; ++n)
            procedureAsKey = word(key + n) == word(procedure + n);
        // The same words as the key's are asked once: a sieve that holds
        // nothing lets no typed word through.
        if (procedureAsKey) r.sieves[kProcedure] = {};
        rows_.push_back(r);
        standing_.push_back(c.favourite ? 2 : c.recent > 0 ? 1 : 0);
    }
}

// Every typed word against the words of one text, in order, each taking the
// first word from where the last one matched that it matches; 0 unless all do.
int PaletteRank::matchText(const std::vector<TypedWord>& typed, std::size_t row, Text text,
                           std::vector<Span>* bold) const {
    const std::size_t end = rows_[row].firstWord[text + 1];
    const std::string_view folded = folded_;
    int score = 0;
    std::size_t next = rows_[row].firstWord[text];
    const std::size_t first = next;
    for (std::size_t t = 0; t < typed.size(); ++t) {
        bool found = false;
        for (; next < end; ++next) {
            const Word& word = words_[next];
            if (!typed[t].mayStart(word.head)) continue;
            const WordMatch m = matchWord(typed[t].text, folded.substr(word.start, word.length));
            if (m.score == 0) continue;
            score += m.score + (t == 0 && next == first ? kFirstWordFirst : 0);
            if (bold)
                bold->push_back(
                    {word.start - captionAt_[row], std::min<std::size_t>(m.length, word.length)});
            ++next;
            found = true;
            break;
        }
        if (!found) return 0;
    }
    return score;
}

inline unsigned PaletteRank::textsToAsk(const std::vector<TypedWord>& typed, const Row& row) {
    bool caption = true, key = true, procedure = true;
    for (const auto& t : typed) {
        caption &= t.mayMatch(row.sieves[kCaption]);
        key &= t.mayMatch(row.sieves[kKey]);
        procedure &= t.mayMatch(row.sieves[kProcedure]);
    }
    return unsigned{caption} << kCaption | unsigned{key} << kKey |
           unsigned{procedure} << kProcedure;
}

int PaletteRank::score(const std::vector<TypedWord>& typed, std::size_t row, unsigned texts,
                       std::vector<Span>& bold) const {
    const auto ask = [&](Text text, std::vector<Span>* marks) {
        return (texts >> text & 1) != 0 ? matchText(typed, row, text, marks) : 0;
    };
    const std::size_t marked = bold.size();
    const int caption = ask(kCaption, &bold);
    if (caption == 0) bold.resize(marked);
    // A key or a name counts a little less than the caption a person reads.
    return std::max(caption, std::max(ask(kKey, nullptr), ask(kProcedure, nullptr)) - 1);
}

Ranking PaletteRank::rankUntyped(std::size_t shown) const {
    std::vector<std::size_t> rows;
    for (std::size_t n = 0; n < candidates_.size(); ++n)
        if (candidates_[n].favourite) rows.push_back(n);
    const auto favourites = static_cast<std::ptrdiff_t>(rows.size());
    for (std::size_t n = 0; n < candidates_.size(); ++n)
        if (!candidates_[n].favourite && candidates_[n].recent > 0) rows.push_back(n);
    std::stable_sort(rows.begin() + favourites, rows.end(), [this](std::size_t a, std::size_t b) {
        return candidates_[a].recent < candidates_[b].recent;
    });
    Ranking out{{}, rows.size()};
    for (std::size_t i = 0; i < std::min(shown, rows.size()); ++i)
        out.best.push_back({rows[i], 0, {}});
    return out;
}

Ranking PaletteRank::rank(std::string_view typed, std::size_t shown) const {
    const std::string folded = rt::searchFold(typed);
    std::vector<TypedWord> words;
    forEachWord(folded, [&](std::size_t start, std::size_t length) {
        words.emplace_back(std::string_view(folded).substr(start, length));
    });
    if (words.empty()) return rankUntyped(shown);

    // Rows are sieved a batch at a time and the words and texts of those that
    // pass fetched meanwhile, so that comparing them seldom waits on memory.
    // The caption's marks are made while its words are at hand, for every
    // row that matches.
    std::vector<Hit> hits;
    std::vector<Span> bold;
    constexpr std::size_t kBatch = 64;
    std::array<std::pair<std::uint32_t, unsigned>, kBatch> passed;
    for (std::size_t from = 0; from < rows_.size(); from += kBatch) {
        const std::size_t to = std::min(rows_.size(), from + kBatch);
        std::size_t count = 0;
        for (std::size_t n = from; n < to; ++n) {
            const unsigned texts = textsToAsk(words, rows_[n]);
            passed[count] = {static_cast<std::uint32_t>(n), texts};
            if (texts == 0) continue;
            __builtin_prefetch(words_.data() + rows_[n].firstWord[std::countr_zero(texts)]);
            __builtin_prefetch(folded_.data() + captionAt_[n]);
            ++count;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const auto [row, texts] = passed[i];
            const auto boldFrom = static_cast<std::uint32_t>(bold.size());
            if (const int s = score(words, row, texts, bold); s > 0)
                hits.push_back(
                    {row, s, standing_[row], boldFrom, static_cast<std::uint32_t>(bold.size())});
        }
    }
    // Rows are told apart by their place, so an unstable sort keeps their order.
    const auto better = [](const Hit& a, const Hit& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.standing != b.standing) return a.standing > b.standing;
        return a.row < b.row;
    };
    const std::size_t count = std::min(shown, hits.size());
    if (count == hits.size())
        std::sort(hits.begin(), hits.end(), better);
    else
        std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(count),
                          hits.end(), better);

    Ranking out{{}, hits.size()};
    out.best.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Hit& h = hits[i];
        out.best.push_back({h.row, h.score, {bold.begin() + h.boldFrom, bold.begin() + h.boldTo}});
    }
    return out;
}

std::vector<Ranked> PaletteRank::rank(std::string_view typed) const {
    return rank(typed, candidates_.size()).best;
}

}  // namespace palette
