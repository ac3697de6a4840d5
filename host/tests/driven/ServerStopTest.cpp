// The security server stopped while the host runs, and started again: the
// real host in this process, its store a PostgreSQL database, worked with
// the mouse and keyboard. While the server is away a security definition
// left open cannot save and says the server cannot be reached, Alt+F12 and
// a newly opened menu get no rights, and KOBLIB says why; once it is back
// the rights come back, with neither the host nor the menu that stayed open
// started again.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <vector>

#include "HostApp.h"
#include "HostHome.h"
#include "HostUser.h"
#include "Settings.h"
#include "classlib/INIClass.h"
#include "testsupport/JournalReader.h"
#include "testsupport/ScopedEnvironment.h"
#include "tezra_protocol.h"

namespace hosttest {
namespace {

constexpr int kWaitMs = 20'000;
// Set in the run beside servers of its own, which this test may stop.
constexpr const char* kOwnServers = "TEZRA_HOST_OWN_SERVERS";
const QString kMenuNotOpened = QStringLiteral(
    "El menú no se abrió: sin permiso para Tezra:TreeApp, o sin acceso a la seguridad");
constexpr const char* kPassword = "desk-secret";
const QString kDefinitionTitle = QStringLiteral("Seguridad de Tezra:TreeApp");

std::string environmentValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool controlServer(const std::string& action) {
    const std::string control = environmentValue("KOBLIB_TEST_PG_CTL");
    // The server started keeps the shell's output, so it gets none.
    return !control.empty() && testsupport::ChildProcess::run(
                                   {"/bin/sh", "-c", control + " " + action + " >/dev/null 2>&1"})
                                       .exit == 0;
}

class ServerStop : public HostHome {
  protected:
    // Journal lines of one entry holding every piece of text.
    int count(const std::string& entry, const std::vector<std::string>& pieces) const {
        int n = 0;
        for (const auto& line : testsupport::JournalReader(journal_).linesOf(entry)) {
            bool all = true;
            for (const auto& p : pieces) all = all && line.find(p) != std::string::npos;
            n += all;
        }
        return n;
    }

    // Alt+F12 on the menu, answered Yes.
    void defineSecurity(HostUser& user, rt::WindowId menu) {
        user.altKey(menu, Qt::Key_F12);
        QMessageBox* box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = HostUser::box()) != nullptr; }, kWaitMs));
        EXPECT_TRUE(box->text().contains(QStringLiteral("Define Seguridad en TEZRA")));
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        ASSERT_NE(yes, nullptr);
        user.click(yes);
    }

    // Alt+F12, Yes: the definition opens with procedure security on, as the
    // store holds it.
    void openDefinition(HostUser& user, rt::WindowId menu, rt::WindowId& definition) {
        const int before = count("KOB045", {"\"controls\":5"});
        defineSecurity(user, menu);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                definition = user.windowTitled(kDefinitionTitle);
                return definition && user.frameOf(definition) &&
                       user.frameOf(definition)->isVisible() && secured(user, definition);
            },
            kWaitMs));
        EXPECT_EQ(count("KOB045", {"\"controls\":5"}), before + 1);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return secured(user, definition)->isChecked(); }, kWaitMs));
    }

    static QCheckBox* secured(const HostUser& user, rt::WindowId definition) {
        QWidget* frame = user.frameOf(definition);
        return frame ? frame->findChild<QCheckBox*>() : nullptr;
    }

    // KOBLIB's word for a server away: its address, never a password.
    static bool saysServerIsAway(const std::string& text, const std::string& server) {
        const std::string address = server.substr(server.find('@') + 1);
        return text.find(address.substr(0, address.find('/'))) != std::string::npos &&
               (text.find("cannot be reached") != std::string::npos ||
                text.find("was lost") != std::string::npos);
    }

    // Opens a menu and waits until it is on screen or has refused to open.
    void openMenu(HostUser& user) {
        const std::size_t before = user.menus().size();
        user.openMenu();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return user.menus().size() > before || user.status() == kMenuNotOpened; },
            kWaitMs));
    }

    fs::path journal_ = path("journal.jsonl");
};

