// The palette box over a source the test answers by hand: what it lists
// while loading, as each key is typed and with nothing typed, how it draws
// what matched, the favourite key, the keys that move and choose, a store
// that cannot answer, and what a screen reader is told.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PaletteBox.h"
#include "PaletteList.h"

namespace {

// Answers only when the test says so, as a slow store would.
class HeldSource : public PaletteSource {
  public:
    // Keeps the callback instead of calling it, so the box stays in its loading state until a test
    // calls the stored function. The questions are kept in the order asked and are not removed, so
    // a test can also answer an old one late.
    void ask(std::function<void(PaletteOffer)> answer) override {
        asks.push_back(std::move(answer));
    }
    void setFavourite(const std::string& key, bool favourite,
                      std::function<void(bool)> answer) override {
        toggles.push_back({key, favourite, std::move(answer)});
    }

    // One request to the store: `favourite` is the state asked for, not the one the row has now,
    // and `answer` tells the box whether the store took it.
    struct Toggle {
        std::string key;
        bool favourite;
        std::function<void(bool)> answer;
    };
    std::vector<std::function<void(PaletteOffer)>> asks;
    std::vector<Toggle> toggles;
};

// Rows as the policies module offers them; captions in Windows-1252.
PaletteOffer catalogue() {
    PaletteOffer offer;
    // A hex escape takes in every hex digit that follows it. `\xF3n` and `\xE9r` end where they
    // should because n and r are not hex digits; a letter from a to f there would need the literal
    // split in two.
    offer.rows = {
        {"Definicion de Politicas", "TPOL:BRWPLT", "TPOL_BRWPLT", {"Politicas", "Transacciones"}},
        {"Grabaci\xF3n de Tablas Gen\xE9ricas",
         "COMUN:GRBWAD",
         "COMUN_GRBWAD",
         {"Politicas", "Transacciones"}},
        {"Estructuras de Archivos", "TPOL:RPTSTRUC", "TPOL_RPTSTRUC", {"Politicas", "Informes"}},
        {"De Archivos del Sistema", "TPOL:CONFIG", "TPOL_CONFIG", {"Politicas", "Registro"}},
        {"Registro", "ZUR:BRWTHY", "ZUR_BRWTHY", {"Politicas", "Ayuda"}},
    };
    return offer;
}

// The second row's caption as the box must show it, so comparing with it also checks the
// conversion from Windows-1252.
const QString kGenericas = QStringLiteral("Grabación de Tablas Genéricas");

class PaletteBoxTest : public ::testing::Test {
  protected:
    PaletteBoxTest()
        : box(
              source, [this](const std::string& key, const QString&) { chosen = key; }, nullptr) {}

    // With an offer, answers the question that openAfresh has just asked, so the rows are in place
    // on return. With nullopt the question stays open and the test answers it through
    // `source.asks`.
    void open(std::optional<PaletteOffer> offer = catalogue()) {
        box.openAfresh();
        if (offer) source.asks.back()(std::move(*offer));
    }
    // Sends one key event per character to the entry, so the box handles each intermediate text as
    // it would for a person typing.
    void type(const QString& text) { QTest::keyClicks(box.entryForTesting(), text); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(box.entryForTesting(), k, m);
    }
    const PaletteList& rows() const { return box.rowsForTesting(); }
    std::vector<QString> captions() const {
        std::vector<QString> out;
        for (int n = 0; n < rows().rowCount(); ++n) out.push_back(rows().shown(n).caption);
        return out;
    }
    // The row that Enter and the favourite key act on, or -1 when the list has no current row.
    int highlighted() const {
        const QModelIndex i = box.listForTesting()->currentIndex();
        return i.isValid() ? i.row() : -1;
    }

    // Declared before the box, which is built with the source and a callback that writes `chosen`:
    // members are destroyed in reverse order, so both outlive the box.
    HeldSource source;
    std::optional<std::string> chosen;
    PaletteBox box;
};

TEST_F(PaletteBoxTest, SaysItIsLoadingUntilTheRowsComeThenRanksWhatWasTyped) {
    open(std::nullopt);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.messageForTesting(), QStringLiteral("Cargando…"));
    type(QStringLiteral("arch sis"));
    EXPECT_EQ(rows().rowCount(), 0);
    key(Qt::Key_Return);
    EXPECT_FALSE(chosen) << "Enter chose a row before any was listed";

