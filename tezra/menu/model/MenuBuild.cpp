/*
 * Walks the catalogue once in order, filling the queue's record buffer and appending it for each
 * row that is kept. The group and help-row filters act during that walk. A second pass then loads,
 * numbers and colours the rows by position, so rows left out leave no gaps in the numbers.
 */
#include "MenuBuild.h"

#include <cstdio>

#include "Catalogue.h"

namespace menu {
namespace {

constexpr std::int32_t kBlack = 0;
constexpr std::int32_t kNoColour = -1;
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kAmber = 0x2FAAFB;  // red 251, green 170, blue 47

void setRowColors(MenuEntry& row) {
    row.NORMALFG = kBlack;
    row.NORMALBG = kNoColour;
    row.SELECTEDFG = kWhite;
    row.SELECTEDBG = kAmber;
}

void numberAndColourRows(MenuQueue& rows) {
    const int count = rows.count();
    for (int n = 1; n <= count; ++n) {
        rows.load(n);
        char number[8];
        // The remainder keeps the text to ORDEN's three characters: row 14 gives "014", row 1000
        // "000".
        std::snprintf(number, sizeof number, "%03d", n % 1000);
        rows.buffer().ORDEN.set(number);
        setRowColors(rows.buffer());
        rows.writeBack();
    }
}

}  // namespace

void buildMenuTree(MenuQueue& rows, bool filterHelpRows, const MenuQuestions& ask) {
    MenuEntry& buffer = rows.buffer();
    const Branch* branch = nullptr;
    Reduced group = Reduced::Kept;
    bool groupLeftOut = false;
    for (const CatalogueRow& row : kCatalogue) {
        if (row.reduced != group) {
            group = row.reduced;
            groupLeftOut = group != Reduced::Kept && ask.reducedMenu();
        }
        if (groupLeftOut) continue;
        if (!branch || *branch != row.branch) {
            branch = &row.branch;
            buffer.MODULO.set(factsOf(row.branch).modulo);
        }
        buffer.TEXTO.set(row.caption);
        buffer.PROCEDIMIENTO.set(rt::upper(row.name));
        buffer.PROCESO.set(factsOf(row.branch).proceso);
        buffer.LEVEL = row.level;
        // The key is read back from the buffer, so the question gets it upper-cased. A refused row
        // stays in the buffer without being appended.
        if (row.throughFilter && filterHelpRows && !ask.mayRun(buffer.PROCEDIMIENTO.trimmed()))
            continue;
        rows.append();
    }
    numberAndColourRows(rows);
}

}  // namespace menu
