// KOB045's window on the headless backend over a real store: what it shows,
// that saving writes exactly what LEERSPR and LEERSCC then answer, and that
// cancelling, closing or a failed save change nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "Backends.h"
#include "DefinitionWindow.h"
#include "StoreFiles.h"
#include "StoreSettings.h"
#include "runtime/HeadlessBackend.h"
#include "suite/testing/JournalFile.h"

namespace koblib {
namespace {

using W = DefinitionWindow;
using ::testing::ElementsAre;

// The procedure whose definition is edited, which the window's title shows.
constexpr const char* kMenu = "Tezra:TreeApp";
// Padded with blanks as a caller hands it over. The journal entries expected below repeat those
// blanks.
constexpr const char* kApp = "TEZRA       ";
// The droplist's rows.
constexpr int kUnrestricted = 1, kHidden = 2, kDisabled = 3, kOnRequestTwo = 4;

// A test queues its steps with backend_.then() and then calls runWindow(), during which the
// headless user carries them out in order. A later step sees what the input of the step before did
// to the window. The results are read afterwards, through security_ or from a store opened anew.
class DefinitionWindowTest : public ::testing::TestWithParam<testing::Backend> {
  protected:
    void SetUp() override {
        KOBLIB_NEED_BACKEND(GetParam());
        backing_ = std::make_unique<testing::BackendStore>(GetParam());
        use(backing_->location());
        auto store = backing_->open();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->addGroup("G", "Grupo G").ok());
        ASSERT_TRUE(store->addGroup("H", "Grupo H").ok());
        // H already hides the search entry.
        ASSERT_TRUE(store->setControl("H", "?LOC:FIND", kMenu, kApp, ControlSetting::Hidden).ok());
        // The order fixes the row numbers, counted from 1, that the tests choose: ?Button7 is row
        // 2 and ?Button4 row 5. The first name differs in case from the one stored for H, so the
        // two match only if case is ignored.
        for (const char* name : {"?loc:find", "?Button7", "?Button8", "?Button3", "?Button4"}) {
            // The field has a fixed length and is padded with blanks, with no terminating null.
            // Without this fill, a buffer still holding the nine characters of ?loc:find would
            // turn the eight of ?Button7 into ?Button7d.
            std::memset(controls_.buffer().NOMBRECONTROL, ' ',
                        sizeof(KobControlRecord::NOMBRECONTROL));
            std::memcpy(controls_.buffer().NOMBRECONTROL, name, std::strlen(name));
            controls_.append();
        }
        rt::setBackend(&backend_);
    }
    // The runtime holds a bare pointer to backend_, a member of this fixture, so it is cleared
    // before the fixture is destroyed. This runs after a skipped SetUp too.
    void TearDown() override { rt::setBackend(nullptr); }

    // Replaces the Security the window works on. A test can so point the window at another store
    // while backing_ keeps its own.
    void use(const std::string& location) {
        security_ = std::make_unique<Security>(testing::storeSettings(location, 1000));
    }

    // Each run makes a new window, so what it shows at first comes from the store and the queues,
    // not from an earlier run. No test here fills fields_.
    void runWindow() {
        W window(*security_, kMenu, kApp, &controls_, &fields_);
        window.run();
    }

    // Reads through a store opened for this call, so it sees what was committed and not what
    // security_ may remember. If opening fails, open() has already failed the test and the
    // contents are empty.
    StoreContents contents() {
        auto store = backing_->open();
        return store ? store->contents().value() : StoreContents{};
    }

    // Asks the same Security the window saved through, so an answer from before the save would
    // show up as a failure.
    std::string leerscc(const char* group, const char* control) {
        return security_->controlSecurity(group, control, kMenu, kApp, kKobNoOption);
    }

