/*
 * Checks the small helper classes directly, without a window: error recording, text translation
 * and fuzzy matching.
 */
#include <gtest/gtest.h>

#include "classlib/ErrorClass.h"
#include "classlib/ErrorStatusClass.h"
#include "classlib/FuzzyClass.h"
#include "classlib/TranslatorClass.h"

namespace {

TEST(ErrorClass, KeepsAndClearsTheProcedureName) {
    ErrorStatusClass status;
    ErrorClass errors;
    errors.Init(status);
    EXPECT_EQ(errors.Status(), &status);
    errors.SetProcedureName("Tezra:TreeApp");
    EXPECT_EQ(errors.ProcedureName(), "Tezra:TreeApp");
    // Throw raises no C++ exception; it fills the status and returns, so the test carries on.
    errors.Throw(33, "file not found");
    EXPECT_EQ(status.Code(), 33);
    EXPECT_EQ(status.Message(), "file not found");
    errors.SetProcedureName();
    EXPECT_EQ(errors.ProcedureName(), "");
}

TEST(TranslatorClass, TranslatesKnownTextsOnly) {
    TranslatorClass t;
    t.Init();
    EXPECT_EQ(t.Translate("Politicas"), "Politicas");
    t.AddTranslation("Politicas", "Policies");
    EXPECT_EQ(t.Translate("Politicas"), "Policies");
    // Kill empties the entries, so the text translates to itself again.
    t.Kill();
    EXPECT_EQ(t.Translate("Politicas"), "Politicas");
}

TEST(FuzzyClass, OptionsChangeHowTextsMatch) {
    FuzzyClass f;
    f.Init();
    // Init leaves the options at 0, so case counts and the pattern is not found.
    EXPECT_EQ(f.Match("Ayuda", "ayuda"), 0);
    f.SetOption(1, 1);
    f.SetOption(2, 0);
    EXPECT_EQ(f.Option(1), 1);
    EXPECT_EQ(f.Match("Ayuda", "ayuda"), 100);
    // The score is 3 of 21 characters, 300 / 21 = 14 after rounding down.
    EXPECT_GT(f.Match("Buscar Ayuda sobre...", "ayu"), 0);
    f.SetOption(2, 1);
    // The match is followed by "d" instead of a space, so it is no whole word.
    EXPECT_EQ(f.Match("Buscar Ayuda sobre...", "ayu"), 0);
    EXPECT_GT(f.Match("Buscar Ayuda sobre...", "ayuda"), 0);
    f.SetOption(200, 1);  // unknown options are ignored
    EXPECT_EQ(f.Option(200), 0);
}

}  // namespace
