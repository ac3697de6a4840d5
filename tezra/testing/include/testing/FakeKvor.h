#pragma once

// Inside the fakes: what reset() clears of the fake KVOR.

namespace fakes {

// Blanks the globals, forgets the failing files and the entry pair's
// managers, and drops the calling thread's file managers.
void resetKvor();

}  // namespace fakes