    // No key is typed after this answer, so the ranking below must come from the text entered
    // while the box was loading.
    source.asks.back()(catalogue());
    ASSERT_GE(rows().rowCount(), 1);
    EXPECT_EQ(rows().shown(0).caption, QStringLiteral("De Archivos del Sistema"));
    EXPECT_EQ(highlighted(), 0);
    EXPECT_TRUE(box.messageForTesting().isEmpty()) << box.messageForTesting().toStdString();
}

TEST_F(PaletteBoxTest, EachKeyTypedRanksTheList) {
    struct Case {
        const char* typed;
        QString first;
    };
    // One box serves all the cases. Each pass relies on opening to empty the entry; otherwise the
    // second would search for "genericasarch sis".
    for (const Case& c : {
             // Typed without the accent, it must still find "Genéricas".
             Case{"genericas", kGenericas},
             Case{"arch sis", QStringLiteral("De Archivos del Sistema")},
             Case{"config", QStringLiteral("De Archivos del Sistema")},      // by its key
             Case{"estrcturas", QStringLiteral("Estructuras de Archivos")},  // a letter dropped
         }) {
        SCOPED_TRACE(c.typed);
        open();
        type(QString::fromUtf8(c.typed));
        ASSERT_GE(rows().rowCount(), 1);
        EXPECT_EQ(rows().shown(0).caption, c.first);
        EXPECT_EQ(highlighted(), 0);
    }
}

TEST_F(PaletteBoxTest, NoMatchListsNothingSaysSoAndEnterStartsNothing) {
    open();
    type(QStringLiteral("zzzz"));
    EXPECT_EQ(rows().rowCount(), 0);
    EXPECT_EQ(box.messageForTesting(), QStringLiteral("Ningún procedimiento coincide con «zzzz»"));
    key(Qt::Key_Return);
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(box.isVisible()) << "the box closed on a text that matches nothing";
}

TEST_F(PaletteBoxTest, TheMatchedLettersAreTheBoldSpansAndAreDrawnBold) {
    open();
    type(QStringLiteral("tabl gen"));
    ASSERT_GE(rows().rowCount(), 1);
    ASSERT_EQ(rows().shown(0).caption, kGenericas);
    // Each pair is a start and a length, counted in characters of the decoded caption. "Grabación
    // de " is 13 characters long, so "Tabl" is {13, 4}; "Tablas " adds 7, so "Gen" is {20, 3}.
    // Counted in UTF-8 bytes, the ó would push both starts one further.
    const std::vector<std::pair<int, int>> spans{{13, 4}, {20, 3}};  // "Tabl", "Gen"
    EXPECT_EQ(rows().shown(0).bold, spans);

    // The same row drawn with its first word matched, then its last: the
    // first word's letters carry more ink when they are the bold ones.
    QListView* list = box.listForTesting();
    // Counts the pixels of the first word that differ clearly from the background. Both texts must
    // leave the same caption in row 0, or the two counts would compare different letters.
    auto inkOfTheFirstWord = [&](const QString& typed) {
        box.entryForTesting()->clear();
        type(typed);
        EXPECT_EQ(rows().shown(0).caption, kGenericas);
        const QRect row = list->visualRect(rows().index(0));
        const QImage image = list->viewport()->grab(row).toImage();
        // Row 0 is the current row after typing, so it is painted on the highlight colour rather
        // than the list's base colour.
        const QColor background = list->palette().color(QPalette::Highlight);
        // Measured in the list's own font for both drawings, so the two counts cover the same
        // area.
        const int word = QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("Grab"));
        int ink = 0;
        // Past the row's margin and the star's column; the caption's line.
        for (int y = 0; y < image.height() / 2; ++y)
            for (int x = 28; x < 28 + word; ++x)
                if (std::abs(image.pixelColor(x, y).lightness() - background.lightness()) > 60)
                    ++ink;
        return ink;
    };
    const int bold = inkOfTheFirstWord(QStringLiteral("grab tab gen"));
    const int plain = inkOfTheFirstWord(QStringLiteral("tablas genericas"));
    // Asks for over a tenth more ink, so a small difference in drawing does not pass for bold:
    // with 200 plain pixels, bold needs at least 221.
    EXPECT_GT(bold, plain * 11 / 10) << "bold " << bold << ", plain " << plain;
}

