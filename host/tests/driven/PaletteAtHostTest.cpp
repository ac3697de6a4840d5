// The palette and the favourites in the real host, in this process, over the
// real libraries and a store of the test's own: a start by key and what the
// journal and the status bar say of it, a row whose right was taken away
// while the palette showed it, and a store that cannot be used.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "InProcessHost.h"
#include "PaletteBox.h"
#include "PaletteList.h"
#include "testsupport/JournalReader.h"

namespace hosttest {
namespace {

constexpr int kWaitMs = kHostWaitMs;
const QString kGenericas = QStringLiteral("Grabación de Tablas Genéricas");

class PaletteAtHost : public InProcessHost {
  protected:
    std::string journalPath() const { return path("journal.jsonl").string(); }

    void startHostWithJournal() {
        ASSERT_TRUE(startHost({"--journal", journalPath()}));
        // The menu's own word first, so that it does not come over the
        // palette's.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QString said = user().status();
                return said == QStringLiteral("Menú iniciado") ||
                       said.startsWith(QStringLiteral("El menú no se abrió"));
            },
            kWaitMs));
    }

    // "Módulos › Ir a procedimiento…", then `typed`; answers once the rows
    // have come.
    void openPaletteAndType(const QString& typed) {
        const auto actions = user().frame()->findChildren<QAction*>();
        const auto go = std::find_if(actions.begin(), actions.end(), [](const QAction* a) {
            return a->text() == QStringLiteral("&Ir a procedimiento…");
        });
        ASSERT_NE(go, actions.end());
        (*go)->trigger();
        QTest::keyClicks(palette().entryForTesting(), typed);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return palette().rowsForTesting().hasOffer(); }, kWaitMs));
    }
    PaletteBox& palette() const { return *host().paletteForTesting(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(palette().entryForTesting(), key, modifiers);
    }
    ::testing::AssertionResult statusBecomes(const QString& expected) const {
        if (QTest::qWaitFor([&] { return user().status() == expected; }, kWaitMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the status bar says \"" << user().status().toStdString() << "\", not \""
               << expected.toStdString() << "\"";
    }
    QMenu* favouritesMenu() const {
        for (auto* m : user().frame()->findChildren<QMenu*>())
            if (m->title() == QStringLiteral("&Favoritos")) return m;
        return nullptr;
    }
    // The captions the "Favoritos" menu lists once it has been asked: the
    // first `count`, or what it listed when it gave up waiting for them.
    std::vector<QString> favouritesListed(QMenu* menu, std::size_t count) const {
        menu->aboutToShow();
        std::vector<QString> listed;
        (void)QTest::qWaitFor(
            [&] {
                listed.clear();
                for (const QAction* a : menu->actions()) listed.push_back(a->text());
                return listed.size() == count && menu->actions().front()->isEnabled();
            },
            kWaitMs);
        return listed;
    }
    std::vector<std::string> journal() const {
        return testsupport::JournalReader(journalPath()).entries();
    }
    // The lines of the journal with both pieces, in order.
    std::vector<std::string> journalWith(const std::string& entry, const std::string& piece) const {
        std::vector<std::string> found;
        for (const auto& line : journal())
            if (line.rfind("\"entry\":\"" + entry + "\"", 0) == 0 &&
                line.find(piece) != std::string::npos)
                found.push_back(line);
        return found;
    }
};

TEST_F(PaletteAtHost, EnterStartsTheRowJournalledFromThePaletteAndTheStatusBarNamesIt) {
    startHostWithJournal();
    openPaletteAndType(QStringLiteral("genericas"));
    ASSERT_EQ(palette().rowsForTesting().shown(0).caption, kGenericas);
    press(Qt::Key_Return);
    EXPECT_TRUE(statusBecomes(QStringLiteral("Abierto: ") + kGenericas));

    // The host's line, then the module's START, as for a start from the tree.
    const auto lines = journal();
    const auto asked =
        std::find(lines.begin(), lines.end(),
                  R"("entry":"TEZRA_STARTROW","key":"COMUN:GRBWAD","from":"palette")");
    ASSERT_NE(asked, lines.end());
    EXPECT_TRUE(std::any_of(asked, lines.end(), [](const std::string& l) {
        return l.rfind(R"("entry":"START","entryPoint":"COMUN_GRBWAD")", 0) == 0;
    }));
}

TEST_F(PaletteAtHost, ARowWhoseRightWasTakenAwayStartsNothingAndTheStatusBarSaysWhy) {
    startHostWithJournal();
    openPaletteAndType(QStringLiteral("registro"));
    const PaletteList& rows = palette().rowsForTesting();
    ASSERT_EQ(rows.rowCount(), 1) << "only Ayuda › Registro starts something";
    ASSERT_EQ(rows.offered(0).key, "ZUR:BRWTHY");
    admin(store(), {"revoke", "user:ana", "TEZRA", "ZUR:BRWTHY"});
    press(Qt::Key_Return);
    EXPECT_TRUE(statusBecomes(
        QStringLiteral("No se abrió «Registro»: ya no está en su menú (sin permiso, o retirado)")));
    EXPECT_TRUE(journalWith("START", "ZUR_BRWTHY").empty());
    EXPECT_EQ(journalWith("TEZRA_STARTROW", "ZUR:BRWTHY").size(), 1u);
}

TEST_F(PaletteAtHost, AStoreThatCannotBeUsedListsNothingAndSaysSo) {
    // Anyone may write it: KOBLIB refuses it, and every answer is no.
    fs::permissions(store(), fs::perms::others_write, fs::perm_options::add);
    startHostWithJournal();
    openPaletteAndType(QStringLiteral("genericas"));
    EXPECT_EQ(palette().rowsForTesting().rowCount(), 0);
    EXPECT_TRUE(palette().messageForTesting().contains(QStringLiteral("sin acceso a la seguridad")))
        << palette().messageForTesting().toStdString();

    QMenu* favourites = favouritesMenu();
    ASSERT_TRUE(favourites);
    favourites->aboutToShow();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto shown = favourites->actions();
            return shown.size() == 1 &&
                   shown.front()->text() == QStringLiteral("Sin acceso a la seguridad");
        },
        kWaitMs));
}

