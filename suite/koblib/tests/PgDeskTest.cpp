// The server decides what a desk may do: a desk's role reads only its own
// suite user's rights, answers for no one else, and changes nothing but the
// procedures it records, whatever SQL it sends; the administrators' role
// changes everything.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PgServer.h"
#include "PgStore.h"
#include "Security.h"
#include "StoreSettings.h"
#include "kvor.h"
#include "testsupport/ChildProcess.h"

namespace koblib {
namespace {

using ::testing::HasSubstr;

// Each test fills an office of its own as the owner, with rights for ana, for luis and for their
// groups, and then questions it over connections of less standing. A desk's role is tried in three
// ways: raw SQL through psql, a store opened on the desk's URI, and Security, which answers as a
// host would hear it. Tests of refused changes compare the owner's view of the whole store before
// and after, so a side effect in another table shows too. SetUp makes ana's desk last, when the
// user it is tied to exists.
class PgDeskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KOBLIB_NEED_SERVER();
        office_ = std::make_unique<testing::TestOffice>();
        PgStore& store = office_->owned();
        // Filled from the bottom up: groups, the users in them, then what is granted to either. A
        // fatal failure here keeps the test body from running on a half-filled store.
        for (const char* group : {"ADM", "VEN"}) ASSERT_TRUE(store.addGroup(group, "").ok());
        ASSERT_TRUE(store.addUser("ana", std::string("ADM")).ok());
        ASSERT_TRUE(store.addUser("luis", std::string("VEN")).ok());
        const std::pair<GrantScope, Rights> grants[] = {
            {{Grantee::user("ana"), "TEZRA", "Tezra:TreeApp"}, {true, false, true, false}},
            {{Grantee::user("luis"), std::nullopt, std::nullopt}, {true, true, true, false}},
            {{Grantee::group("ADM"), "TEZRA", "Polit:Grupo"}, {false, true, false, false}},
            {{Grantee::everyone(), std::nullopt, "Polit:Todos"}, {false, false, false, true}},
        };
        for (const auto& [scope, rights] : grants) ASSERT_TRUE(store.grant(scope, rights).ok());
        // One control gets a different setting in each group, so that ADM's rule and VEN's can be
        // told apart.
        ASSERT_TRUE(
            store.setControl("ADM", "?Borrar", "Tezra:TreeApp", "TEZRA", ControlSetting::Hidden)
                .ok());
        ASSERT_TRUE(
            store.setControl("VEN", "?Borrar", "Tezra:TreeApp", "TEZRA", ControlSetting::Disabled)
                .ok());
        ASSERT_TRUE(store.addCompany("01", "Una").ok());
        // Only luis is allowed the company; ana's desk must list it without showing this access.
        ASSERT_TRUE(store.allowCompany(std::string("luis"), "01").ok());
        anaUri_ = office_->newDesk(std::string("ana"));
    }

    // What the owner sees in the whole store.
    StoreContents everything() const {
        auto all = office_->owned().contents();
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. A failed
        // read gives empty contents, but the test has already failed by then.
        EXPECT_TRUE(all.ok()) << all.failure().reason;
        return all.ok() ? all.value() : StoreContents{};
    }

    // psql as the role of the URI, one statement; its exit status and what it said.
    static testsupport::ChildOutcome psql(const std::string& uri, const std::string& sql) {
        // No psqlrc is read, and quiet, unaligned, tuples-only output leaves the bare values, so a
        // count of none arrives as "0" and a newline.
        return testsupport::ChildProcess::run(
            {testing::psqlPath(), uri, "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-c", sql});
    }

    std::unique_ptr<testing::TestOffice> office_;
    std::string anaUri_;
};

