/*
 * Opens the suite's real library through SuiteLibrary, asks it for texts, menu rows and
 * favourites, and closes it again. The questions need an open library: after close() the tests
 * expect a null menu, no rows and no lists of keys. A separate look at the dynamic loader tells
 * whether the library and KVOR are really in the process or gone from it, whatever SuiteLibrary
 * itself answers.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SuiteLibrary.h"
#include "testsupport/TemporaryHome.h"

namespace {

// RTLD_NOLOAD gives a handle only when the library is already in the process, so asking does not
// load it. Such a handle still counts as a use, and without the dlclose the question itself would
// keep the library loaded and spoil the later checks.
bool loaded(const char* path) {
    void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// KVOR comes with the suite's library; the host reaches it by the handle.
std::string kvorBeside(const std::string& library) {
    // The slash is kept: /a/libx.so gives /a/libkvor.so. For a path without one, rfind answers
    // npos, adding 1 wraps to 0, and the bare file name is left.
    return library.substr(0, library.rfind('/') + 1) + "libkvor.so";
}

TEST(SuiteLibraryTest, ReachesKvorThroughTheLibraryAndUnloadsEverything) {
    SuiteLibrary suite;
    ASSERT_TRUE(suite.open(TEZRA_LIBRARY)) << suite.error();
    EXPECT_NE(suite.menu(), nullptr);
    EXPECT_EQ(suite.textWidth(KOB_APLICACION), 12u);
    EXPECT_EQ(suite.textWidth(KOB_USUARIO), 0u);  // NUL-terminated
    EXPECT_TRUE(loaded(kvorBeside(TEZRA_LIBRARY).c_str()));
    EXPECT_TRUE(suite.close()) << suite.error();
    EXPECT_EQ(suite.menu(), nullptr);
    EXPECT_FALSE(loaded(TEZRA_LIBRARY));
    EXPECT_FALSE(loaded(kvorBeside(TEZRA_LIBRARY).c_str()));
}

TEST(SuiteLibraryTest, AsksTheModuleForItsRowsAndStartsOneByKey) {
    // Declared before the suite, so that it is destroyed after it, also when an ASSERT leaves the
    // test early.
    const testsupport::TemporaryHome home(testsupport::HomeFor::ThisProcess);
    SuiteLibrary suite;
    ASSERT_TRUE(suite.open(TEZRA_LIBRARY)) << suite.error();
    ASSERT_TRUE(suite.offersRows());
    suite.setText(KOB_APLICACION, "TEZRA");
    suite.setText(KOB_USUARIO, "demo");
    // The default store lets the person running it use the whole menu.
    const auto rows = suite.menuRows();
    ASSERT_EQ(rows.size(), 15u);
    // Captions come in Windows-1252, one byte a letter: F3 is o with an acute accent, E9 is e with
    // one. A hex escape runs on through every hex digit after it, so a letter from a to f right
    // behind one would need the literal split.
    EXPECT_EQ(rows[3].caption, "Grabaci\xF3n de Tablas Gen\xE9ricas");
    EXPECT_EQ(rows[3].key, "COMUN:GRBWAD");
    EXPECT_EQ(rows[3].procedure, "COMUN_GRBWAD");
    EXPECT_EQ(rows[3].folders, (std::vector<std::string>{"Politicas", "Transacciones"}));
    EXPECT_TRUE(rows[3].starts);
    EXPECT_FALSE(suite.startRow("?TRANSACCIONESITEM1"));  // a folder
    EXPECT_FALSE(suite.startRow("NADA"));
    EXPECT_TRUE(suite.close()) << suite.error();
    EXPECT_FALSE(suite.offersRows());
    EXPECT_TRUE(suite.menuRows().empty());
}

TEST(SuiteLibraryTest, KeepsTheUsersFavouritesAndStartsInTheSecurityStore) {
    const testsupport::TemporaryHome home(testsupport::HomeFor::ThisProcess);
    SuiteLibrary suite;
    ASSERT_TRUE(suite.open(TEZRA_LIBRARY)) << suite.error();
    using Keys = std::vector<std::string>;
    // An empty list, not nullopt: a user without favourites is a valid answer, while nullopt says
    // that the question could not be answered.
    EXPECT_EQ(suite.favourites("TEZRA", "demo"), Keys{});
    EXPECT_TRUE(suite.setFavourite("TEZRA", "demo", "TPOL:CONFIG", true));
    EXPECT_TRUE(suite.setFavourite("TEZRA", "demo", "COMUN:GRBWAD", true));
    EXPECT_TRUE(suite.setFavourite("TEZRA", "demo", "TPOL:CONFIG", false));
    EXPECT_TRUE(suite.recordStart("TEZRA", "demo", "TPOL:CONFIG"));
    EXPECT_TRUE(suite.recordStart("TEZRA", "demo", "COMUN:GRBWAD"));
    EXPECT_EQ(suite.favourites("TEZRA", "demo"), Keys{"COMUN:GRBWAD"});
    // The latest start comes first, so the order is the reverse of the two recordings above.
    // Removing TPOL:CONFIG from the favourites does not take it out of this list.
    EXPECT_EQ(suite.recentStarts("TEZRA", "demo"), (Keys{"COMUN:GRBWAD", "TPOL:CONFIG"}));
    // A key the store refuses is not taken, and a user it refuses lists nothing.
    EXPECT_FALSE(suite.recordStart("TEZRA", "demo", std::string(129, 'K')));
    EXPECT_EQ(suite.recentStarts("TEZRA", ""), std::nullopt);
    EXPECT_TRUE(suite.close()) << suite.error();
    // Closed, there is no one to ask.
    EXPECT_EQ(suite.favourites("TEZRA", "demo"), std::nullopt);
    EXPECT_FALSE(suite.setFavourite("TEZRA", "demo", "TPOL:CONFIG", true));
}

TEST(SuiteLibraryTest, MissingFileIsNamed) {
    SuiteLibrary suite;
    EXPECT_FALSE(suite.open("/nonexistent/libtezra.so"));
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // message and leaves open the reason given after the colon.
    EXPECT_EQ(suite.error().rfind("cannot load /nonexistent/libtezra.so: ", 0), 0u)
        << suite.error();
    EXPECT_FALSE(suite.isOpen());
}

TEST(SuiteLibraryTest, LibraryWithoutTheEntryPointsIsNotKept) {
    SuiteLibrary suite;
    EXPECT_FALSE(suite.open(TEZRA_SIBLING_LIBRARY));
    EXPECT_EQ(suite.error(), std::string(TEZRA_SIBLING_LIBRARY) + " has no entry point TEZRA_INIT");
    EXPECT_FALSE(suite.isOpen());
    // A failed open() must also undo its own load, or the refused library would stay in the
    // process.
    EXPECT_FALSE(loaded(TEZRA_SIBLING_LIBRARY));
}

}  // namespace