TEST_F(PaletteBoxTest, NothingTypedListsTheFavouritesThenTheRecentStarts) {
    PaletteOffer offer = catalogue();
    // A favourite of a procedure no longer offered is not listed.
    offer.favourites = {"TPOL:GONE", "COMUN:GRBWAD"};
    // COMUN:GRBWAD is a favourite as well as a recent start and must be listed once, among the
    // favourites. The two recent starts left follow in the order given here, which makes three
    // rows in all.
    offer.recent = {"ZUR:BRWTHY", "COMUN:GRBWAD", "TPOL:CONFIG"};
    open(offer);
    EXPECT_EQ(captions(), (std::vector<QString>{kGenericas, QStringLiteral("Registro"),
                                                QStringLiteral("De Archivos del Sistema")}));
    EXPECT_TRUE(rows().shown(0).favourite);
    EXPECT_FALSE(rows().shown(1).favourite);
    EXPECT_EQ(rows().shown(1).path, QStringLiteral("Politicas › Ayuda"));
}

TEST_F(PaletteBoxTest, NothingTypedAndNoneKeptSaysWhatToDo) {
    PaletteOffer offer = catalogue();
    // The procedures arrived but the favourites and recent starts could not be read, so the empty
    // list needs a message of its own.
    offer.listsRead = false;
    open(offer);
    EXPECT_EQ(rows().rowCount(), 0);
    EXPECT_TRUE(box.messageForTesting().contains(QStringLiteral("no se pudieron leer")))
        << box.messageForTesting().toStdString();
}

TEST_F(PaletteBoxTest, TheFavouriteKeyMarksAndUnmarksTheHighlightedRowOnceTheStoreTookIt) {
    open();
    type(QStringLiteral("genericas"));
    key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(source.toggles.size(), 1u);
    EXPECT_EQ(source.toggles[0].key, "COMUN:GRBWAD");
    EXPECT_TRUE(source.toggles[0].favourite);
    EXPECT_EQ(box.entryForTesting()->text(), QStringLiteral("genericas")) << "the key edited";
    EXPECT_FALSE(rows().shown(0).favourite) << "marked before the store took it";
    source.toggles[0].answer(true);
    EXPECT_TRUE(rows().shown(0).favourite);

    // The row is marked by now, so the same key must ask for the opposite state.
    key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(source.toggles.size(), 2u);
    EXPECT_FALSE(source.toggles[1].favourite);
    // A refusal leaves the mark as it was and shows a message instead.
    source.toggles[1].answer(false);
    EXPECT_TRUE(rows().shown(0).favourite) << "unmarked though the store refused";
    EXPECT_TRUE(box.messageForTesting().startsWith(QStringLiteral("No se pudo guardar")));
}

TEST_F(PaletteBoxTest, AFavouriteTakenWhileTheBoxReloadsListsNothingBeforeTheFreshRows) {
    open();
    type(QStringLiteral("genericas"));
    key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    key(Qt::Key_Escape);
    // The box now waits for a second answer while the favourite request from the first opening is
    // still pending.
    open(std::nullopt);
    // The late reply must not bring back the rows of the earlier opening; the mark reaches the
    // list through the favourites of the fresh offer below.
    source.toggles.front().answer(true);
    EXPECT_FALSE(rows().hasOffer());
    type(QStringLiteral("genericas"));
    EXPECT_EQ(rows().rowCount(), 0);
    PaletteOffer fresh = catalogue();
    fresh.favourites = {"COMUN:GRBWAD"};
    source.asks.back()(fresh);
    ASSERT_EQ(rows().rowCount(), 1);
    EXPECT_TRUE(rows().shown(0).favourite);
}

