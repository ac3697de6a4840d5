#pragma once

// The rows of a store as the first version of KOBLIB wrote them (schema 1:
// grants to users by name, a table of group members), and what a store
// brought up to date from them must answer, on either backend.

#include <gtest/gtest.h>

#include "StoreBackend.h"

namespace koblib::testing {

inline constexpr const char* kSchemaOneRows = R"sql(
    INSERT INTO user_groups VALUES ('ADM', 'Administradores');
    INSERT INTO group_members VALUES ('ana', 'ADM');
    INSERT INTO grants VALUES ('TEZRA', 'ana', 'TEZRA:TREEAPP', 1, 0, 1, 0);
    INSERT INTO grants VALUES (NULL, NULL, NULL, 0, 0, 0, 1);
    INSERT INTO grants VALUES ('TEZRA', 'luis', NULL, 1, 1, 1, 0);
    INSERT INTO procedure_security VALUES ('TEZRA', 'TEZRA:TREEAPP');
    INSERT INTO control_security VALUES ('TEZRA', 'VEN', 'TEZRA:TREEAPP', '?BUTTON4', '1D');
    INSERT INTO companies VALUES ('01', 'Uno');
    INSERT INTO company_access VALUES ('pedro', '01');
)sql";

inline void expectSchemaOneAnswers(StoreBackend& store) {
    // ana's own grant for the menu counts before everyone's grant.
    EXPECT_EQ(store.grantFor("Tezra:TreeApp", "TEZRA", "ana").value(),
              (Rights{true, false, true, true}));
    EXPECT_EQ(store.grantFor("Otro", "TEZRA", "ana").value(), (Rights{false, false, false, true}));
    EXPECT_EQ(store.grantFor("Otro", "TEZRA", "luis").value(), (Rights{true, true, true, true}));
    EXPECT_TRUE(store.securityDefined("tezra:treeapp", "TEZRA").value());
    EXPECT_EQ(store.controlSetting("VEN", "?Button4", "Tezra:TreeApp", "TEZRA").value(), "1D");
    EXPECT_EQ(store.groupOf("ana").value(), "ADM");

    const auto contents = store.contents().value();
    // Every user the store knew of by name, the control's group made a group.
    EXPECT_EQ(contents.users, (std::vector<User>{{"ana", "ADM"}, {"luis", {}}, {"pedro", {}}}));
    EXPECT_EQ(contents.groups, (std::vector<Group>{{"ADM", "Administradores"}, {"VEN", ""}}));
    ASSERT_EQ(contents.access.size(), 1u);
    // Counting starts with the migration that brings the counter: the rows
    // already there are where it starts from.
    EXPECT_EQ(store.changeCount().value(), 0);
}

// A store brought up to date counts its changes.
inline void expectChangesCounted(StoreBackend& store) {
    const auto before = store.changeCount().value();
    EXPECT_TRUE(store.addUser("bob", std::string("VEN")).ok());
    EXPECT_GT(store.changeCount().value(), before);
}

}  // namespace koblib::testing