TEST_F(PaletteAtHost, FavouritesMadeInThePaletteAreListedWhileTheyMayStartAndStartFromTheMenu) {
    startHostWithJournal();
    openPaletteAndType(QStringLiteral("genericas"));
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !palette().messageForTesting().isEmpty(); }, kWaitMs));
    if (palette().messageForTesting().startsWith(QStringLiteral("No se pudo guardar")))
        GTEST_SKIP() << "this KOBLIB keeps no favourites";
    ASSERT_TRUE(palette().rowsForTesting().shown(0).favourite);
    press(Qt::Key_Escape);
    openPaletteAndType(QStringLiteral("registro"));
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return palette().rowsForTesting().shown(0).favourite; }, kWaitMs));
    press(Qt::Key_Escape);

    // A favourite the user may no longer start is not listed.
    admin(store(), {"revoke", "user:ana", "TEZRA", "ZUR:BRWTHY"});
    QMenu* favourites = favouritesMenu();
    ASSERT_TRUE(favourites);
    EXPECT_EQ(favouritesListed(favourites, 1), std::vector<QString>{kGenericas});
    favourites->actions().front()->trigger();
    EXPECT_TRUE(statusBecomes(QStringLiteral("Abierto: ") + kGenericas));
    EXPECT_EQ(journalWith("TEZRA_STARTROW", R"("from":"favourite")").size(), 1u);

    // With nothing typed: the favourite, which is the recent start too, once.
    openPaletteAndType({});
    ASSERT_EQ(palette().rowsForTesting().rowCount(), 1);
    EXPECT_EQ(palette().rowsForTesting().shown(0).caption, kGenericas);
}

}  // namespace
}  // namespace hosttest
