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

// The sieves before any comparing let through every way the first letters
// can hold the typo, and a word one letter shorter than typed.
TEST(PaletteRank, ForgivesATypoInTheFirstLetter) {
    const PaletteRank rank(menuRows());
    struct Case {
        const char* typed;
        const char* first;
    } cases[] = {
        {"xenericas", "Grabaci\xF3n de Tablas Gen\xE9ricas"},   // the first one changed
        {"ygenericas", "Grabaci\xF3n de Tablas Gen\xE9ricas"},  // one too many before it
        {"enericas", "Grabaci\xF3n de Tablas Gen\xE9ricas"},    // the first one left out
        {"egnericas", "Grabaci\xF3n de Tablas Gen\xE9ricas"},   // the first two swapped
        {"genericass", "Grabaci\xF3n de Tablas Gen\xE9ricas"},  // one too many at the end
        {"genericasss", ""},
        {"xgenericas x", ""},  // every typed word must match
    };
    for (const auto& c : cases) EXPECT_EQ(firstOf(rank, c.typed), c.first) << c.typed;
}

TEST(PaletteRank, FindsARowByAnEntryPointNamedApartFromItsKey) {
    const PaletteRank rank(
        {{"Listado", "TPOL:RPTLIS", "TPOLRPT_LISTADO"}, {"Otro", "TPOL:RPTOTR", "TPOL_RPTOTR"}});
    EXPECT_EQ(firstOf(rank, "tpolrpt list"), "Listado");
    EXPECT_EQ(firstOf(rank, "tpol rptotr"), "Otro");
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

// The caption's first word matches, its second does not: the row is found
// by its key, and nothing of the caption is marked.
TEST(PaletteRank, MarksNothingOfACaptionMatchedInPart) {
    const PaletteRank rank({{"Config de Tablas", "CONFIG:TPOL", "CONFIG_TPOL"}});
    const auto ranked = rank.rank("config tpol");
    ASSERT_EQ(ranked.size(), 1u);
    EXPECT_EQ(ranked.front().bold, std::vector<Span>{});
}

// A keystroke orders and marks only the rows shown: they are the first of
// every match, as the whole ranking gives them, and the rest are counted.
TEST(PaletteRank, ShowsTheBestOfEveryMatchAndCountsThemAll) {
    auto rows = menuRows();
    rows[5].favourite = true;  // "De Variables de Usuario"
    rows[9].recent = 1;        // "Generar Ayuda..."
    rows[3].recent = 2;        // "De Archivos del Sistema"
    const PaletteRank rank(rows);
    for (const char* typed : {"de", "a", "ayuda", "archivos", "", "zzz"}) {
        const auto every = rank.rank(typed);
        for (const std::size_t shown :
             {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
            const auto ranking = rank.rank(typed, shown);
            EXPECT_EQ(ranking.matched, every.size()) << typed;
            ASSERT_EQ(ranking.best.size(), std::min(shown, every.size())) << typed;
            for (std::size_t i = 0; i < ranking.best.size(); ++i) {
                EXPECT_EQ(ranking.best[i].row, every[i].row) << typed << " " << shown;
                EXPECT_EQ(ranking.best[i].score, every[i].score) << typed << " " << shown;
                EXPECT_EQ(ranking.best[i].bold, every[i].bold) << typed << " " << shown;
            }
        }
    }
}

}  // namespace
