// The calls to KOBLIB: each passes the roles and text forms KOBLIB expects,
// with the globals as they stand at the call.

#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "components/Globals.h"
#include "components/Security.h"
#include "kvor.h"
#include "runtime/Queue.h"
#include "testing/Fakes.h"

namespace {

void set(KvorText global, std::string_view text) {
    KVOR_SetText(global, text.data(), text.size());
}

class SecurityTest : public ::testing::Test {
  protected:
    // POL and G1 are shorter than their fields, so the tests can tell padded from unpadded forms.
    void SetUp() override {
        fakes::reset();
        set(KOB_APLICACION, "POL");
        set(KOB_USUARIO, "ana");
        set(KOB_GRUPO, "G1");
    }
    void TearDown() override { fakes::reset(); }
};

TEST_F(SecurityTest, EachCallPassesItsRolesInKoblibsForms) {
    struct Record {
        char name[41];
    };
    rt::Queue<Record> controls, fields;
    struct Case {
        // A std::function because the last case captures the two queues, which a plain function
        // pointer could not do.
        std::function<void()> call;
        const char* line;
    };
    // The lines show the expected forms: POL padded to 12 characters, G1 to 4, ana unpadded, and
    // procedure names without the trailing blanks given in the first two cases.
    const Case cases[] = {
        {[] { components::verify("Tezra:TreeApp  "); },
         "O_VERIFI 'Tezra:TreeApp' 'POL         ' 'ana'"},
        {[] { components::mayRun("Tpol:Config "); },
         "KOBLIB_MayRun 'Tpol:Config' 'POL         ' 'ana'"},
        {[] { components::procedureSecurity("Tezra:TreeApp"); },
         "LEERSPR 'Tezra:TreeApp' 'POL         '"},
        {[] { components::controlSecurity("?loc:find", "Tezra:TreeApp"); },
         "LEERSCC 'G1  ' '?loc:find' 'Tezra:TreeApp' 'POL         ' -1"},
        {[] { components::recordProcedure("Tezra:TreeApp", "TEZRA", "Tezra_TreeApp"); },
         "O_TRAERTF 'Tezra:TreeApp' 'TEZRA' 'POL         ' 'Tezra_TreeApp'"},
        {[&] { components::defineSecurity(controls, fields); }, "KOB045 controls fields"},
    };
    for (const Case& c : cases) {
        fakes::calls().clear();  // names too
        // The clear above also forgets the names, so both queues are named again for every case;
        // the KOB045 line depends on them.
        fakes::calls().name(&controls, "controls");
        fakes::calls().name(&fields, "fields");
        c.call();
        EXPECT_THAT(fakes::calls().lines(), ::testing::ElementsAre(c.line));
    }
}

TEST_F(SecurityTest, GlobalsAreReadAtEveryCall) {
    components::verify("KOB045");
    set(KOB_APLICACION, "OTRA");
    set(KOB_USUARIO, "luis");
    // Same argument, new globals: the second line must show OTRA and luis, so a value kept from
    // the first call would fail.
    components::verify("KOB045");
    EXPECT_THAT(fakes::calls().lines(),
                ::testing::ElementsAre("O_VERIFI 'KOB045' 'POL         ' 'ana'",
                                       "O_VERIFI 'KOB045' 'OTRA        ' 'luis'"));
}

TEST_F(SecurityTest, AnswersComeBackAsGiven) {
    fakes::koblibAnswers().verify = 0;
    fakes::koblibAnswers().procedureSecurity = "1";
    // Both characters, restriction then view, have to come back unchanged; the wrapper does not
    // interpret them.
    fakes::koblibAnswers().controlSecurity = "1D";
    EXPECT_FALSE(components::verify("Tezra:TreeApp"));
    EXPECT_EQ(components::procedureSecurity("Tezra:TreeApp"), "1");
    EXPECT_EQ(components::controlSecurity("?Button7", "Tezra:TreeApp"), "1D");
    fakes::koblibAnswers().verify = 1;
    EXPECT_TRUE(components::verify("Tezra:TreeApp"));
}

}  // namespace
