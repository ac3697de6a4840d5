// The typed view of KVOR's globals, over the fake KVOR's store.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "components/Globals.h"
#include "kvor.h"
#include "testing/Fakes.h"

namespace {

// Resets the fakes before and after each test, so that no global set in one test reaches the next.
class GlobalsTest : public ::testing::Test {
  protected:
    void SetUp() override { fakes::reset(); }
    void TearDown() override { fakes::reset(); }

    static void set(KvorText global, std::string_view text) {
        KVOR_SetText(global, text.data(), text.size());
    }
    // The buffer is wider than the fields read with it, and the returned size sets the length, so
    // padding stays visible to the comparison.
    static std::string raw(KvorText global) {
        char buffer[300];
        return std::string(buffer, KVOR_GetText(global, buffer, sizeof buffer));
    }
};

// Each fixed-width global is read whole, its last character included.
TEST_F(GlobalsTest, FixedWidthGlobalsAreReadToTheirLastCharacter) {
    struct Case {
        KvorText global;
        std::size_t width;
        std::string (*read)();
    };
    const Case cases[] = {
        {GLO_BOTON, 40, [] { return std::string(components::gloBoton().view()); }},
        {KOB_APLICACION, 12, [] { return std::string(components::kobAplicacion().view()); }},
        {KOB_GRUPO, 4, [] { return std::string(components::kobGrupo().view()); }},
        {KOB_PROCESO, 25, [] { return std::string(components::kobProceso().view()); }},
        {KOB_CNFOPCION, 60, [] { return std::string(components::kobCnfopcion().view()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Fills the field exactly: 2 + (width - 3) + 1 characters, so for KOB_GRUPO's 4 it is a
        // blank, a, x and \xF1. The leading blank and the non-ASCII last byte would reveal
        // trimming or a cut.
        const std::string full = " a" + std::string(c.width - 3, 'x') + "\xF1";
        set(c.global, full);
        EXPECT_EQ(c.read(), full);
    }
}

TEST_F(GlobalsTest, MenuSwitchesSitAtCharactersOneAndThirtyFour) {
    set(GLO_BOTON, "S" + std::string(32, ' ') + "s");
    // at() counts from 1: S is character 1, the 32 blanks fill 2 to 33, and s is character 34.
    EXPECT_EQ(components::gloBoton().at(1), 'S');
    EXPECT_EQ(components::gloBoton().at(34), 's');
}

TEST_F(GlobalsTest, TextsSetAreCutOrPaddedToTheField) {
    components::setKobProceso("Tezra:TreeApp");
    // The name has 13 characters and the field 25, so 12 blanks are added.
    EXPECT_EQ(raw(KOB_PROCESO), "Tezra:TreeApp" + std::string(12, ' '));
    components::setGloTipoplt(std::string(30, 'T'));
    EXPECT_EQ(raw(GLO_TIPOPLT), std::string(20, 'T'));
    // An empty text must blank the field rather than leave the earlier T's in it.
    components::setGloTipoplt("");
    EXPECT_EQ(raw(GLO_TIPOPLT), std::string(20, ' '));
}

TEST_F(GlobalsTest, NulTerminatedGlobalsComeUnpaddedAndWhole) {
    set(KOB_USUARIO, "ana ");
    EXPECT_EQ(components::kobUsuario(), "ana ");
    // The longest text that fits, which needs the extra byte nulText() keeps for the NUL.
    const std::string longest(kKvorNulTextCapacity, 'u');
    set(KOB_USUARIO, longest);
    EXPECT_EQ(components::kobUsuario(), longest);
    set(KOB_OCULTAARBOL, "1");
    EXPECT_EQ(components::kobOcultaArbol(), "1");
}

TEST_F(GlobalsTest, AccessRightsComeInTheirOrder) {
    // Four different values, so that two swapped fields would fail.
    KVOR_SetByte(KOB_A_ADI, 1);
    KVOR_SetByte(KOB_A_MOD, 2);
    KVOR_SetByte(KOB_A_BOR, 3);
    KVOR_SetByte(KOB_A_VERONLY, 4);
    const auto rights = components::accessRights();
    EXPECT_EQ(rights.add, 1);
    EXPECT_EQ(rights.change, 2);
    EXPECT_EQ(rights.remove, 3);
    EXPECT_EQ(rights.viewOnly, 4);
}

TEST_F(GlobalsTest, RequestAndResponseAreTheCallingThreads) {
    components::setGlobalRequest(2);
    components::setGlobalResponse(7);
    // 99 differs from the expected 0, so the checks fail if the other thread's reads never reach
    // these variables.
    std::uint8_t otherRequest = 99, otherResponse = 99;
    std::uint8_t* otherVcr = nullptr;
    std::thread([&] {
        otherRequest = components::globalRequest();
        otherResponse = components::globalResponse();
        otherVcr = components::vcrRequest();
    }).join();
    EXPECT_EQ(components::globalRequest(), 2);
    EXPECT_EQ(components::globalResponse(), 7);
    EXPECT_EQ(otherRequest, 0);
    EXPECT_EQ(otherResponse, 0);
    EXPECT_NE(components::vcrRequest(), nullptr);
    // Only the addresses are compared; the other thread has ended, so its variable must not be
    // read.
    EXPECT_NE(otherVcr, components::vcrRequest());
}

TEST_F(GlobalsTest, WindowRequestNumberIsSigned) {
    // A negative number would come back changed if a step on the way treated it as unsigned and
    // widened it.
    KVOR_SetQvariaWindowRequest(-5);
    EXPECT_EQ(components::windowRequestNumber(), -5);
}

}  // namespace
