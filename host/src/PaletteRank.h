#pragma once

// The palette's ranking of the rows a person may start against what they
// typed: folded as the menu's search folds, each typed word matching the
// start of a word of the caption, the key or the entry point's name, in
// order, with one typo forgiven in a typed word of four letters or more.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace palette {

// One row the palette may list; texts Windows-1252.
struct Candidate {
    std::string caption;    // "De Archivos del Sistema"
    std::string key;        // "TPOL:CONFIG"
    std::string procedure;  // "TPOL_CONFIG"
    bool favourite = false;
    int recent = 0;  // 1 for the one started last, 2 for the one before...; 0: not recent
};

// Bytes of the caption a typed word matched, to show in bold.
struct Span {
    std::size_t start = 0;
    std::size_t length = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

struct Ranked {
    std::size_t row = 0;  // in the candidates as given
    int score = 0;
    std::vector<Span> bold;
};

// The best rows of one keystroke, and how many match in all ("N más").
struct Ranking {
    std::vector<Ranked> best;
    std::size_t matched = 0;
};

class PaletteRank {
  public:
    // Folds and splits every text once, for the keystrokes to come.
    explicit PaletteRank(std::vector<Candidate> candidates);

    // The rows that match, best first; at equal scores favourites, then
    // recent ones, then the rows' own order. With nothing typed, the
    // favourites in row order, then the recent ones, last started first.
    // Only the first `shown` of them are ordered and marked, which is all a
    // keystroke needs; the rest are only counted.
    Ranking rank(std::string_view typed, std::size_t shown) const;

    // Every row that matches, in the same order, each marked.
    std::vector<Ranked> rank(std::string_view typed) const;

    const std::vector<Candidate>& candidates() const { return candidates_; }

  private:
    // Which letters and digits a text holds, which of them begin its words
    // and which pairs of them come first and second or second and third in
    // them: a typed word needs these before any comparing, so most rows end
    // on a few bit tests.
    struct Sieve {
        std::uint32_t letters = 0;
        std::uint32_t initials = 0;
        std::uint64_t pairs = 0;
    };
    enum Text : std::size_t { kCaption, kKey, kProcedure, kTexts };
    // All a keystroke reads of one row, in one cache line: most rows end
    // on their sieves.
    struct alignas(64) Row {
        Sieve sieves[kTexts];
        std::uint32_t firstWord[kTexts + 1];  // text t's words: firstWord[t] up to firstWord[t + 1]
    };
    // A word's first three bytes (0 past its end) from the lowest up and its
    // length, up to 0xFF, in the highest: a typed word needs these before any
    // comparing, so most words end on their heads.
    struct Word {
        std::uint32_t head = 0;
        std::uint32_t start = 0;  // in folded_
        std::uint32_t length = 0;
    };
    struct TypedWord;
    struct Hit;

    void prepare(std::string_view text, Sieve& sieve);
    // One bit for each of a row's texts that its sieve lets through.
    static unsigned textsToAsk(const std::vector<TypedWord>& typed, const Row& row);
    // The row's score, its caption's marks added to `bold` when it matches.
    int score(const std::vector<TypedWord>& typed, std::size_t row, unsigned texts,
              std::vector<Span>& bold) const;
    int matchText(const std::vector<TypedWord>& typed, std::size_t row, Text text,
                  std::vector<Span>* bold) const;
    Ranking rankUntyped(std::size_t shown) const;

    // The texts are folded and split once; each fact a keystroke reads lies
    // in an array of its own, in row order, so that it reads memory in order.
    std::vector<Candidate> candidates_;
    std::vector<Row> rows_;
    std::vector<std::uint8_t> standing_;    // 2 favourite, 1 recent, 0: the order of equal scores
    std::vector<std::uint32_t> captionAt_;  // where each caption begins in folded_
    std::string folded_;
    std::vector<Word> words_;
};

}  // namespace palette
