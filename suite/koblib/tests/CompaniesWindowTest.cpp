// KOB070's window on the headless backend over a real store: who may change
// their access, that the save itself refuses anyone else, what a change
// writes, and what is left alone.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Backends.h"
#include "CompaniesWindow.h"
#include "StoreFiles.h"
#include "StoreSettings.h"
#include "kvor.h"
#include "runtime/HeadlessBackend.h"
#include "runtime/Journal.h"

namespace koblib {
namespace {

using W = CompaniesWindow;

constexpr const char* kApp = "TEZRA       ";

class CompaniesWindowTest : public ::testing::TestWithParam<testing::Backend> {
  protected:
    void SetUp() override {
        KOBLIB_NEED_BACKEND(GetParam());
        backing_ = std::make_unique<testing::BackendStore>(GetParam());
        security_ = std::make_unique<Security>(testing::storeSettings(backing_->location(), 1000));
        auto store = backing_->open();
        ASSERT_NE(store, nullptr);
        for (const char* user : {"ana", "luis"}) ASSERT_TRUE(store->addUser(user, {}).ok());
        ASSERT_TRUE(store->addGroup("ADM", "").ok());
        ASSERT_TRUE(store->setUserGroup("luis", std::string("ADM")).ok());
        for (const char* code : {"01", "02", "03"}) ASSERT_TRUE(store->addCompany(code, code).ok());
        ASSERT_TRUE(store->allowCompany(std::nullopt, "01").ok());
        ASSERT_TRUE(store->allowCompany(std::string("ana"), "03").ok());
        // ana may only look; luis's group may change.
        ASSERT_TRUE(
            store->grant({Grantee::user("ana"), "TEZRA", "KOB070"}, {false, false, false, true})
                .ok());
        ASSERT_TRUE(
            store->grant({Grantee::group("ADM"), "TEZRA", "KOB070"}, {false, true, false, false})
                .ok());
        rt::setBackend(&backend_);
    }
    void TearDown() override { rt::setBackend(nullptr); }

    std::vector<CompanyReach> reach(const char* user) {
        return security_->companies(user).value().companies;
    }

    std::unique_ptr<testing::BackendStore> backing_;
    std::unique_ptr<Security> security_;
    rt::HeadlessBackend backend_;
};
KOBLIB_ON_BOTH_BACKENDS(CompaniesWindowTest);

TEST_P(CompaniesWindowTest, AUserWithoutTheChangeRightOnlyLooks) {
    rt::WindowSnapshot seen;
    backend_.then([&](rt::HeadlessUser& user) {
        seen = user.seen();
        user.acceptRow(W::kCompanies, 3);  // would take her access to 03
        user.press(W::kClose);
    });
    W window(*security_, "ana", kApp);
    window.run();
    EXPECT_FALSE(window.editable());
    EXPECT_TRUE(seen.control(W::kToggle)->disabled);
    EXPECT_TRUE(seen.control(W::kSave)->disabled);
    EXPECT_EQ(seen.control(W::kMessage)->text,
              "Solo consulta: su permiso para KOB070 no incluye modificar.");
    EXPECT_TRUE(reach("ana")[2].own);
    EXPECT_TRUE(backend_.boxes().empty());
}

TEST_P(CompaniesWindowTest, AUserWithTheChangeRightGivesAndTakesTheirOwnAccess) {
    KVOR_SetByte(KOB_A_MOD, 7);
    backend_.answer(rt::kButtonOk);  // the box about access every user has
    rt::WindowSnapshot changed;
    backend_.then([&](rt::HeadlessUser& user) {
        user.choose(W::kCompanies, 2);
        user.press(W::kToggle);            // gives 02
        user.acceptRow(W::kCompanies, 1);  // 01 is everyone's: only a box
    });
    backend_.then([&](rt::HeadlessUser& user) {
        changed = user.seen();
        user.press(W::kSave);
        user.press(W::kClose);
    });
    W window(*security_, "luis", kApp);
    window.run();
    EXPECT_TRUE(window.editable());
    EXPECT_THAT(changed.control(W::kCompanies)->rows[1].text,
                ::testing::EndsWith("S\xED  (cambiado)"));
    ASSERT_EQ(backend_.boxes().size(), 1u);
    EXPECT_EQ(backend_.boxes()[0].lines().front(),
              "Todos los usuarios alcanzan esta compa\xF1\xED"
              "a.");
    const auto after = reach("luis");
    EXPECT_TRUE(after[0].everyone);
    EXPECT_TRUE(after[1].own);
    EXPECT_FALSE(after[2].own);
    EXPECT_TRUE(reach("ana")[2].own);  // another user's access is untouched
    EXPECT_EQ(KVOR_GetByte(KOB_A_MOD), 7);
}

// The save checks the right itself, inside its change: called without the
// window, and for a user whose grant lost the right after the window opened.
TEST_P(CompaniesWindowTest, TheSaveRefusesAUserWithoutTheChangeRight) {
    ASSERT_TRUE(backing_->open()->addUser("eva", {}).ok());
    for (const char* who : {"ana", "eva"}) {  // view only, no grant
        SCOPED_TRACE(who);
        const auto saved = security_->setCompanyAccess(who, kApp, {{"02", true}, {"03", false}});
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.failure().kind, FailureKind::Refused);
        EXPECT_EQ(saved.failure().reason,
                  "koblib: the user \"" + std::string(who) +
                      "\" may not change their access to companies: the grant for KOB070 does "
                      "not carry the change right");
        const auto after = reach(who);
        EXPECT_FALSE(after[1].own);
        EXPECT_EQ(after[2].own, std::string(who) == "ana");
    }

