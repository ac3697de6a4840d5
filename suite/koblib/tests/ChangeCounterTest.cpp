// The store's change counter on both backends: every change to its security
// data moves it, whoever makes it, and nothing else does.

#include <gtest/gtest.h>

#include <functional>

#include "Backends.h"

namespace koblib {
namespace {

// The first test names this procedure and application in its calls; the SQL cases further down use
// rows of their own.
constexpr const char* kMenu = "Tezra:TreeApp";
constexpr const char* kApp = "TEZRA";

// Each test has an empty store of its own. store_ stays open for the whole test while
// runAsAnotherProgram() works beside it, so count() must notice changes that did not pass through
// store_.
class ChangeCounterTest : public ::testing::TestWithParam<testing::Backend> {
  protected:
    void SetUp() override {
        // Comes first because making a BackendStore for PostgreSQL already needs the server. A
        // skip or a failed ASSERT here also keeps the test body from running, so the tests may use
        // store_ without a null check.
        KOBLIB_NEED_BACKEND(GetParam());
        backing_ = std::make_unique<testing::BackendStore>(GetParam());
        store_ = backing_->open();
        ASSERT_NE(store_, nullptr);
    }

    // Gives -1 when the counter cannot be read, after failing the test. That is no real count,
    // since a new store starts at 0.
    std::int64_t count() {
        const auto counted = store_->changeCount();
        EXPECT_TRUE(counted.ok()) << counted.failure().reason;
        return counted.ok() ? counted.value() : -1;
    }

