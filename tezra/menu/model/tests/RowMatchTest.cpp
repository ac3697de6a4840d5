// Which catalogue leaf a row starts, and the catalogue's own facts.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "RowMatch.h"
#include "runtime/Text.h"

namespace {

// Fields other than these two are zero; branchOf reads MODULO alone and leafOf PROCEDIMIENTO
// alone.
MenuEntry rowWith(std::string_view branch, std::string_view key) {
    MenuEntry row{};
    row.MODULO.set(branch);
    row.PROCEDIMIENTO.set(key);
    return row;
}

TEST(RowMatch, NamesMatchIgnoringCaseAndTrailingBlanksButNotLeadingOnes) {
    struct Case {
        const char* field;
        const char* name;
        bool matches;
    } cases[] = {
        {"TPOL:BRWPLT   ", "Tpol:BrwPLT", true},
        {"tpol:brwplt", "TPOL:BRWPLT", true},
        {" TPOL:BRWPLT", "Tpol:BrwPLT", false},
        {"TPOL:BRWPL", "Tpol:BrwPLT", false},
        {"", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(menu::namesMatch(c.field, c.name), c.matches) << c.field << "|" << c.name;
}

TEST(RowMatch, TheBranchComesFromModulo) {
    EXPECT_EQ(menu::branchOf(rowWith("POLITICAS", "")), menu::Branch::Politicas);
    EXPECT_EQ(menu::branchOf(rowWith("ayuda", "")), menu::Branch::Ayuda);
    EXPECT_EQ(menu::branchOf(rowWith(" Ayuda", "")), std::nullopt);
    // "Informes" is a folder's caption, not one of the two branch names.
    EXPECT_EQ(menu::branchOf(rowWith("Informes", "")), std::nullopt);
}

TEST(RowMatch, ALeafIsFoundOnlyInItsOwnBranch) {
    const auto* leaf = menu::leafOf(menu::Branch::Politicas, rowWith("Politicas", "KOB070"));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->procedure, "KOB070");
    // leafOf trusts its branch argument and does not look at the row's MODULO, so the same key is
    // found under Politicas and not under Ayuda.
    EXPECT_EQ(menu::leafOf(menu::Branch::Ayuda, rowWith("Politicas", "KOB070")), nullptr);
    EXPECT_EQ(menu::leafOf(menu::Branch::Politicas, rowWith("Ayuda", "ZUR:BRWTHY")), nullptr);
    // Folder keys name no procedure.
    for (const char* folder : {"?POLITICAS", "?TRANSACCIONESITEM1", "?INFORMES", "?CONFIGURACIN"})
        EXPECT_EQ(menu::leafOf(menu::Branch::Politicas, rowWith("Politicas", folder)), nullptr);
    EXPECT_EQ(menu::leafOf(menu::Branch::Ayuda, rowWith("Ayuda", "AYUDASDELSISTEMA")), nullptr);
}

// leafOf returns the first match, so two leaves of one branch with the same key would hide the
// second. The set is stricter and wants keys unique over the whole catalogue, folders included.
TEST(RowMatch, EveryLeafIsFoundByTheKeyTheBuildStoresForIt) {
    std::set<std::string> keys;
    for (const auto& row : menu::kCatalogue) {
        const std::string key = rt::upper(row.name);
        EXPECT_TRUE(keys.insert(key).second) << "two rows share the key " << key;
        const auto* found =
            menu::leafOf(row.branch, rowWith(menu::factsOf(row.branch).modulo, key));
        // Compares addresses, not contents: the result must be this very table entry, or null for
        // a folder.
        EXPECT_EQ(found, row.start == menu::Start::Nothing ? nullptr : &row) << key;
    }
}

}  // namespace
