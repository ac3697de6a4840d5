// The palette's ranking on any bytes, typed and in the rows: no crash, and
// the answer keeps its promises whatever it ranks.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PaletteRank.h"
#include "runtime/SearchFold.h"

namespace {

using fuzz::require;

// Order counts as well as content: two rankings that settle a tie differently are not the same.
bool sameRanking(const std::vector<palette::Ranked>& a, const std::vector<palette::Ranked>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].row != b[i].row || a[i].score != b[i].score || !(a[i].bold == b[i].bold))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider input(bytes, size);
    const std::string typed = input.ConsumeRandomLengthString(300);
    // Goes past the 40 rows allowed below and down to 0, so the cut is tried with nothing shown
    // and with more room than matches.
    const auto shown = input.ConsumeIntegralInRange<std::size_t>(0, 50);
    std::vector<palette::Candidate> rows;
    // Once the bytes run out the provider gives only empty or least values, so the loop stops
    // there; an input may leave no rows at all.
    while (input.remaining_bytes() > 0 && rows.size() < 40) {
        palette::Candidate c;
        c.caption = input.ConsumeRandomLengthString(100);
        c.key = input.ConsumeRandomLengthString(40);
        c.procedure = input.ConsumeRandomLengthString(40);
        c.favourite = input.ConsumeBool();
        c.recent = input.ConsumeIntegralInRange(0, 10);
        rows.push_back(std::move(c));
    }
    const palette::PaletteRank rank(rows);
    const auto ranked = rank.rank(typed);
    // Row numbers index `rows`, so it must not be reordered after ranking; the bound is checked
    // before the caption is looked up. A span of length 2 at 3 fits a caption of 5 bytes, one of
    // length 3 does not.
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const auto& r = ranked[i];
        require(r.row < rows.size(), "a ranked row is one of the rows");
        require(i == 0 || ranked[i - 1].score >= r.score, "best first");
        for (const auto& span : r.bold)
            require(span.length > 0 && span.start + span.length <= rows[r.row].caption.size(),
                    "bold lies inside the caption");
    }
    require(sameRanking(rank.rank(rt::searchFold(typed)), ranked), "case and accents do not count");
    const auto ranking = rank.rank(typed, shown);
    require(ranking.matched == ranked.size(), "every match counted");
    // With 3 matches and `shown` 50 all 3 are expected; with `shown` 0 the list is empty while
    // `matched` still counts 3.
    require(sameRanking(ranking.best,
                        {ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(
                                                              std::min(shown, ranked.size()))}),
            "the rows shown are the best of every match");
    return 0;
}