TEST_F(PgDeskTest, RawSqlFromADeskIsRefusedByTheServerAndChangesNothing) {
    const StoreContents before = everything();
    // The first row would give ana add, change and delete everywhere, since its application,
    // procedure key and procedure are all NULL.
    const std::string attempts[] = {
        "INSERT INTO grants VALUES ('user', 'ana', NULL, NULL, NULL, 1, 1, 1, 0)",
        "UPDATE grants SET may_change = 1",
        "DELETE FROM grants",
        "INSERT INTO users VALUES ('eva', 'ADM')",
        "UPDATE users SET group_code = 'VEN'",
        "DELETE FROM control_security",
        "INSERT INTO procedure_security VALUES ('TEZRA', 'X', 'X')",
        "DELETE FROM company_access",
        "UPDATE koblib_store SET schema_version = 1",
        "INSERT INTO koblib_role_users VALUES (session_user, 'luis')",
        "SELECT * FROM grants",
        "SELECT * FROM users",
        // The owner's role commands, and the administrators' lock.
        "SELECT koblib_map_role(session_user::text, 'luis')",
        "SELECT koblib_grant_roles()",
        "SELECT koblib_lock()",
        "SET ROLE " + office_->database() + "_koblib_admins",
        // Hostile arguments to the one change a desk may make.
        "SELECT koblib_desk_record('TEZRA', repeat('x', 300), 'x', '', '')",
        "SELECT koblib_desk_record(NULL, NULL, NULL, NULL, NULL)",
        "SELECT * FROM koblib_desk_grants('TEZRA', 'luis', NULL)",
        "SELECT * FROM koblib_desk_control('TEZRA', 'VEN', 'X', 'Y')",
    };
    // Each attempt is a new psql process and so a new session; nothing one of them sets carries
    // over to the next.
    for (const std::string& sql : attempts) {
        SCOPED_TRACE(sql);
        const auto result = psql(anaUri_, sql);
        EXPECT_NE(result.exit, 0) << result.out;
        // A failed connection would also exit non-zero, but psql reports that as FATAL; ERROR
        // shows that the statement itself was refused.
        EXPECT_THAT(result.err, HasSubstr("ERROR"));
    }
    EXPECT_EQ(everything(), before);
}

TEST_F(PgDeskTest, AShadowingSearchPathChangesNoAnswer) {
    // A temporary table of the desk's own named like the store's, first on
    // its search path: the store's functions still read the store's.
    const auto result =
        psql(anaUri_,
             "CREATE TEMP TABLE grants (grantee_kind TEXT, grantee TEXT, application TEXT,"
             " procedure_key TEXT, procedure TEXT, may_add INTEGER, may_change INTEGER,"
             " may_delete INTEGER, view_only INTEGER);"
             " INSERT INTO pg_temp.grants VALUES ('user', 'ana', NULL, NULL, NULL, 1, 1, 1, 1);"
             " SET search_path = pg_temp, public;"
             " SELECT count(*) FROM koblib_desk_grants('OTRA', 'ana', 'OTRO');");
    ASSERT_EQ(result.exit, 0) << result.err;
    // No stored grant gives ana OTRO in OTRA, so the true count is 0. The temporary row, with its
    // NULL scope, would have matched.
    EXPECT_EQ(result.out, "0\n");
    // Nor does a function of its own named like the identity check.
    const auto claimed = psql(anaUri_,
                              "CREATE FUNCTION pg_temp.koblib_desk_user(claimed TEXT) RETURNS TEXT"
                              " LANGUAGE sql AS 'SELECT claimed';"
                              " SET search_path = pg_temp, public;"
                              " SELECT count(*) FROM koblib_desk_grants('TEZRA', 'luis', NULL);");
    EXPECT_NE(claimed.exit, 0);
    // The desk's function returns whatever name it is given and would have let luis through; this
    // message can only come from the store's own check.
    EXPECT_THAT(claimed.err, HasSubstr("not \"luis\""));
}

