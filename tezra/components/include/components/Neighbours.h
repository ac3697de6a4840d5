#pragma once

// The entry pairs of KVOR and the four sibling modules, called as one chain
// in the suite's order: KVOR, ZAFIRON, QUVO, ZUR, XOTAB. Called by the host's
// thread through TEZRA_INIT and TEZRA_KILL only.

class ErrorClass;
class INIClass;

namespace components {

// Passes both arguments on exactly as given, nulls included.
void initNeighbours(ErrorClass* errors, INIClass* ini);
void killNeighbours();

}  // namespace components
