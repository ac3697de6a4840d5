#pragma once

// What the palette asks of the suite, and how the answers come back: each
// question is answered later, on the GUI thread, so that a slow or absent
// security store never holds the frame. Texts are Windows-1252.

#include <functional>
#include <string>
#include <vector>

// One row the user may start, as a module offered it.
struct PaletteRow {
    std::string caption;
    std::string key;                   // "COMUN:GRBWAD"
    std::string procedure;             // "COMUN_GRBWAD"
    std::vector<std::string> folders;  // outermost first
};

// Everything the palette lists, read afresh at each opening.
struct PaletteOffer {
    // Empty when the user may start nothing, or the store could not answer.
    std::vector<PaletteRow> rows;
    // Keys; a favourite or a recent start that is no row above is not shown.
    std::vector<std::string> favourites;
    std::vector<std::string> recent;  // the last one started first
    // False when the favourites or the recent starts could not be read.
    bool listsRead = true;
};

class PaletteSource {
  public:
    virtual ~PaletteSource() = default;

    virtual void ask(std::function<void(PaletteOffer)> answer) = 0;
    // The answer says whether the store took it.
    virtual void setFavourite(const std::string& key, bool favourite,
                              std::function<void(bool)> answer) = 0;
};
