/*
 * Checks what Alt+F11 and Alt+F12 do in the menu, mostly by calling TakeHotKey on the data of an
 * open window. Answers to the message box are set before the key is sent; the outcome is then read
 * from the returned level, the recorded security calls, the boxes and the definitions. The last
 * test sends the keys through a scripted user instead.
 */
#include <gtest/gtest.h>

#include "ControlSecurity.h"
#include "HotKeys.h"
#include "MenuRun.h"
#include "classlib/WindowManager.h"

namespace {

using menutest::Lines;
using menutest::MenuRun;

class HotKeys : public MenuRun {
  protected:
    void SetUp() override {
        MenuRun::SetUp();
        makeData();
        window->open();
        ApplyControlSecurity(*data, 0);
        // Cleared last, so that calls recorded while opening the window and applying security do
        // not count in a test.
        fakes::calls().clear();
    }
};

TEST_F(HotKeys, AltF11RecordsTheMenuProcedureWithoutABox) {
    // The 7 is the level passed in, and it comes back unchanged.
    EXPECT_EQ(TakeHotKey(*data, rt::keys::AltF11, 7), 7);
    EXPECT_EQ(menutest::securityCalls(),
              Lines{"O_TRAERTF 'Tezra:TreeApp' 'TEZRA' 'APP         ' 'Tezra_TreeApp'"});
    EXPECT_TRUE(backend.boxes().empty());
}

TEST_F(HotKeys, AltF12AsksFirstAndEndsWithTheNotifyLevelUnlessDefined) {
    struct Case {
        rt::Button answer;
        bool allowed;
        std::uint8_t level;
        bool defined;
        // KOB_PROCESO afterwards. A cancelled box leaves the "Otro" set below; a Yes puts the menu
        // procedure there even when the user is then refused.
        const char* proceso;
    } cases[] = {
        {rt::kButtonCancel, true, level::kNotify, false, "Otro"},
        {rt::kButtonYes, false, level::kNotify, false, "Tezra:TreeApp"},
        {rt::kButtonYes, true, 7, true, "Tezra:TreeApp"},
    };
    for (const auto& c : cases) {
        fakes::calls().clear();
        fakes::koblibAnswers().verifyFor["KOB045"] = c.allowed ? 1 : 0;
        // The definitions add up over the cases, so the check below takes the difference from this
        // count.
        const auto before = fakes::securityDefinitions().size();
        menutest::setText(KOB_PROCESO, "Otro");
        backend.reset();
        backend.answer(c.answer);
        // Level 7 goes in. Cancelling or being refused gives kNotify; it survives only where the
        // definition took place.
        EXPECT_EQ(TakeHotKey(*data, rt::keys::AltF12, 7), c.level);
        EXPECT_EQ(fakes::securityDefinitions().size() - before, c.defined ? 1u : 0u);
        EXPECT_EQ(menutest::text(KOB_PROCESO), rt::FixedText<25>(c.proceso).view());
        const Lines calls = menutest::securityCalls();
        // The right to KOB045 is asked first after a Yes, and no security call at all is made
        // after Cancel.
        if (c.answer == rt::kButtonYes)
            EXPECT_EQ(calls.front(), "O_VERIFI 'KOB045' 'APP         ' 'usuario'");
        else
            EXPECT_TRUE(calls.empty());
    }
}

TEST_F(HotKeys, TheAltF12BoxAndWhatTheDefinitionReceives) {
    menutest::setText(KOB_CNFOPCION, "3.2 beta   ");
    backend.answer(rt::kButtonYes);
    TakeHotKey(*data, rt::keys::AltF12, 0);
    ASSERT_EQ(backend.boxes().size(), 1u);
    const auto box = backend.boxes()[0];
    EXPECT_EQ(box.caption, "TEZRA VERSION 3.2 beta");
    EXPECT_EQ(box.lines(),
              (Lines{"Define Seguridad en TEZRA", " para el Procedimiento :", " ? Tezra:TreeApp"}));
    EXPECT_EQ(box.icon, rt::Icon::Exclamation);
    EXPECT_EQ(box.buttons, unsigned(rt::kButtonYes | rt::kButtonCancel));
    EXPECT_EQ(box.defaultButton, rt::kButtonCancel);
    EXPECT_EQ(box.mode, 2);
    EXPECT_EQ(box.owner, window->id());
    const auto defined = fakes::securityDefinitions();
    ASSERT_EQ(defined.size(), 1u);
    const Lines& controls = defined[0].controls;
    ASSERT_EQ(controls.size(), 5u);
    // Control names are padded to 41 characters: 9 + 32 here, 8 + 33 for the last one.
    EXPECT_EQ(controls[0], "?loc:find" + std::string(32, ' '));
    EXPECT_EQ(controls[4], "?Button4" + std::string(33, ' '));
    EXPECT_TRUE(defined[0].fields.empty());
    EXPECT_EQ(defined[0].proceso, "Tezra:TreeApp            ");

    // With no version text the caption still ends in the blank after VERSION.
    menutest::setText(KOB_CNFOPCION, "");
    backend.reset();
    TakeHotKey(*data, rt::keys::AltF12, 0);
    EXPECT_EQ(backend.boxes()[0].caption, "TEZRA VERSION ");
}

TEST_F(HotKeys, OtherAlertKeysAreLeftAlone) {
    // Adding Shift to Alt+F11 makes another key code, so nothing is recorded and the level 3
    // passes through.
    EXPECT_EQ(TakeHotKey(*data, rt::keys::kAlt | rt::keys::kF11 | rt::keys::kShift, 3), 3);
    EXPECT_TRUE(menutest::securityCalls().empty());
    EXPECT_TRUE(backend.boxes().empty());
}

TEST_F(HotKeys, TheMenuAnswersBothKeysWhateverHasTheFocus) {
    // The fixture's window and its traces are put away first, so that what is checked below comes
    // from the scripted run.
    window->close();
    backend.reset();
    fakes::calls().clear();
    then([](rt::HeadlessUser& u) {
        u.choose(LIST1, 1);
        u.pressKey(rt::keys::AltF11);
        u.pressKey(rt::keys::AltF12);
    });
    // One answer is enough, as only Alt+F12 opens a box.
    backend.answer(rt::kButtonCancel);
    run();
    const Lines calls = menutest::securityCalls();
    // Searched for rather than compared whole, since the run may record other security calls
    // around it.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "O_TRAERTF 'Tezra:TreeApp' 'TEZRA' 'APP         ' 'Tezra_TreeApp'"),
              calls.end());
    EXPECT_EQ(backend.boxes().size(), 1u);
}

}  // namespace
