// When a snapshot's value goes on screen while the person's own changes are
// still on their way to the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QtEcho.h"

namespace rt {
namespace {

// A history in a line: "p3" the person sets 3, "s3+" a snapshot shows 3 and
// it goes on screen, "s3-" a snapshot shows 3 and the screen keeps its own.
void play(const std::string& history) {
    QtEcho<int> echo;
    std::size_t i = 0;
    while (i < history.size()) {
        const char what = history[i++];
        if (what == ' ') continue;
        const int value = history[i++] - '0';
        if (what == 'p') {
            echo.personChanged(value);
        } else {
            const bool shown = history[i++] == '+';
            EXPECT_EQ(echo.take(value), shown) << "at " << i << " of \"" << history << "\"";
        }
    }
}

TEST(QtEchoTest, SnapshotsGoOnScreenUnlessThePersonIsAhead) {
    for (const char* history : {
             // Nothing of the person's on its way: every snapshot shows.
             "s0+ s2+ s2+",
             // Built before the person's change, then its echo.
             "s0+ p3 s0- s3-",
             // Echoes of earlier changes while the person went on typing.
             "s0+ p1 p2 p3 s1- s2- s3- s3+",
             // The program set a value of its own meanwhile: it shows, and so
             // does the person's change once the window has taken it.
             "s0+ p3 s7+ s3+",
             // The program's next change after an echo shows at once.
             "s0+ p3 s3- s5+",
         }) {
        SCOPED_TRACE(history);
        play(history);
    }
}

}  // namespace
}  // namespace rt