    backend_.answer(rt::kButtonOk);  // what failed
    backend_.answer(rt::kButtonNo);  // whether to save before closing
    backend_.then([&](rt::HeadlessUser& user) {
        user.choose(W::kCompanies, 2);
        user.press(W::kToggle);  // would give 02
    });
    backend_.then([&](rt::HeadlessUser& user) {
        auto other = backing_->open();
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(
            other->grant({Grantee::group("ADM"), "TEZRA", "KOB070"}, {false, false, false, true})
                .ok());
        user.press(W::kSave);
    });
    backend_.then([&](rt::HeadlessUser& user) { user.close(); });
    W window(*security_, "luis", kApp);
    window.run();
    ASSERT_EQ(backend_.boxes().size(), 2u);
    EXPECT_THAT(backend_.boxes()[0].lines(),
                ::testing::ElementsAre("No se guard\xF3 nada.",
                                       "koblib: the user \"luis\" may not change their access to "
                                       "companies: the grant for KOB070 does not carry the change "
                                       "right"));
    EXPECT_FALSE(reach("luis")[1].own);
}

// With a journal that cannot take the save's lines, the access is not
// changed: the lines are written before the commit.
TEST_P(CompaniesWindowTest, ASaveTheJournalCannotHoldIsNotMade) {
    ASSERT_TRUE(rt::openJournal("/dev/full"));
    backend_.answer(rt::kButtonOk);  // what failed
    backend_.answer(rt::kButtonNo);  // whether to save before closing
    backend_.then([&](rt::HeadlessUser& user) {
        user.choose(W::kCompanies, 2);
        user.press(W::kToggle);  // would give 02
        user.press(W::kSave);
    });
    backend_.then([&](rt::HeadlessUser& user) { user.close(); });
    W(*security_, "luis", kApp).run();
    rt::closeJournal();
    ASSERT_EQ(backend_.boxes().size(), 2u);
    EXPECT_THAT(
        backend_.boxes()[0].lines(),
        ::testing::ElementsAre("No se guard\xF3 nada.",
                               "koblib: the journal cannot be written, so the change is not made"));
    EXPECT_FALSE(reach("luis")[1].own);
}

// Closing with a change not saved asks; No leaves the store as it was.
TEST_P(CompaniesWindowTest, ClosingWithAChangeAsksFirst) {
    for (const auto answer : {rt::kButtonNo, rt::kButtonYes}) {
        SCOPED_TRACE(rt::buttonName(answer));
        backend_.reset();
        backend_.answer(answer);
        backend_.then([&](rt::HeadlessUser& user) {
            user.acceptRow(W::kCompanies, 3);  // gives 03
            user.close();
        });
        W window(*security_, "luis", kApp);
        window.run();
        ASSERT_EQ(backend_.boxes().size(), 1u);
        EXPECT_EQ(reach("luis")[2].own, answer == rt::kButtonYes);
    }
}

}  // namespace
}  // namespace koblib