    std::unique_ptr<testing::BackendStore> backing_;
    std::unique_ptr<Security> security_;
    rt::Queue<KobControlRecord> controls_;
    rt::Queue<KobFieldRecord> fields_;
    rt::HeadlessBackend backend_;
};
KOBLIB_ON_BOTH_BACKENDS(DefinitionWindowTest);

// A control missing from the snapshot gives no rows, so the comparison fails with a readable
// message instead of following a null pointer.
std::vector<std::string> rowsOf(const rt::WindowSnapshot& seen, int control) {
    std::vector<std::string> rows;
    if (const auto* c = seen.control(control))
        for (const auto& row : c->rows) rows.push_back(row.text);
    return rows;
}

// A control's row: its name, a dash, its setting.
std::string row(const std::string& name, const std::string& setting) {
    // The window's texts are single-byte Windows-1252, where \x97 is the long dash and \xF3 an
    // accented o. The space after \x97 also ends the escape, which would otherwise take in a
    // following hex digit.
    return name + " \x97 " + setting;
}

TEST_P(DefinitionWindowTest, ShowsEachGroupsSettingsOfTheControlsHandedOver) {
    rt::WindowSnapshot first, groupH;
    backend_.then([&](rt::HeadlessUser& user) {
        first = user.seen();
        // Takes effect on the controls list and the droplist, which the next step captures for
        // group H.
        user.choose(W::kGroups, 2);
    });
    backend_.then([&](rt::HeadlessUser& user) {
        groupH = user.seen();
        user.press(W::kCancel);
    });
    runWindow();

    EXPECT_EQ(first.title, "Seguridad de Tezra:TreeApp");
    // Not ticked, because SetUp stores a control setting but never switches the procedure's
    // security on.
    EXPECT_EQ(first.control(W::kSecured)->value, 0);
    EXPECT_THAT(rowsOf(first, W::kGroups), ElementsAre("G \x97 Grupo G", "H \x97 Grupo H"));
    // The first group is chosen without any input, and so is a control, or the droplist would have
    // no setting to show.
    EXPECT_EQ(first.control(W::kGroups)->selected, 1);
    const std::string none = "Sin restricci\xF3n";
    EXPECT_THAT(rowsOf(first, W::kControls),
                ElementsAre(row("?loc:find", none), row("?Button7", none), row("?Button8", none),
                            row("?Button3", none), row("?Button4", none)));
    EXPECT_EQ(first.control(W::kSetting)->selected, kUnrestricted);
    EXPECT_THAT(rowsOf(first, W::kSetting),
                ElementsAre(none, "Oculto", "Deshabilitado", "Deshabilitado al modificar"));
    EXPECT_TRUE(first.control(W::kFields)->hidden);  // the fields queue is empty
    EXPECT_FALSE(first.control(W::kSave)->disabled);

    // Stored as "?LOC:FIND", shown for the control handed over as "?loc:find".
    EXPECT_EQ(rowsOf(groupH, W::kControls)[0], row("?loc:find", "Oculto"));
    EXPECT_EQ(groupH.control(W::kSetting)->selected, kHidden);
}

TEST_P(DefinitionWindowTest, ShowsBesideEachNameWhatTheCallersControlOfThatNameShows) {
    // The caller, open on this thread below the definition: a button with a
    // caption, an icon button with a screen reader's name, an entry with a
    // tip alone; the other names handed over are none of its controls.
    using K = rt::ControlKind;
    rt::WindowLayout callerLayout;
    callerLayout.width = 100;
    callerLayout.height = 60;
    // The caller's names are in capitals and in another order than the queue. The rows expected
    // below keep the queue's order and spelling, so the caller adds only the quoted text.
    auto hide = rt::control(3, "?BUTTON3", K::Button, 0, 1, 20, 20, 10);
    hide.accessibleName = "Ocultar men\xFA";
    auto find = rt::control(6, "?LOC:FIND", K::Entry, 0, 1, 40, 10, 10);
    find.tip = "Buscar";
    callerLayout.controls = {
        rt::control(7, "?BUTTON7", K::Button, 0, 1, 1, 20, 10, "&Expandir Todo"), std::move(hide),
        std::move(find)};
    rt::Window caller(callerLayout);
    // Must be open before the definition runs, since the quoted texts come from the window below
    // it, and stay open until that run has ended.
    caller.open();
    rt::WindowSnapshot first;
    backend_.then([&](rt::HeadlessUser& user) {
        first = user.seen();
        user.press(W::kCancel);
    });
    runWindow();
    caller.close();

    const std::string none = "Sin restricci\xF3n";
    EXPECT_THAT(rowsOf(first, W::kControls),
                ElementsAre(row("?loc:find \"Buscar\"", none),
                            row("?Button7 \"Expandir Todo\"", none), row("?Button8", none),
                            row("?Button3 \"Ocultar men\xFA\"", none), row("?Button4", none)));
}

// Each setting chosen is saved as exactly the two characters LEERSCC then
// answers, for that group and control alone.
TEST_P(DefinitionWindowTest, SavingWritesWhatLeersprAndLeersccThenAnswer) {
    struct Case {
        int row;
        const char* answer;
    };
    // The cases share one store, so each save replaces the last one's setting. Row 3, for example,
    // makes G's ?Button4 answer "1D" with the switch at "1". The last case takes both back, to two
    // blanks and "0".
    for (const Case c : {Case{kHidden, "1 "}, Case{kDisabled, "1D"}, Case{kOnRequestTwo, "2X"},
                         Case{kUnrestricted, "  "}}) {
        SCOPED_TRACE(c.answer);
        const bool secured = c.row != kUnrestricted;
        backend_.then([&](rt::HeadlessUser& user) {
            // Sets the box to the given state rather than flipping it: in the second and third
            // cases it is already ticked and must stay so.
            user.tick(W::kSecured, secured);
            user.choose(W::kControls, 5);  // ?Button4
            user.acceptRow(W::kSetting, c.row);
            user.press(W::kSave);
        });
        runWindow();
        EXPECT_EQ(security_->procedureSecurity(kMenu, kApp), secured ? "1" : "0");
        // Neither the blanks after the group nor the case of the control's name may change the
        // answer. The three checks after these cover a neighbouring group, a neighbouring control
        // and the setting H had from the start.
        EXPECT_EQ(leerscc("G   ", "?Button4"), c.answer);
        EXPECT_EQ(leerscc("G   ", "?BUTTON4"), c.answer);
        EXPECT_EQ(leerscc("H   ", "?Button4"), "  ");
        EXPECT_EQ(leerscc("G   ", "?Button7"), "  ");
        EXPECT_EQ(leerscc("H   ", "?loc:find"), "1 ");
    }
}

TEST_P(DefinitionWindowTest, SettingsOfSeveralGroupsAreSavedTogether) {
    // Made before the window runs, so that the save's entries go to this file and can be read back
    // below.
    suite::testing::JournalFile journal;
    rt::WindowSnapshot beforeSave;
    backend_.then([&](rt::HeadlessUser& user) {
        user.choose(W::kControls, 2);
        user.acceptRow(W::kSetting, kDisabled);  // G ?Button7
        // G's new setting is not saved yet at this point. The window has to keep it while it shows
        // H, or the save would write only H's.
        user.choose(W::kGroups, 2);
        user.choose(W::kControls, 1);
        user.acceptRow(W::kSetting, kUnrestricted);  // H ?loc:find, hidden before
    });
    backend_.then([&](rt::HeadlessUser& user) {
        beforeSave = user.seen();
        user.press(W::kSave);
    });
    runWindow();
    // The mark appears only while the change is pending, and the row already shows the new setting
    // and not the stored one.
    EXPECT_EQ(rowsOf(beforeSave, W::kControls)[0],
              row("?loc:find", "Sin restricci\xF3n  (cambiado)"));
    EXPECT_EQ(leerscc("G", "?Button7"), "1D");
    EXPECT_EQ(leerscc("H", "?loc:find"), "  ");
    EXPECT_EQ(security_->procedureSecurity(kMenu, kApp), "0");  // left unticked
    const auto saved = contents();
    // The store began with one row, H's hidden entry. Freeing that control deletes its row and G's
    // new setting adds one, so one is left.
    ASSERT_EQ(saved.controls.size(), 1u);
    // The name as the caller handed it over.
    EXPECT_EQ(saved.controls[0].control, "?Button7");
    // The switch has an entry of its own, first, even though it was left as it was. One entry
    // follows for each changed setting, with the control spelt as handed over: ?loc:find, though
    // the store had ?LOC:FIND.
    EXPECT_THAT(journal.entriesOf("KOB045"),
                ElementsAre(R"("entry":"KOB045","procedure":"Tezra:TreeApp",)"
                            R"("application":"TEZRA       ","secured":false)",
                            R"("entry":"KOB045","procedure":"Tezra:TreeApp",)"
                            R"("application":"TEZRA       ","group":"G","control":"?Button7",)"
                            R"("setting":"disabled")",
                            R"("entry":"KOB045","procedure":"Tezra:TreeApp",)"
                            R"("application":"TEZRA       ","group":"H","control":"?loc:find",)"
                            R"("setting":"unrestricted")"));
}

TEST_P(DefinitionWindowTest, CancellingOrClosingChangesNothing) {
    // Taken once, before both rounds, so anything the first round left behind would fail the
    // second as well.
    const auto before = contents();
    for (const bool viaCancel : {true, false}) {
        SCOPED_TRACE(viaCancel ? "cancel" : "close");
        backend_.then([&](rt::HeadlessUser& user) {
            user.tick(W::kSecured, true);
            user.choose(W::kControls, 5);
            user.acceptRow(W::kSetting, kHidden);
            if (viaCancel)
                user.press(W::kCancel);
            else
                user.close();
        });
        runWindow();
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(security_->procedureSecurity(kMenu, kApp), "0");
        EXPECT_EQ(leerscc("G", "?Button4"), "  ");
    }
}

// The group is removed by the tool while the window is open: the save is
// refused as a whole (the switch is not written either), the person is told
// why, and the window stays open.
TEST_P(DefinitionWindowTest, AFailedSaveSaysWhyAndKeepsTheWindowOpen) {
    // Queued ahead of the run because the box opens in the middle of the save and needs its answer
    // then.
    backend_.answer(rt::kButtonOk);
    bool openAfterSave = false;
    backend_.then([&](rt::HeadlessUser& user) {
        user.tick(W::kSecured, true);
        user.choose(W::kControls, 5);
        user.acceptRow(W::kSetting, kHidden);
    });
    backend_.then([&](rt::HeadlessUser& user) {
        // Removes G through a second connection after its setting was chosen, so the window still
        // holds a pending change for a group that no longer exists.
        auto other = backing_->open();
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(other->removeGroup("G").ok());
        user.press(W::kSave);
    });
    backend_.then([&](rt::HeadlessUser& user) {
        // Runs after the refused save. If the window had closed, this step could not set the flag,
        // which starts out false.
        openAfterSave = user.window().isOpen();
        user.press(W::kCancel);
    });
    runWindow();
    ASSERT_EQ(backend_.boxes().size(), 1u);
    // The window's own sentence comes first, then the library's reason word for word.
    EXPECT_THAT(backend_.boxes()[0].lines(),
                ElementsAre("No se guard\xF3 nada.", "koblib: there is no group \"G\""));
    EXPECT_TRUE(openAfterSave);
    EXPECT_EQ(security_->procedureSecurity(kMenu, kApp), "0");
}

TEST_P(DefinitionWindowTest, AStoreThatCannotBeUsedIsNamedAndNothingCanBeSaved) {
    // A file that is no store, or a server nobody answers at.
    testsupport::TemporaryFolder folder;
    const std::string path = folder / "koblib.sqlite";
    const bool file = GetParam() == testing::Backend::Sqlite;
    if (file) testing::writeFile(path, "not a store");
    // The fixture's own store stays intact; only the Security behind the window changes. For
    // PostgreSQL the address names a port picked as free, so the connection fails.
    use(file ? path : "postgresql://127.0.0.1:" + std::to_string(testing::freePort()) + "/none");
    ::testing::internal::CaptureStderr();
    rt::WindowSnapshot seen;
    backend_.then([&](rt::HeadlessUser& user) {
        seen = user.seen();
        user.press(W::kSave);  // disabled: nothing happens
        user.press(W::kCancel);
    });
    runWindow();
    ::testing::internal::GetCapturedStderr();
    // Only the start is compared, because the rest depends on the backend and on the store's
    // location.
    EXPECT_THAT(
        seen.control(W::kMessage)->text,
        ::testing::StartsWith("No se puede usar el almac\xE9n de seguridad: koblib: store "));
    // Everything that could lead to a save is disabled, while Cancel must still work or the window
    // could not be left by its button.
    for (int c : {W::kSecured, W::kGroups, W::kControls, W::kSetting, W::kSave})
        EXPECT_TRUE(seen.control(c)->disabled) << c;
    EXPECT_FALSE(seen.control(W::kCancel)->disabled);
    if (file) {
        // A failed opening must not turn a file that is no store into one, nor empty it.
        EXPECT_EQ(testing::contentsOf(path), "not a store");
    }
}

}  // namespace
}  // namespace koblib