TEST_F(PgDeskTest, ADeskAnswersForItsOwnUserOnlyAndSeesOnlyItsOwnRights) {
    ::testing::internal::CaptureStderr();
    Security desk(testing::storeSettings(anaUri_, 1000));
    EXPECT_EQ(desk.verify("TEZRA:TREEAPP", "TEZRA", "ana"), 1);
    EXPECT_EQ(desk.verify("Polit:Grupo", "TEZRA", "ana"), 1);
    EXPECT_EQ(desk.verify("Polit:Todos", "OTRA", "ana"), 1);
    // None of ana's three ways to a right reaches Otro; luis's open grant does, which the claim
    // below relies on.
    EXPECT_EQ(desk.verify("Otro", "TEZRA", "ana"), 0);
    EXPECT_EQ(desk.controlSecurity("ADM", "?borrar", "Tezra:TreeApp", "TEZRA", -1), "1 ");
    // The group comes back filled with blanks to four characters.
    EXPECT_EQ(desk.userGroup("ana"), "ADM ");
    EXPECT_EQ(desk.serverUser(), "ana");  // what the host sets KOB:USUARIO from
    // Claiming luis, who may run everything, or his group, gets nothing.
    KVOR_SetByte(KOB_A_ADI, 1);
    EXPECT_EQ(desk.verify("Otro", "TEZRA", "luis"), 0);
    // The byte was set to 1 before the call, so 0 shows that a refused verify clears the right
    // instead of leaving an old one standing.
    EXPECT_EQ(KVOR_GetByte(KOB_A_ADI), 0);
    EXPECT_EQ(desk.userGroup("luis"), std::nullopt);
    // VEN's stored setting is Disabled, yet the answer equals the one for ADM's hidden control: a
    // refused question hides the control and gives away nothing of the rule.
    EXPECT_EQ(desk.controlSecurity("VEN", "?borrar", "Tezra:TreeApp", "TEZRA", -1), "1 ");
    EXPECT_EQ(desk.controlSecurity("VEN", "?otro", "Tezra:TreeApp", "TEZRA", -1), "1 ");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, HasSubstr("answers for the suite user \"ana\", not \"luis\""));
    EXPECT_THAT(said, HasSubstr("\"ana\" is in the group \"ADM\", not in the group \"VEN\""));

    // The definition and companies windows show the desk's own, read-only.
    const auto definition = desk.definition("Tezra:TreeApp", "TEZRA", "ana");
    ASSERT_TRUE(definition.ok()) << definition.failure().reason;
    EXPECT_TRUE(definition.value().readOnly);
    // The store holds two groups and a rule for each; ana's desk is shown ADM's alone.
    ASSERT_EQ(definition.value().groups.size(), 1u);
    EXPECT_EQ(definition.value().groups[0].code, "ADM");
    ASSERT_EQ(definition.value().rules.size(), 1u);
    EXPECT_EQ(definition.value().rules[0].group, "ADM");
    const auto companies = desk.companies("ana");
    ASSERT_TRUE(companies.ok()) << companies.failure().reason;
    EXPECT_TRUE(companies.value().readOnly);
    ASSERT_EQ(companies.value().companies.size(), 1u);
    EXPECT_FALSE(companies.value().companies[0].own);  // luis's access is not hers
    // This window's call fails outright for another user, where the calls above answer with a
    // refusal.
    EXPECT_FALSE(desk.companies("luis").ok());
}

TEST_F(PgDeskTest, ARoleMappedToNoUserGetsNoRightAndIsToldWhatToDo) {
    const std::string stranger = office_->newDesk(std::nullopt);
    ::testing::internal::CaptureStderr();
    Security desk(testing::storeSettings(stranger, 1000));
    EXPECT_EQ(desk.verify("Polit:Todos", "TEZRA", "ana"), 0);
    EXPECT_EQ(desk.serverUser(), std::nullopt);
    // Security was never switched on for this procedure; a role that may not read is told it is
    // on, the stricter answer.
    EXPECT_EQ(desk.procedureSecurity("Tezra:TreeApp", "TEZRA"), "1");
    EXPECT_EQ(desk.controlSecurity("ADM", "?otro", "Tezra:TreeApp", "TEZRA", -1), "1 ");
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("\"" + office_->desk(2) +
                          "\" read it, so every right is refused; an administrator maps the role "
                          "to its suite user with koblib-admin map-role " +
                          office_->desk(2) + " USER"));
}

