// The search's scan of the captions, over a bare queue.

#include <gtest/gtest.h>

#include <vector>

#include "CaptionSearch.h"

namespace {

void fill(MenuQueue& q, const std::vector<const char*>& captions) {
    for (const char* c : captions) {
        q.buffer().TEXTO.set(c);
        q.append();
    }
}

// The texts to find are written in upper case because findCaption folds the captions and takes its
// argument as already folded.
TEST(CaptionSearch, FindsTheFirstMatchFromTheGivenRowOn) {
    MenuQueue q;
    fill(q, {"Registro", "De Archivos", "Registro", " Ayuda"});
    struct Case {
        int first;
        const char* find;
        bool exact;
        // On a match both numbers are the same row. On a miss `examined` tells a scan that reached
        // the last row (4) from one that began past it (0). An empty text is found at once, in row
        // 1.
        int match, examined;
    } cases[] = {
        {1, "REGISTRO", true, 1, 1}, {2, "REGISTRO", true, 3, 3},
        {4, "REGISTRO", true, 0, 4}, {5, "REGISTRO", true, 0, 0},  // past the end: nothing examined
        {1, "ARCH", false, 2, 2},    {1, "ARCH", true, 0, 4},
        {1, "AYUDA", true, 0, 4},  // the caption's leading blank stays
        {1, " AYUDA", true, 4, 4},   {1, "", false, 1, 1},
    };
    for (const auto& c : cases) {
        const auto found = menu::findCaption(q, c.first, c.find, c.exact);
        EXPECT_EQ(found.match, c.match) << c.first << " " << c.find << " " << c.exact;
        EXPECT_EQ(found.examined, c.examined) << c.first << " " << c.find << " " << c.exact;
    }
}

}  // namespace
