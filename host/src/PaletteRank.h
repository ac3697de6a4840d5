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

class PaletteRank {
  public:
    // Folds and splits every text once, for the keystrokes to come.
    explicit PaletteRank(std::vector<Candidate> candidates);

    // The rows that match, best first; at equal scores favourites, then
    // recent ones, then the rows' own order. With nothing typed, the
    // favourites in row order, then the recent ones, last started first.
    std::vector<Ranked> rank(std::string_view typed) const;

    const std::vector<Candidate>& candidates() const { return candidates_; }

  private:
    // The folded texts and their words lie in two arrays of their own, so
    // that a keystroke reads memory in order.
    struct WordAt {
        std::uint32_t start = 0;  // in folded_
        std::uint32_t length = 0;
    };
    struct Words {
        std::uint32_t text = 0;  // where the folded text begins in folded_
        std::uint32_t firstWord = 0;
        std::uint32_t wordCount = 0;
        std::uint64_t letters = 0;  // which letters and digits it holds
    };
    struct Prepared {
        Words caption, key, procedure;
        bool procedureAsKey = false;  // the same words: asked once
    };
    Words prepare(std::string_view text);

    std::vector<Candidate> candidates_;
    std::vector<Prepared> prepared_;
    std::string folded_;
    std::vector<WordAt> words_;
};

}  // namespace palette