TEST_F(PgDeskTest, ADeskRecordsAProcedureAndNothingElse) {
    StoreContents expected = everything();
    Security desk(testing::storeSettings(anaUri_, 1000));
    // Recorded twice on purpose: the second call must add no row. The name holds a byte outside
    // ASCII, which has to come back from the server unchanged.
    desk.record("Polit:Definici\xF3n", "POLIT", "TEZRA", "O_POLDEF");
    desk.record("Polit:Definici\xF3n", "POLIT", "TEZRA", "O_POLDEF");
    // The row begins with the application, which record takes third.
    expected.procedures.push_back({"TEZRA", "Polit:Definici\xF3n", "POLIT", "O_POLDEF"});
    EXPECT_EQ(everything(), expected);
}

TEST_F(PgDeskTest, ADesksChangeIsRefusedNamingTheAdministratorsRoleWhichMayMakeIt) {
    auto desk = testing::TestOffice::open(anaUri_);
    ASSERT_TRUE(desk);
    EXPECT_TRUE(desk->desk());
    EXPECT_TRUE(desk->readOnly());
    const StoreContents before = everything();
    // Open in both application and procedure, this grant would let ana run everything.
    const auto refused = desk->grant({Grantee::user("ana"), std::nullopt, std::nullopt}, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_THAT(refused.failure().reason,
                HasSubstr("did not let the server role \"" + office_->desk(1) +
                          "\" change it: security is changed connected with a role of the "
                          "administrators' group \"" +
                          office_->database() + "_koblib_admins\""));
    EXPECT_EQ(everything(), before);

    auto admin = testing::TestOffice::open(office_->adminUri());
    ASSERT_TRUE(admin);
    EXPECT_FALSE(admin->desk());
    EXPECT_FALSE(admin->readOnly());
    // The same grant as the desk was refused. Its rights are all false, yet it still permits
    // running: Otro, which no earlier grant gave ana, answers 1 below.
    ASSERT_TRUE(admin->grant({Grantee::user("ana"), std::nullopt, std::nullopt}, {}).ok());
    Security host(testing::storeSettings(anaUri_, 1000));
    EXPECT_EQ(host.verify("Otro", "TEZRA", "ana"), 1);
}

TEST_F(PgDeskTest, NoDeskBecomesAnAdministratorNorAnAdministratorADesk) {
    PgStore& owner = office_->owned();
    const auto deskUp = owner.makeAdministrator(office_->desk(1));
    ASSERT_FALSE(deskUp.ok());
    EXPECT_THAT(deskUp.failure().reason, HasSubstr("is a desk's"));
    // An administrator mapped to a user answers for that user, and stays no desk.
    ASSERT_TRUE(owner.mapRole(office_->admin(), "luis").ok());
    // Opened after the mapping, so the session sees the role as it now stands.
    auto admin = testing::TestOffice::open(office_->adminUri());
    ASSERT_TRUE(admin && !admin->desk());
    // A desk unmapped is no desk: it reads nothing at all.
    ASSERT_TRUE(owner.unmapRole(office_->desk(1)).ok());
    // Ana's grants are untouched; only the tie between role and user is gone, and that alone turns
    // 1 into 0.
    Security gone(testing::storeSettings(anaUri_, 1000));
    EXPECT_EQ(gone.verify("Tezra:TreeApp", "TEZRA", "ana"), 0);
    // The user exists but the server role does not, and mapping needs both.
    EXPECT_FALSE(owner.mapRole("nobody_at_all", "ana").ok());
    EXPECT_TRUE(owner.setUpRoles().ok());  // again: nothing changes
}

}  // namespace
}  // namespace koblib
