// The tree build over a bare queue: what it asks, in which order, and what it
// leaves in the rows and the record buffer. No window, no fakes.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "MenuBuild.h"

namespace {

using ::testing::ElementsAre;
using Lines = std::vector<std::string>;

// Records every question in order and answers from the case.
struct Asked {
    explicit Asked(bool reducedMenu, Lines refusedKeys = {})
        : reduced(reducedMenu), refused(std::move(refusedKeys)) {}

    bool reduced;
    Lines refused;  // keys that may not run
    Lines calls;

    // Both answers capture `this`, so the Asked object must stay alive and in place for as long as
    // the questions are used.
    menu::MenuQuestions questions() {
        return {.reducedMenu =
                    [this] {
                        calls.push_back("reduced?");
                        return reduced;
                    },
                .mayRun =
                    [this](std::string_view key) {
                        calls.push_back("may run " + std::string(key) + "?");
                        // Compared exactly, so refused keys must be written as the build passes
                        // them: upper case, without padding.
                        for (const auto& r : refused)
                            if (r == key) return false;
                        return true;
                    }};
    }
};

Lines captions(const MenuQueue& q) {
    Lines out;
    for (int n = 1; n <= q.count(); ++n) out.emplace_back(q.row(n).TEXTO.trimmed());
    return out;
}

// What is left of the 15 catalogue rows once the definition group (1 row) and the "Informes" and
// "Registro" group (7 rows) are gone.
const Lines kReducedMenu = {"Politicas",
                            "Transacciones",
                            "Grabaci\xF3n de Tablas Gen\xE9ricas",
                            "Ayuda",
                            "Registro",
                            "Buscar Ayuda sobre...",
                            "Generar Ayuda sobre..."};

// The number of questions does not depend on the answers: two groups give two looks at the setting
// even when the first look already said yes. The help questions follow them because the help
// branch stands last in the catalogue.
TEST(MenuBuild, AsksTheReducedMenuOncePerGroupAndTheHelpRowsOnlyWhenFiltering) {
    struct Case {
        bool reduced;
        bool filter;
        Lines calls;
        int rows;
    } cases[] = {
        {false, false, {"reduced?", "reduced?"}, 15},
        {true, false, {"reduced?", "reduced?"}, 7},
        {false,
         true,
         {"reduced?", "reduced?", "may run AYUDASDELSISTEMA?", "may run ZUR:BRWTHY?",
          "may run ZUR:TREEAYUDA?", "may run ZUR:GENAYUDA?"},
         15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reduced << c.filter);
        MenuQueue q;
        // No key is refused here, so filtering adds four questions but still leaves all 15 rows.
        Asked asked(c.reduced);
        menu::buildMenuTree(q, c.filter, asked.questions());
        EXPECT_EQ(asked.calls, c.calls);
        EXPECT_EQ(q.count(), c.rows);
    }
}

TEST(MenuBuild, EachGroupFollowsTheSettingAsItStandsWhenTheBuildReachesIt) {
    // The setting changes between the two looks: only the second group goes.
    int looks = 0;
    MenuQueue q;
    // The counter makes the first answer false and the second true: the definition row stays and
    // seven rows go, 15 - 7 = 8.
    menu::buildMenuTree(q, false,
                        {.reducedMenu = [&] { return ++looks == 2; },
                         .mayRun = [](std::string_view) { return true; }});
    EXPECT_EQ(looks, 2);
    EXPECT_THAT(captions(q), ElementsAre("Politicas", "Transacciones", "Definicion de Politicas",
                                         "Grabaci\xF3n de Tablas Gen\xE9ricas", "Ayuda", "Registro",
                                         "Buscar Ayuda sobre...", "Generar Ayuda sobre..."));
}

// Numbers follow the place in the queue, not in the catalogue: "Ayuda" is the twelfth catalogue
// row but becomes row 4 and gets "004".
TEST(MenuBuild, TheReducedMenuKeepsItsSevenRowsNumberedAfterTheCut) {
    MenuQueue q;
    Asked asked(true);
    menu::buildMenuTree(q, false, asked.questions());
    EXPECT_EQ(captions(q), kReducedMenu);
    for (int n = 1; n <= q.count(); ++n)
        EXPECT_EQ(q.row(n).ORDEN.view(), "00" + std::to_string(n)) << n;
}

// A folder and its leaves are judged apart: refusing AYUDASDELSISTEMA alone leaves its three
// leaves in the tree, and refusing the leaves leaves the folder.
TEST(MenuBuild, RefusedHelpRowsGoOneByOne) {
    struct Case {
        Lines refused;
        bool reduced;
        Lines captions;
    } cases[] = {
        {{"AYUDASDELSISTEMA", "ZUR:BRWTHY", "ZUR:TREEAYUDA", "ZUR:GENAYUDA"},
         true,
         {"Politicas", "Transacciones", "Grabaci\xF3n de Tablas Gen\xE9ricas"}},
        {{"AYUDASDELSISTEMA"},
         true,
         {"Politicas", "Transacciones", "Grabaci\xF3n de Tablas Gen\xE9ricas", "Registro",
          "Buscar Ayuda sobre...", "Generar Ayuda sobre..."}},
        {{"ZUR:BRWTHY", "ZUR:TREEAYUDA", "ZUR:GENAYUDA"},
         true,
         {"Politicas", "Transacciones", "Grabaci\xF3n de Tablas Gen\xE9ricas", "Ayuda"}},
    };
    for (const auto& c : cases) {
        MenuQueue q;
        Asked asked(c.reduced, c.refused);
        menu::buildMenuTree(q, true, asked.questions());
        EXPECT_EQ(captions(q), c.captions);
    }
}

TEST(MenuBuild, TheBufferIsFilledFieldByFieldAndEndsOnTheLastRowNumbered) {
    MenuQueue q;
    // What the build does not set stays as the caller left it.
    q.buffer().ICONO = 7;
    q.buffer().BOTON = 1;
    // The refused row is the catalogue's last. The walk therefore ends with its texts in the
    // buffer though it was never appended, and the checks at the end can show that the numbering
    // pass replaced them with row 14.
    Asked asked(false, {"ZUR:GENAYUDA"});
    menu::buildMenuTree(q, true, asked.questions());
    ASSERT_EQ(q.count(), 14);
    // The build never sets ICONO or BOTON, so the caller's values are copied into the rows from
    // first to last. The plus makes a copy, as a packed field cannot be bound to the reference
    // EXPECT_EQ takes.
    EXPECT_EQ(+q.row(1).ICONO, 7);
    EXPECT_EQ(+q.row(14).BOTON, 1);
    // The numbering pass loads every row: the buffer ends as row 14.
    const MenuEntry& b = q.buffer();
    EXPECT_EQ(b.TEXTO.trimmed(), "Buscar Ayuda sobre...");
    EXPECT_EQ(b.ORDEN.view(), "014");
    EXPECT_EQ(b.MODULO.trimmed(), "Ayuda");
    EXPECT_EQ(+b.SELECTEDBG, 0x2FAAFB);
}

}  // namespace