TEST_F(PaletteBoxTest, ArrowsMoveFromTheEntryEnterChoosesAndCloses) {
    open();
    type(QStringLiteral("arch"));
    ASSERT_EQ(rows().rowCount(), 2);
    // Up on the first row stays there instead of wrapping to the last.
    key(Qt::Key_Up);
    EXPECT_EQ(highlighted(), 0);
    key(Qt::Key_Down);
    // With two rows, the first Down reaches row 1 and this one must stay on it.
    key(Qt::Key_Down);
    EXPECT_EQ(highlighted(), 1);
    EXPECT_EQ(box.entryForTesting()->text(), QStringLiteral("arch"));
    // Read before Enter, while the list is still showing. The test does not depend on which of the
    // two matches ranks second.
    const std::string second = rows().offered(1).key;
    key(Qt::Key_Return);
    EXPECT_EQ(chosen, second);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(PaletteBoxTest, EscapeClosesWithoutChoosing) {
    open();
    type(QStringLiteral("genericas"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(chosen);
}

TEST_F(PaletteBoxTest, AStoreThatCannotAnswerListsNothingAndSaysSo) {
    // Unlike a failure to read the favourites alone, this answer brings no rows at all. The
    // message must survive typing and not turn into the one for a text without matches.
    open(PaletteOffer{{}, {}, {}, false});
    type(QStringLiteral("genericas"));
    EXPECT_EQ(rows().rowCount(), 0);
    EXPECT_TRUE(box.messageForTesting().contains(QStringLiteral("sin acceso a la seguridad")))
        << box.messageForTesting().toStdString();
    key(Qt::Key_Return);
    EXPECT_FALSE(chosen);
}

TEST_F(PaletteBoxTest, EachOpeningAsksAfreshAndListsNothingFromAnEarlierAnswer) {
    open();
    type(QStringLiteral("genericas"));
    key(Qt::Key_Escape);
    open(std::nullopt);
    ASSERT_EQ(source.asks.size(), 2u);
    EXPECT_EQ(rows().rowCount(), 0) << "the last opening's rows shown before the fresh answer";
    EXPECT_TRUE(box.entryForTesting()->text().isEmpty());

    // An answer to a question asked before this opening is dropped.
    open(std::nullopt);
    // Index 0 belongs to the first opening, 1 to the second and 2 to the latest. If the box
    // accepted this answer, the loading message would go away.
    source.asks[1](catalogue());
    EXPECT_EQ(box.messageForTesting(), QStringLiteral("Cargando…"));
    PaletteOffer fresh = catalogue();
    fresh.rows.resize(1);
    // Nothing is typed, so the one row left is listed only because it is a favourite; without this
    // the count below would be 0.
    fresh.favourites = {fresh.rows[0].key};
    source.asks[2](fresh);
    EXPECT_EQ(rows().rowCount(), 1);
}

// The highlighted row's announcement needs a platform that listens for
// screen readers, which the offscreen one is not.
TEST_F(PaletteBoxTest, AScreenReaderReadsAComboBoxHoldingTheEntryAndTheList) {
    open();
    // The combo box is the entry's parent widget; the list must name an accessible parent with
    // that same role, so that a reader presents the parts as one control.
    QAccessibleInterface* combo =
        QAccessible::queryAccessibleInterface(box.entryForTesting()->parentWidget());
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->role(), QAccessible::ComboBox);
    EXPECT_EQ(combo->text(QAccessible::Name), QStringLiteral("Ir a procedimiento"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(box.listForTesting());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->parent()->role(), QAccessible::ComboBox);

    EXPECT_EQ(QAccessible::queryAccessibleInterface(box.entryForTesting())->role(),
              QAccessible::EditableText);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed. A value already
    // set is kept, so the tests can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need a QApplication to exist first, so it is made here, ahead of the fixtures that
    // build a box for each test.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
