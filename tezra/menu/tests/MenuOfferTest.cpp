// The module's offer beside the tree: the rows the user's menu would show
// and starting one by its key, checked against the tree itself.

#include <gmock/gmock.h>

#include <regex>

#include "MenuRun.h"

namespace {

using menutest::Lines;
using menutest::MenuRun;
using menutest::setText;

// Holds its own copy of one reported row. The member order matters, because offeredRows fills the
// struct by position: caption, key, procedure, depth, folders, starts.
struct Offered {
    std::string caption, key, procedure;
    int depth = 0;
    Lines folders;
    bool starts = false;
};

// Gathers the module's rows in the order the callback receives them. An empty result means that
// the callback was never called.
std::vector<Offered> offeredRows() {
    std::vector<Offered> out;
    // The lambda captures nothing, so it can be passed as a plain function; the vector reaches it
    // through the context pointer and is cast back to the same type inside. Changing the type of
    // `out` means changing that cast too.
    const std::size_t count = TEZRA_MENUROWS(
        [](const TezraMenuRow& row, void* context) {
            // Each text comes as pointer and length and is copied into a string. A folder has no
            // procedure, so a null pointer there is replaced by "" before the string is built.
            Offered o{{row.caption.data, row.caption.size},
                      {row.key.data, row.key.size},
                      {row.procedure.data ? row.procedure.data : "", row.procedure.size},
                      row.depth,
                      {},
                      row.starts != 0};
            for (std::size_t i = 0; i < row.folderCount; ++i)
                o.folders.emplace_back(row.folders[i].data, row.folders[i].size);
            static_cast<std::vector<Offered>*>(context)->push_back(std::move(o));
        },
        &out);
    // The returned count must agree with the number of callbacks made, which is the size of the
    // vector.
    EXPECT_EQ(count, out.size());
    return out;
}

// Hands over the view's pointer and length, so the key needs no terminating zero. The tests expect
// 1 for a start and 0 for none.
std::uint8_t startRow(std::string_view key) {
    return TEZRA_STARTROW({key.data(), key.size()});
}

// A START line from its entry on, without the started thread's number.
std::string withoutNumber(const std::string& line) {
    // Without an "entry" in the line, find gives npos; min cuts that down to the line's size, so
    // substr returns an empty string instead of throwing.
    const std::string entry = line.substr(std::min(line.find(R"("entry")"), line.size()));
    return std::regex_replace(entry, std::regex(R"("started":\d+)"), R"("started":N)");
}

// Puts both sources of rows into one text form, depth, blank, caption, so that a plain list
// comparison shows a difference in order, depth or wording.
class MenuOffer : public MenuRun {
  protected:
    // Depth and caption of every row of the tree list the menu opened with.
    Lines treeRows() {
        // The menu is run afresh, and without a first frame the list stays empty. The sign of a
        // level only tells open from collapsed, so abs drops it: a row with level -2 becomes "2
        // Transacciones".
        backend.reset();
        run();
        Lines out;
        if (!firstFrame()) return out;
        for (const auto& row : firstFrame()->control(LIST1)->rows)
            out.push_back(std::to_string(std::abs(row.level)) + " " + row.text);
        return out;
    }
    // Must build its lines exactly as treeRows does, since the two results are compared directly.
    static Lines rowsOf(const std::vector<Offered>& offered) {
        Lines out;
        for (const auto& row : offered)
            out.push_back(std::to_string(row.depth) + " " + row.caption);
        return out;
    }
};

// For each case the real menu runs first and gives the expected rows; the offer is then asked
// under the same settings. The fixed row count guards against both sides being wrong in the same
// way, for instance both empty.
TEST_F(MenuOffer, GivesExactlyTheTreesRowsAndLeavesTheRightsAlone) {
    struct Case {
        bool reduced;                // character 34 of GLO:BOTON "S"
        const char* helpSecurity;    // LEERSPR's answer for the menu
        const char* refusedHelpKey;  // one help row's procedure refused, or none
        std::size_t rows;
    } cases[] = {
        {false, "0", "ZUR:BRWTHY", 15},  // not filtered: the refusal is never asked
        {false, "1", "ZUR:BRWTHY", 14}, {false, "1", "ZUR:GENAYUDA", 14},
        {true, "0", nullptr, 7},        {true, "1", "ZUR:TREEAYUDA", 6},
    };
    for (const auto& c : cases) {
        fakes::reset();
        // The 33 blanks put the letter at character 34: "S" gives the reduced menu, "N" the full
        // one.
        setText(GLO_BOTON, std::string(33, ' ') + (c.reduced ? "S" : "N"));
        fakes::koblibAnswers().procedureSecurity = c.helpSecurity;
        if (c.refusedHelpKey) fakes::koblibAnswers().verifyFor[c.refusedHelpKey] = 0;
        const Lines tree = treeRows();

        // The marker value 7 goes in after the tree has run, so a right that no longer reads 7
        // below was changed by asking for the offer.
        for (auto right : {KOB_A_ADI, KOB_A_MOD, KOB_A_BOR, KOB_A_VERONLY}) KVOR_SetByte(right, 7);
        // Drops the calls made by the tree's own run; the counts below then belong to offeredRows
        // alone.
        fakes::calls().clear();
        const auto offered = offeredRows();
        EXPECT_EQ(rowsOf(offered), tree) << c.rows;
        EXPECT_EQ(offered.size(), c.rows);
        for (auto right : {KOB_A_ADI, KOB_A_MOD, KOB_A_BOR, KOB_A_VERONLY})
            EXPECT_EQ(KVOR_GetByte(right), 7) << c.rows;
        EXPECT_TRUE(menutest::callsTo({"O_VERIFI"}).empty());
        // One question is for the menu itself. With the filter on, four more follow, one for each
        // help row, which makes 5; the reduced menu keeps all four help rows, so its count is the
        // same.
        EXPECT_EQ(menutest::callsTo({"KOBLIB_MayRun"}).size(),
                  1u + (std::string(c.helpSecurity) == "1" ? 4u : 0u));
    }
}

// Indexes count from 0, so offered[7] is row 8 of the tree. Its folders are listed from the
// outermost inwards, and the row itself is not among them: depth 3 gives two folders.
TEST_F(MenuOffer, EachRowSaysItsKeyEntryPointAndFolders) {
    const auto offered = offeredRows();
    ASSERT_EQ(offered.size(), 15u);
    const Offered& config = offered[7];
    EXPECT_EQ(config.caption, "De Archivos del Sistema");
    EXPECT_EQ(config.key, "TPOL:CONFIG");
    EXPECT_EQ(config.procedure, "TPOL_CONFIG");
    EXPECT_EQ(config.depth, 3);
    EXPECT_THAT(config.folders, ::testing::ElementsAre("Politicas", "Registro"));
    EXPECT_TRUE(config.starts);
    // A folder still has a key, but its procedure is empty and it cannot be started.
    const Offered& help = offered[11];
    EXPECT_EQ(help.key, "AYUDASDELSISTEMA");
    EXPECT_EQ(help.procedure, "");
    EXPECT_THAT(help.folders, ::testing::ElementsAre("Politicas"));
    EXPECT_FALSE(help.starts);
    EXPECT_TRUE(offered[0].folders.empty());
    EXPECT_EQ(offered[0].depth, 1);
}

// The refusal is for the menu as a whole, so it must stop both the listing and a start by a key
// that would otherwise be valid.
TEST_F(MenuOffer, AUserRefusedTheMenuIsOfferedNothing) {
    fakes::koblibAnswers().verifyFor["Tezra:TreeApp"] = 0;
    EXPECT_TRUE(offeredRows().empty());
    EXPECT_EQ(startRow("TPOL:CONFIG"), 0);
    EXPECT_TRUE(journalLines("START").empty());
}

// Each case starts the same row twice, first by accepting it in the tree and then by its key, and
// compares the journal line and GLO_TIPOPLT. The key "tpol:config " also shows that case and a
// trailing blank do not matter.
TEST_F(MenuOffer, StartingByKeyJournalsTheTreesStart) {
    struct Case {
        int row;  // in the fully opened tree
        const char* key;
    } cases[] = {{4, "COMUN:GRBWAD"}, {8, "tpol:config "}, {11, "KOB070"}, {13, "ZUR:BRWTHY"}};
    for (const auto& c : cases) {
        backend.reset();
        // Both ways begin with the same filler, so a start that writes the field and one that
        // leaves it alone give different results.
        setText(GLO_TIPOPLT, "XXXXXXXXXXXXXXXXXXXX");
        restartJournal();
        then([](rt::HeadlessUser& u) { u.press(BUTTON7); });
        then([=](rt::HeadlessUser& u) { u.acceptRow(LIST1, c.row); });
        run();
        const Lines fromTree = journalLines("START");
        const std::string tipopltFromTree = menutest::text(GLO_TIPOPLT);
        ASSERT_EQ(fromTree.size(), 1u) << c.key;

        setText(GLO_TIPOPLT, "XXXXXXXXXXXXXXXXXXXX");
        restartJournal();
        // Takes out what the menu run had sent, so that the check at the end sees only
        // notifications caused by startRow.
        notifications();
        EXPECT_EQ(startRow(c.key), 1) << c.key;
        // The started procedure has a thread of its own; the journal and the field are read only
        // once it has ended, or after five seconds the test gives up.
        ASSERT_TRUE(rt::waitForThreads(std::chrono::seconds(5)));
        const Lines fromKey = journalLines("START");
        ASSERT_EQ(fromKey.size(), 1u) << c.key;
        // The two starts get different thread numbers, which is why these are replaced before
        // comparing.
        EXPECT_EQ(withoutNumber(fromKey[0]), withoutNumber(fromTree[0]));
        EXPECT_EQ(menutest::text(GLO_TIPOPLT), tipopltFromTree) << c.key;
        EXPECT_TRUE(notifications().empty()) << c.key;
    }
}

// The filter is on in every case, yet only "ZUR:BRWTHY" is set to be refused; the other keys fail
// because no startable row of the menu shown has them.
TEST_F(MenuOffer, AKeyTheMenuWouldNotShowStartsNothing) {
    struct Case {
        const char* key;
        bool reduced;
        const char* refusedHelpKey;
    } cases[] = {
        {"NADA:NADA", false, nullptr},       {"", false, nullptr},
        {"?INFORMES", false, nullptr},        // a folder
        {"TPOL:CONFIG", true, nullptr},       // left out of the reduced menu
        {"ZUR:BRWTHY", false, "ZUR:BRWTHY"},  // a help row refused
        {"TPOL_CONFIG", false, nullptr},      // the entry point is not the key
    };
    for (const auto& c : cases) {
        fakes::reset();
        setText(GLO_BOTON, std::string(33, ' ') + (c.reduced ? "S" : "N"));
        fakes::koblibAnswers().procedureSecurity = "1";
        if (c.refusedHelpKey) fakes::koblibAnswers().verifyFor[c.refusedHelpKey] = 0;
        restartJournal();
        EXPECT_EQ(startRow(c.key), 0) << c.key;
        EXPECT_TRUE(journalLines("START").empty()) << c.key;
        EXPECT_TRUE(menutest::callsTo({"ZUR_GENAYUDA"}).empty()) << c.key;
    }
    // A null pointer must be answered with 0 even when the length claims five characters.
    EXPECT_EQ(TEZRA_STARTROW({nullptr, 5}), 0);
}

// The key is valid and permitted, so the 0 can only come from the thread start that was made to
// fail.
TEST_F(MenuOffer, AStartThatFailsAnswersNothingStarted) {
    rt::failThreadStartsForTesting(1);
    EXPECT_EQ(startRow("TPOL:CONFIG"), 0);
}

// The generator runs on the caller's own thread, as the end of its call line shows. The queue lent
// to it has passed the filter: 15 rows less the refused one leave 14, and "Generar Ayuda sobre..."
// moves up to index 13.
TEST_F(MenuOffer, TheHelpGeneratorGetsTheQueueTheMenuWouldShow) {
    fakes::koblibAnswers().procedureSecurity = "1";
    fakes::koblibAnswers().verifyFor["ZUR:TREEAYUDA"] = 0;
    EXPECT_EQ(startRow("Zur:GenAyuda"), 1);
    EXPECT_THAT(menutest::callsTo({"ZUR_GENAYUDA"}),
                ::testing::ElementsAre(
                    ::testing::EndsWith(" thread " + std::to_string(rt::currentThread()))));
    const auto lent = fakes::helpQueues();
    ASSERT_EQ(lent.size(), 1u);
    ASSERT_EQ(lent[0].size(), 14u);
    EXPECT_EQ(lent[0][13], "Generar Ayuda sobre...");
}

}  // namespace