TEST_F(ServerStop, RightsFailClosedWhileTheServerIsAwayAndComeBackWithoutARestart) {
    if (environmentValue("KOBLIB_TEST_PG_URI").empty())
        GTEST_SKIP() << "KOBLIB_TEST_PG_URI is not set: run the tests under "
                        "suite/koblib/tests/pg/start-server.sh to include PostgreSQL";
    if (environmentValue(kOwnServers).empty()) {
        // Other tests use the suite's servers meanwhile: this one runs again
        // beside servers of its own.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const Outcome o =
            run({START_SERVER_SCRIPT, selfProgram(),
                 std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                std::nullopt, {std::string(kOwnServers) + "=1"});
        EXPECT_EQ(o.exit, 0) << o.out << o.err;
        EXPECT_NE(o.out.find("[  PASSED  ] 1 test"), std::string::npos) << o.out << o.err;
        return;
    }
    // A database of the role that must give a password, as an office's
    // desks do; the password is in the URI and must be shown nowhere.
    const std::string cluster = environmentValue("KOBLIB_TEST_PG_RESTART_URI");
    ASSERT_FALSE(cluster.empty());
    const Outcome made =
        run({"/usr/bin/env", "psql", cluster, "-q", "-c", "CREATE DATABASE host_store OWNER desk"});
    ASSERT_EQ(made.exit, 0) << made.err;
    const std::string where = cluster.substr(cluster.find('@') + 1);
    const std::string server = "postgresql://desk:" + std::string(kPassword) + "@" +
                               where.substr(0, where.find('/')) + "/host_store";
    fillStore(server);
    // A stopped server refuses at once; these bound a call that waits.
    testsupport::ScopedEnvironment timeouts;
    timeouts.set("KOBLIB_CONNECT_TIMEOUT", "2000");
    timeouts.set("KOBLIB_STATEMENT_TIMEOUT", "2000");

    INIClass ini;
    Settings settings;
    ASSERT_EQ(settings.parse(std::vector<std::string>{"--store", server, "--user", "ana",
                                                      "--journal", journal_.string()},
                             "", ini),
              Settings::Outcome::Run);
    ::testing::internal::CaptureStderr();
    HostApp host(settings, ini, fs::path(selfProgram()).parent_path().string());
    ASSERT_TRUE(host.start());
    HostUser user(host);

    // Up: the menu shows what ana is granted, and the security definition
    // reads the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return user.menus().size() == 1; }, kWaitMs));
    const rt::WindowId first = user.menus().front().window;
    user.click(user.control(first, BUTTON7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return user.visibleRows(first) == 14; }, kWaitMs))
        << user.visibleRows(first);
    EXPECT_FALSE(user.rowCaptioned(first, QStringLiteral("Buscar Ayuda sobre...")).isValid());
    EXPECT_FALSE(user.control(first, BUTTON4)->isVisible());
    rt::WindowId definition = 0;
    ASSERT_NO_FATAL_FAILURE(openDefinition(user, first, definition));

    ASSERT_TRUE(controlServer("stop -m fast"));
    // Saving in the definition that stayed open says the server is away.
    user.click(secured(user, definition));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !secured(user, definition)->isChecked(); }, kWaitMs));
    user.click(user.button(definition, QStringLiteral("&Guardar")));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = HostUser::box()) != nullptr; }, kWaitMs));
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("No se guard"))) << box->text().toStdString();
    EXPECT_TRUE(saysServerIsAway(box->text().toStdString(), server)) << box->text().toStdString();
    EXPECT_FALSE(box->text().contains(QString::fromLatin1(kPassword)));
    user.click(box->button(QMessageBox::Ok));
    ASSERT_TRUE(QTest::qWaitFor([&] { return HostUser::box() == nullptr; }, kWaitMs));
    user.click(user.button(definition, QStringLiteral("&Cancelar")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return user.frameOf(definition) == nullptr; }, kWaitMs));

    // Alt+F12 and a new menu get no rights.
    defineSecurity(user, first);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return count("O_VERIFI",
                         {"\"procedure\":\"KOB045\"", "\"answer\":0", "\"failClosed\":true"}) == 1;
        },
        kWaitMs));
    openMenu(user);
    EXPECT_EQ(user.menus().size(), 1u);
    EXPECT_EQ(user.status(), kMenuNotOpened);
    EXPECT_EQ(count("O_VERIFI",
                    {"\"procedure\":\"Tezra:TreeApp\"", "\"answer\":0", "\"failClosed\":true"}),
              1);
    // The definition did not open again, and the menu that stayed open
    // still shows its rows.
    EXPECT_EQ(count("KOB045", {"\"controls\":5"}), 1);
    EXPECT_EQ(user.windowTitled(kDefinitionTitle), 0u);
    EXPECT_EQ(user.visibleRows(first), 14);

    // Back: a new menu gets its rights after KOBLIB's short back-off.
    ASSERT_TRUE(controlServer("start"));
    // Each refused attempt has ended before the next begins.
    QElapsedTimer since;
    since.start();
    while (user.menus().size() < 2 && since.elapsed() < kWaitMs) openMenu(user);
    ASSERT_EQ(user.menus().size(), 2u);
    const rt::WindowId second = user.menus().back().window;
    user.click(user.control(second, BUTTON7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return user.visibleRows(second) == 14; }, kWaitMs))
        << user.visibleRows(second);
    EXPECT_FALSE(user.control(second, BUTTON4)->isVisible());
    // And the menu that stayed open defines the security again, as the
    // server holds it: nothing was saved while it was away.
    ASSERT_NO_FATAL_FAILURE(openDefinition(user, first, definition));
    EXPECT_EQ(count("O_VERIFI", {"\"procedure\":\"KOB045\"", "\"answer\":1"}), 2);

    QEventLoop loop;
    QTimer::singleShot(kWaitMs, &loop, [&] { loop.exit(99); });
    QTimer::singleShot(0, &loop, [&] { host.stop(0); });
    EXPECT_EQ(loop.exec(), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(saysServerIsAway(said, server)) << said;
    // Said in the journal too, and the password in neither.
    bool journalSays = false;
    for (const auto& line : testsupport::JournalReader(journal_).linesOf("KOBLIB"))
        journalSays = journalSays || saysServerIsAway(line, server);
    EXPECT_TRUE(journalSays) << readAll(journal_);
    EXPECT_EQ(said.find(kPassword), std::string::npos) << said;
    EXPECT_EQ(readAll(journal_).find(kPassword), std::string::npos);
}

}  // namespace
}  // namespace hosttest
