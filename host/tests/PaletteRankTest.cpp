// The palette's ranking over the menu's own rows: what comes first for what
// a person types.

#include <gtest/gtest.h>

#include "PaletteRank.h"

namespace {

using palette::Candidate;
using palette::PaletteRank;
using palette::Span;

std::vector<Candidate> menuRows() {
    return {
        {"Definicion de Politicas", "TPOL:BRWPLT", "TPOL_BRWPLT"},
        {"Grabaci\xF3n de Tablas Gen\xE9ricas", "COMUN:GRBWAD", "COMUN_GRBWAD"},
        {"Estructuras de Archivos", "TPOL:RPTSTRUC", "TPOL_RPTSTRUC"},
        {"De Archivos del Sistema", "TPOL:CONFIG", "TPOL_CONFIG"},
        {"Base del Conocimiento", "QUV:WINMNUCATLOGA", "QUV_WINMNUCATLOGA"},
        {"De Variables de Usuario", "XOTAB:BRWVSV", "XOTAB_BRWVSV"},
        {"Compa\xF1ias de Acceso", "KOB070", "KOB070"},
        {"Registro", "ZUR:BRWTHY", "ZUR_BRWTHY"},
        {"Buscar Ayuda sobre...", "ZUR:TREEAYUDA", "ZUR_TREEAYUDA"},
        {"Generar Ayuda sobre...", "ZUR:GENAYUDA", "ZUR_GENAYUDA"},
    };
}

std::string firstOf(const PaletteRank& rank, std::string_view typed) {
    const auto ranked = rank.rank(typed);
    return ranked.empty() ? "" : rank.candidates()[ranked.front().row].caption;
}

TEST(PaletteRank, PutsFirstTheRowAPersonMeant) {
    const PaletteRank rank(menuRows());
    struct Case {
        const char* typed;
        const char* first;  // empty: nothing matches
    } cases[] = {
        {"genericas", "Grabaci\xF3n de Tablas Gen\xE9ricas"},  // accents folded away
        {"GEN\xC9RICAS", "Grabaci\xF3n de Tablas Gen\xE9ricas"},
        {"arch sis", "De Archivos del Sistema"},  // word starts, in order
        {"sis arch", ""},                         // out of order
        {"ivos", ""},                             // not at a word's start
        {"rchivos", "Estructuras de Archivos"},   // ... unless one letter was left out
        {"archivos", "Estructuras de Archivos"},  // a tie keeps the rows' order
        {"compan", "Compa\xF1ias de Acceso"},
        {"gnericas", "Grabaci\xF3n de Tablas Gen\xE9ricas"},    // a letter left out
        {"geenricas", "Grabaci\xF3n de Tablas Gen\xE9ricas"},   // two swapped
        {"genxricas", "Grabaci\xF3n de Tablas Gen\xE9ricas"},   // one changed
        {"geneericas", "Grabaci\xF3n de Tablas Gen\xE9ricas"},  // one too many
        {"genxrixas", ""},                                      // two typos
        {"ayda", "Buscar Ayuda sobre..."},                      // four letters: one typo
        {"tbls", ""},                                           // ... but not in three
        {"bla", ""},
        {"tpol:config", "De Archivos del Sistema"},  // the key
        {"TPOL_CONFIG", "De Archivos del Sistema"},  // the entry point's name
        {"config", "De Archivos del Sistema"},
        {"kob070", "Compa\xF1ias de Acceso"},
        {"gen ayuda", "Generar Ayuda sobre..."},
        {"registro", "Registro"},  // the whole word beats a start of one
        {"", ""},                  // nothing typed and no favourites
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(firstOf(rank, c.typed), c.first) << c.typed;
}

TEST(PaletteRank, FavouritesThenRecentOnesWinTiesAndFillTheEmptyList) {
    auto rows = menuRows();
    rows[1].recent = 2;        // "Grabación...", started before the last
    rows[9].recent = 1;        // "Generar Ayuda...", started last
    rows[8].favourite = true;  // "Buscar Ayuda..."
    rows[3].recent = 3;
    const PaletteRank rank(rows);
    std::vector<std::size_t> empty;
    for (const auto& r : rank.rank("")) empty.push_back(r.row);
    EXPECT_EQ(empty, (std::vector<std::size_t>{8, 9, 1, 3}));

    std::vector<std::size_t> ayuda;
    for (const auto& r : rank.rank("ayuda")) ayuda.push_back(r.row);
    EXPECT_EQ(ayuda, (std::vector<std::size_t>{8, 9}));
    EXPECT_EQ(firstOf(rank, "archivos"), "De Archivos del Sistema");  // recent wins the tie
}

TEST(PaletteRank, MarksTheMatchedLettersOfTheCaption) {
    const PaletteRank rank(menuRows());
    struct Case {
        const char* typed;
        std::vector<Span> bold;
    } cases[] = {
        {"arch sis", {{3, 4}, {16, 3}}},
        {"gnericas", {{20, 9}}},
        {"tpol:config", {}},  // matched by its key: nothing of the caption
    };
    for (const auto& c : cases) {
        const auto ranked = rank.rank(c.typed);
        ASSERT_FALSE(ranked.empty()) << c.typed;
        EXPECT_EQ(ranked.front().bold, c.bold) << c.typed;
    }
}

}  // namespace