    // Declared before store_ so that it is destroyed after it: the open store goes before the file
    // or database beneath it.
    std::unique_ptr<testing::BackendStore> backing_;
    std::unique_ptr<StoreBackend> store_;
};
KOBLIB_ON_BOTH_BACKENDS(ChangeCounterTest);

// Drops the value, so that calls with different result types all fit the one bool signature of
// Case::act.
template <class T>
bool worked(const Outcome<T>& outcome) {
    return outcome.ok();
}

// In order, each on the store the rows before it left.
TEST_P(ChangeCounterTest, EveryChangeMovesItAndReadsAndChangesOfNothingDoNot) {
    // works and moves are separate because a call can succeed and still change nothing, as
    // recording the same procedure twice does.
    struct Case {
        const char* name;
        std::function<bool(StoreBackend&)> act;  // true when it worked
        bool works;
        bool moves;
    };
    // The grant and the revoke near the end share this scope, so the revoke finds the row the
    // grant stored. Both lambdas hold it by reference, so it must outlive the table.
    const GrantScope scope{Grantee::user("ana"), kApp, kMenu};
    // The order matters. The repeated calls leave the counter alone only because an earlier row
    // already made the same change, and the removals at the end need what earlier rows stored.
    const Case cases[] = {
        {"add a group", [](StoreBackend& s) { return worked(s.addGroup("G", "Grupo")); }, true,
         true},
        {"describe it anew", [](StoreBackend& s) { return worked(s.addGroup("G", "Otro")); }, true,
         true},
        {"add a user", [](StoreBackend& s) { return worked(s.addUser("ana", std::string("G"))); },
         true, true},
        {"put her in no group",
         [](StoreBackend& s) { return worked(s.setUserGroup("ana", std::nullopt)); }, true, true},
        {"grant",
         [&](StoreBackend& s) {
             return worked(s.grant(scope, {true, true, false, false}));
         },
         true, true},
        {"record a procedure",
         [](StoreBackend& s) {
             return worked(s.recordProcedure(kMenu, "POL", kApp, "TEZRA_TREE"));
         },
         true, true},
        {"record it again",
         [](StoreBackend& s) {
             return worked(s.recordProcedure(kMenu, "POL", kApp, "TEZRA_TREE"));
         },
         true, false},
        {"switch security on",
         [](StoreBackend& s) { return worked(s.setProcedureSecurity(kMenu, kApp, true)); }, true,
         true},
        {"switch it on again",
         [](StoreBackend& s) { return worked(s.setProcedureSecurity(kMenu, kApp, true)); }, true,
         false},
        {"hide a control",
         [](StoreBackend& s) {
             // This setting stays stored until the last row removes group G together with it.
             return worked(s.setControl("G", "?Button4", kMenu, kApp, ControlSetting::Hidden));
         },
         true, true},
        {"free a control that had nothing stored",
         [](StoreBackend& s) {
             // Unrestricted is the state of a control with no stored row, and ?Button7 never had
             // one, so there is nothing to delete and nothing to count.
             return worked(
                 s.setControl("G", "?Button7", kMenu, kApp, ControlSetting::Unrestricted));
         },
         true, false},
        {"add a company", [](StoreBackend& s) { return worked(s.addCompany("01", "Uno")); }, true,
         true},
        {"let everyone reach it",
         [](StoreBackend& s) { return worked(s.allowCompany(std::nullopt, "01")); }, true, true},
        {"and again", [](StoreBackend& s) { return worked(s.allowCompany(std::nullopt, "01")); },
         true, false},
        {"read every answer and list",
         [](StoreBackend& s) {
             // The && chain stops at the first read that fails, so the row works only if every one
             // of them does.
             return worked(s.grantFor(kMenu, kApp, "ana")) &&
                    worked(s.securityDefined(kMenu, kApp)) &&
                    worked(s.controlSetting("G", "?Button4", kMenu, kApp)) &&
                    worked(s.groupOf("ana")) && worked(s.groups()) &&
                    worked(s.controlRules(kMenu, kApp)) && worked(s.companyReach("ana")) &&
                    worked(s.contents());
         },
         true, false},
        {"a refused change", [](StoreBackend& s) { return worked(s.removeCompany("99")); }, false,
         false},
        {"a transaction refused after a write",
         [](StoreBackend& s) {
             // Adding group H succeeds, then the user is refused because no group NONE exists.
             // Returning that failure undoes the whole transaction, and the step the counter took
             // for H must go with it.
             return worked(s.transaction([](StoreOperations& o) {
                 auto done = o.addGroup("H", "");
                 if (done.ok()) done = o.addUser("luis", std::string("NONE"));
                 return done;
             }));
         },
         false, false},
        {"deny the company",
         [](StoreBackend& s) { return worked(s.denyCompany(std::nullopt, "01")); }, true, true},
        {"remove the company", [](StoreBackend& s) { return worked(s.removeCompany("01")); }, true,
         true},
        {"revoke", [&](StoreBackend& s) { return worked(s.revoke(scope)); }, true, true},
        {"remove the user", [](StoreBackend& s) { return worked(s.removeUser("ana")); }, true,
         true},
        {"remove the group with its control",
         [](StoreBackend& s) { return worked(s.removeGroup("G")); }, true, true},
    };
    // Neither making the tables nor opening the store may count as a change.
    EXPECT_EQ(count(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t before = count();
        EXPECT_EQ(c.act(*store_), c.works);
        const std::int64_t after = count();
        // Needed beside the next check, which alone would let the counter fall: from 4 to 3,
        // "after > before" is false, just as a row with moves false expects. Together they demand
        // exactly 4 there, and 5 or more where moves is true.
        EXPECT_GE(after, before);
        EXPECT_EQ(after > before, c.moves) << before << " then " << after;
    }
}

// Triggers, not KOBLIB's code, move it: a change made past KOBLIB to any of
// the security tables is counted; one that changes no row, or is rolled
// back, is not.
TEST_P(ChangeCounterTest, AnotherProgramsChangeToAnySecurityTableMovesIt) {
    struct Case {
        const char* sql;
        bool moves;
    };
    // The inserts fill all eight tables first, so that each UPDATE without a WHERE meets a row.
    // Four statements that leave no change follow, then deletes that take rows naming others
    // first, such as users before user_groups. An INSERT that selects no row still fires a
    // statement-level trigger in PostgreSQL, so that case matters.
    const Case cases[] = {
        {"INSERT INTO procedures VALUES ('TEZRA', 'K', 'k', 'POL', 'TEZRA_K')", true},
        {"INSERT INTO user_groups VALUES ('G', '')", true},
        {"INSERT INTO users VALUES ('ana', 'G')", true},
        {"INSERT INTO grants VALUES ('everyone', '', NULL, NULL, NULL, 1, 1, 1, 0)", true},
        {"INSERT INTO procedure_security VALUES ('TEZRA', 'K', 'k')", true},
        {"INSERT INTO control_security VALUES ('TEZRA', 'G', 'K', 'k', 'C', 'c', '1 ')", true},
        {"INSERT INTO companies VALUES ('01', 'Uno')", true},
        {"INSERT INTO company_access VALUES (NULL, '01')", true},
        {"UPDATE procedures SET module = 'OTRO'", true},
        {"UPDATE user_groups SET description = 'Grupo'", true},
        {"UPDATE users SET group_code = NULL", true},
        {"UPDATE grants SET view_only = 1", true},
        {"UPDATE procedure_security SET procedure = 'K'", true},
        {"UPDATE control_security SET setting = '1D'", true},
        {"UPDATE companies SET name = 'Otra'", true},
        {"UPDATE company_access SET user_name = 'ana'", true},
        {"UPDATE grants SET may_add = 0 WHERE grantee = 'nadie'", false},
        {"DELETE FROM users WHERE name = 'nadie'", false},
        {"INSERT INTO user_groups SELECT 'X', '' WHERE 1 = 0", false},
        {"BEGIN; INSERT INTO user_groups VALUES ('R', ''); ROLLBACK", false},
        {"DELETE FROM company_access", true},
        {"DELETE FROM companies", true},
        {"DELETE FROM control_security", true},
        {"DELETE FROM procedure_security", true},
        {"DELETE FROM grants", true},
        {"DELETE FROM users", true},
        {"DELETE FROM user_groups", true},
        {"DELETE FROM procedures", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const std::int64_t before = count();
        // The change is made outside store_, yet the next count() reads through store_, so a
        // number remembered from before would fail here.
        backing_->runAsAnotherProgram(c.sql);
        EXPECT_EQ(count() > before, c.moves);
    }
    // SQLite has no TRUNCATE statement, and in PostgreSQL it fires no DELETE trigger, so it needs
    // a trigger of its own. Both tables are already empty here, and it must count even so.
    if (GetParam() == testing::Backend::Postgresql) {
        const std::int64_t before = count();
        backing_->runAsAnotherProgram("TRUNCATE company_access, companies");
        EXPECT_GT(count(), before) << "TRUNCATE";
    }
}

// A counter another program spoilt cannot vouch for the store.
TEST_P(ChangeCounterTest, ACounterThatIsGoneOrNoNumberFailsToRead) {
    std::vector<const char*> spoils = {"DELETE FROM change_counter"};
    // Only SQLite keeps any value in an INTEGER column.
    if (GetParam() == testing::Backend::Sqlite)
        spoils.push_back("INSERT OR REPLACE INTO change_counter VALUES (1, 'many')");
    // Both spoils hit the same store in turn. The second works after the first because INSERT OR
    // REPLACE adds the row when there is none to replace.
    for (const char* spoil : spoils) {
        SCOPED_TRACE(spoil);
        backing_->runAsAnotherProgram(spoil);
        // Opened anew, as by a program started after the damage. Opening is expected to succeed;
        // only reading the counter fails.
        const auto counted = backing_->open()->changeCount();
        ASSERT_FALSE(counted.ok());
        EXPECT_EQ(counted.failure().kind, FailureKind::Corrupt);
        EXPECT_EQ(counted.failure().reason,
                  "koblib: the store's change counter is missing or not a number");
    }
}

}  // namespace
}  // namespace koblib
