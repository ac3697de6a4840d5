/*
 * Drives ZUR_GENAYUDA from outside: rows are packed into a queue of the menu's layout, the call
 * runs against a scripted window, and the results are read back from the folder, the journal,
 * standard error and the window's text. readPage parses the page strictly and reduces it to a tree
 * and a list of problems. The output folder is steered by environment variables, which the fixture
 * restores, and by the setting ZUR_INIT keeps, which TearDown clears. Loops that reuse a file name
 * empty the folder between runs, so a file found there comes from the current run.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/INIClass.h"
#include "runtime/Queue.h"
#include "runtime/Text.h"
#include "suite/testing/JournalFile.h"
#include "suite/testing/ScriptedProcedure.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TemporaryFolder.h"
#include "testsupport/TreeString.h"
#include "zur.h"

namespace {

using namespace suite::testing;
namespace fs = std::filesystem;

// The menu's entry record, byte for byte as a menu lends it. The test builds
// its rows with the host's integers, so it needs a little-endian host.
static_assert(std::endian::native == std::endian::little);
#pragma pack(push, 1)
// Packed, because the single byte BOTON puts ORDEN at the odd offset 125 and shifts the fields
// after it. The widths add up: 100 of text, 6 integers of 4, then 1, 3, 255, 30 and 30 make 443.
struct Entry {
    rt::FixedText<100> TEXTO;
    std::int32_t NORMALFG = 0;
    std::int32_t NORMALBG = -1;
    std::int32_t SELECTEDFG = 0xFFFFFF;
    std::int32_t SELECTEDBG = 0x2FAAFB;
    std::int32_t ICONO = 0;
    std::int32_t LEVEL = 0;
    std::uint8_t BOTON = 0;
    rt::FixedText<3> ORDEN;
    rt::FixedText<255> PROCEDIMIENTO;
    rt::FixedText<30> PROCESO;
    rt::FixedText<30> MODULO;
};
#pragma pack(pop)
// These pin the test's record to the offsets that MenuRow.cpp reads, so a slip in the struct stops
// the build instead of making rows look broken.
static_assert(sizeof(Entry) == 443);
static_assert(offsetof(Entry, NORMALFG) == 100);
static_assert(offsetof(Entry, NORMALBG) == 104);
static_assert(offsetof(Entry, SELECTEDFG) == 108);
static_assert(offsetof(Entry, SELECTEDBG) == 112);
static_assert(offsetof(Entry, ICONO) == 116);
static_assert(offsetof(Entry, LEVEL) == 120);
static_assert(offsetof(Entry, BOTON) == 124);
static_assert(offsetof(Entry, ORDEN) == 125);
static_assert(offsetof(Entry, PROCEDIMIENTO) == 128);
static_assert(offsetof(Entry, PROCESO) == 383);
static_assert(offsetof(Entry, MODULO) == 413);

struct RowSpec {
    std::int32_t level;
    std::string texto;
    std::string procedimiento = "KEY";
    std::string proceso = "Mpol";
    std::string modulo = "Politicas";
    std::optional<std::string> orden =
        std::nullopt;  // none: the row's position, as the menu numbers
};

// Packs each spec into the queue's buffer and appends it. The caller owns the queue and must keep
// it alive while a raw pointer to it is lent to the call.
std::unique_ptr<rt::Queue<Entry>> queueOf(const std::vector<RowSpec>& rows) {
    auto queue = std::make_unique<rt::Queue<Entry>>();
    int n = 0;
    for (const auto& r : rows) {
        Entry& e = queue->buffer();
        char number[12];
        std::snprintf(number, sizeof number, "%03d", ++n);
        e.TEXTO.set(r.texto);
        e.LEVEL = r.level;
        e.ORDEN.set(r.orden.value_or(number));
        e.PROCEDIMIENTO.set(r.procedimiento);
        e.PROCESO.set(r.proceso);
        e.MODULO.set(r.modulo);
        queue->append();
    }
    return queue;
}

// The full menu as it stands collapsed (folders negative), Windows-1252.
std::vector<RowSpec> fullMenu() {
    // Fifteen rows over three levels. The sign marks a collapsed folder and must not change the
    // depth, so -2 and 2 have to nest alike.
    return {
        {-1, "Politicas", "?POLITICAS"},
        {-2, "Transacciones", "?TRANSACCIONESITEM1"},
        {3, "Definicion de Politicas", "TPOL:BRWPLT"},
        {3, "Grabaci\xF3n de Tablas Gen\xE9ricas", "COMUN:GRBWAD"},
        {-2, "Informes", "?INFORMES"},
        {3, "Estructuras de Archivos", "TPOL:RPTSTRUC"},
        {-2, "Registro", "?CONFIGURACIN"},
        {3, "De Archivos del Sistema", "TPOL:CONFIG"},
        {3, "Base del Conocimiento", "QUV:WINMNUCATLOGA"},
        {3, "De Variables de Usuario", "XOTAB:BRWVSV"},
        {3, "Compa\xF1ias de Acceso", "KOB070"},
        {-2, "Ayuda", "AYUDASDELSISTEMA", "MO", "Ayuda"},
        {3, "Registro", "ZUR:BRWTHY", "MO", "Ayuda"},
        {3, "Buscar Ayuda sobre...", "ZUR:TREEAYUDA", "MO", "Ayuda"},
        {3, "Generar Ayuda sobre...", "ZUR:GENAYUDA", "MO", "Ayuda"},
    };
}

// Split after the escape, since the d that follows is a hex digit and would be taken into it.
const char* const kTitle =
    "M\xF3"
    "dulo de Politicas";
const char* const kTitleUtf8 =
    "M\xC3\xB3"
    "dulo de Politicas";

// Checks the shape of each sequence: the lead byte gives the length and the rest must be 10xxxxxx.
// A Windows-1252 0xF3 left unconverted claims 4 bytes, and the plain letter after it fails the
// test.
bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t length = c < 0x80         ? 1
                                   : (c >> 5) == 6  ? 2
                                   : (c >> 4) == 14 ? 3
                                   : (c >> 3) == 30 ? 4
                                                    : 0;
        if (length == 0 || i + length > s.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += length;
    }
    return true;
}

// What a reader of the page gets: whether it is well formed (every tag
// closed in order, lists holding only items, no bare '<', '>' or '&' in
// text, valid UTF-8), the tree of its list items as a tree string (each
// item's caption at the depth of its list; a page has no collapsed sign and
// no current row), and the problems it reports, in order.
struct Page {
    std::string error;
    std::string tree;
    // Texts as they stand in the page, entities not decoded; expected values therefore write the
    // entity for a quote.
    std::vector<std::string> problems;
};

struct Node {
    std::string caption;
    std::vector<Node> children;
};

void flatten(const std::vector<Node>& nodes, int depth, std::vector<testsupport::TreeRow>& rows) {
    for (const auto& n : nodes) {
        rows.push_back({n.caption, depth, false});
        flatten(n.children, depth + 1, rows);
    }
}

// The root node is not a row, so its children start at depth 1, the level of a menu's top rows.
std::string treeString(const std::vector<Node>& nodes) {
    std::vector<testsupport::TreeRow> rows;
    flatten(nodes, 1, rows);
    return testsupport::treeString(rows);
}

bool knownEntity(const std::string& html, std::size_t at) {
    for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"})
        if (html.compare(at, std::strlen(e), e) == 0) return true;
    return false;
}

// Walks the page once, taking text and tags as they come. open is the stack of tag names, items
// the stack of list items being filled, and sink the string that collects text, if there is one.
// The first breach of the rules ends the walk with its reason.
Page readPage(const std::string& html) {
    Page page;
    const std::string doctype = "<!DOCTYPE html>\n";
    if (!validUtf8(html)) return {"not UTF-8", {}, {}};
    if (html.compare(0, doctype.size(), doctype) != 0) return {"no doctype", {}, {}};

    Node root;
    // Pointers into growing vectors stay valid here: a new child is added only to the innermost
    // open item, and its earlier siblings have left the stack by then.
    std::vector<Node*> items{&root};
    std::vector<std::string> open;
    std::string* sink = nullptr;
    for (std::size_t i = doctype.size(); i < html.size();) {
        if (html[i] != '<') {
            const std::size_t end = std::min(html.find('<', i), html.size());
            const std::string text = html.substr(i, end - i);
            if (text.find('>') != std::string::npos) return {"bare > in text", {}, {}};
            for (std::size_t a = text.find('&'); a != std::string::npos; a = text.find('&', a + 1))
                if (!knownEntity(text, a)) return {"bare & in text", {}, {}};
            if (sink) *sink += text;
            i = end;
            continue;
        }
        const std::size_t close = html.find('>', i);
        if (close == std::string::npos) return {"unclosed tag", {}, {}};
        const std::string tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        if (tag.empty() || tag.find('<') != std::string::npos) return {"bare < in text", {}, {}};
        if (tag[0] == '/') {
            const std::string name = tag.substr(1);
            if (open.empty() || open.back() != name) return {"misnested </" + name + ">", {}, {}};
            open.pop_back();
            if (name == "li") items.pop_back();
            // A closing tag ends the collecting, so the text after a caption or a problem is not
            // added to it.
            sink = nullptr;
            continue;
        }
        // An opening tag splits at the first blank: the name before it, the attributes after it
        // with the blank included. That is why the comparisons below start with a blank.
        const std::string name = tag.substr(0, tag.find(' '));
        const std::string attributes = tag.substr(name.size());
        const std::string parent = open.empty() ? "" : open.back();
        if (parent == "ul" && name != "li") return {"<" + name + "> directly in a list", {}, {}};
        if (name == "li" && parent != "ul") return {"<li> outside a list", {}, {}};
        // meta has no closing tag, so it must not go on the stack.
        if (name == "meta") continue;
        if (name == "li") {
            // The item becomes a child of the item that holds its list, or of the root for an
            // outermost list.
            items.back()->children.emplace_back();
            items.push_back(&items.back()->children.back());
        }
        // Only a caption directly inside an item counts. An unplaced row writes its caption inside
        // a div, so it stays out of the tree; a placeholder item has no such tag and keeps an
        // empty caption.
        if (name == "strong" && parent == "li" && attributes == " class=\"texto\"")
            sink = &items.back()->caption;
        // Catches both uses of the class: a span for a row and a paragraph for a whole queue.
        if (attributes == " class=\"problema\"") sink = &page.problems.emplace_back();
        open.push_back(name);
    }
    if (!open.empty()) return {"<" + open.back() + "> left open", {}, {}};
    page.tree = treeString(root.children);
    return page;
}

// A file that cannot be opened reads as an empty string, which readPage then reports as having no
// doctype.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Sorted because a directory is listed in no set order. A missing folder throws, so the call also
// shows that the folder exists.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test its own folder, journal and environment. Members are built in order of
// declaration: root_ takes its path from folder_, so folder_ must stay ahead of it.
class GenAyuda : public ::testing::Test {
  protected:
    void SetUp() override {
        environment_.set("ZUR_HELP_DIR", help());
        ASSERT_TRUE(journal_.opened());
    }
    // The help_dir setting is kept in a global of the module; clearing it stops one test's INI
    // file from steering the next.
    void TearDown() override { ZUR_KILL(); }

    fs::path help() const { return root_ / "help"; }

    struct Outcome {
        ScriptedRun run;
        std::string shown;
        std::string stderrText;
        std::vector<std::string> journal;  // this call's lines
    };

    Outcome generate(const char* title, const char* caller, rt::QueueBase* entries,
                     Ending ending = Ending::PressClose) {
        Outcome out;
        // The journal grows over a test, so the count before the call marks where this call's
        // lines begin.
        const auto before = journal_.entriesOf("ZUR_GENAYUDA").size();
        ::testing::internal::CaptureStderr();
        out.run = runScripted([&] { ZUR_GENAYUDA(title, caller, entries); }, ending);
        out.stderrText = ::testing::internal::GetCapturedStderr();
        out.shown = shownText(out.run.seen, suite::ProcedureWindow::kArguments);
        // Only this call's lines.
        out.journal = journal_.entriesOf("ZUR_GENAYUDA");
        out.journal.erase(out.journal.begin(),
                          out.journal.begin() + static_cast<std::ptrdiff_t>(before));
        // Holds for each outcome, written or failed: one window, opened and closed once, with the
        // same title and button. The tests add only what differs.
        EXPECT_EQ(out.run.seen.title, "Zur:GenAyuda");
        EXPECT_EQ(shownText(out.run.seen, suite::ProcedureWindow::kClose), "&Cerrar");
        EXPECT_FALSE(out.run.waitedAgain);
        EXPECT_EQ(out.run.opened, 1);
        EXPECT_EQ(out.run.closed, 1);
        return out;
    }

    // The document written for a caller, checked to be well formed.
    Page written(const std::string& file = "Tezra_TreeApp.html") {
        const std::string html = readFile(help() / file);
        Page page = readPage(html);
        EXPECT_EQ(page.error, "") << html;
        return page;
    }

    testsupport::TemporaryFolder folder_;
    const fs::path root_ = folder_.path();
    JournalFile journal_;

  private:
    // The cases set these as they need; the old values come back after.
    testsupport::ScopedEnvironment environment_{"ZUR_HELP_DIR", "XDG_DATA_HOME", "HOME"};
};

TEST_F(GenAyuda, DocumentsTheFullMenuAndSaysWhereItWent) {
    const std::string path = (help() / "Tezra_TreeApp.html").string();
    // Both ways out of the window must give the same result. The folder is removed first, so the
    // second pass has to write the document again.
    for (const Ending ending : {Ending::PressClose, Ending::CloseWindow}) {
        SCOPED_TRACE(ending == Ending::PressClose ? "button" : "close");
        fs::remove_all(help());
        auto queue = fullMenu();
        auto entries = queueOf(queue);
        const Outcome out = generate(kTitle, "Tezra:TreeApp", entries.get(), ending);

        EXPECT_EQ(out.shown, "Ayuda escrita en: " + path);
        EXPECT_EQ(out.stderrText, "");
        EXPECT_EQ(out.journal,
                  std::vector<std::string>{
                      "\"entry\":\"ZUR_GENAYUDA\",\"title\":\"" + std::string(kTitleUtf8) +
                      "\",\"caller\":\"Tezra:TreeApp\",\"rows\":15,\"unreadable\":0,"
                      "\"path\":\"" +
                      path + "\""});
        // Nothing but the document is left in the folder.
        EXPECT_EQ(filesIn(help()), std::vector<std::string>{"Tezra_TreeApp.html"});

        const Page page = written();
        EXPECT_EQ(page.tree, testsupport::tree(R"(
            +1 Politicas
            +2 Transacciones
            +3 Definicion de Politicas
            +3 Grabación de Tablas Genéricas
            +2 Informes
            +3 Estructuras de Archivos
            +2 Registro
            +3 De Archivos del Sistema
            +3 Base del Conocimiento
            +3 De Variables de Usuario
            +3 Compañias de Acceso
            +2 Ayuda
            +3 Registro
            +3 Buscar Ayuda sobre...
            +3 Generar Ayuda sobre...
        )"));
        EXPECT_TRUE(page.problems.empty());

        const std::string html = readFile(path);
        EXPECT_NE(html.find("<title>Ayuda: " + std::string(kTitleUtf8) + "</title>"),
                  std::string::npos);
        EXPECT_NE(html.find("<h1>" + std::string(kTitleUtf8) + "</h1>"), std::string::npos);
        EXPECT_NE(html.find("Llamado desde <code>Tezra:TreeApp</code>"), std::string::npos);
        EXPECT_NE(html.find("Filas del men\xC3\xBA: 15"), std::string::npos);
        // Every number, in order.
        std::size_t at = 0;
        for (int n = 1; n <= 15; ++n) {
            char number[40];
            std::snprintf(number, sizeof number, "<span class=\"orden\">%03d</span>", n);
            // Searches on from the last match, so the numbers must appear in rising order, not
            // just somewhere.
            at = html.find(number, at);
            ASSERT_NE(at, std::string::npos) << number;
        }
        // Depth without the collapsed sign, branch, process and key.
        for (const char* data : {
                 "<strong class=\"texto\">Politicas</strong> <span class=\"datos\">nivel 1, rama "
                 "<code>Politicas</code>, proceso <code>Mpol</code>, clave "
                 "<code>?POLITICAS</code></span>",
                 "<strong class=\"texto\">Informes</strong> <span class=\"datos\">nivel 2, rama "
                 "<code>Politicas</code>, proceso <code>Mpol</code>, clave "
                 "<code>?INFORMES</code></span>",
                 "<strong class=\"texto\">Generar Ayuda sobre...</strong> <span "
                 "class=\"datos\">nivel 3, rama <code>Ayuda</code>, proceso <code>MO</code>, "
                 "clave <code>ZUR:GENAYUDA</code></span>",
             })
            EXPECT_NE(html.find(data), std::string::npos) << data;
    }
}

TEST_F(GenAyuda, EscapesEveryText) {
    // The texts in expected must occur in the page and those in absent must not. The absent tags
    // are ones the page does not write itself, so finding one means that a text got through
    // unescaped.
    struct Case {
        const char* name;
        std::string title, caller, caption, key;
        std::vector<std::string> expected;  // in the page
        std::vector<std::string> absent;
    };
    // The raw caption is built with an explicit length of 10, because it holds a NUL that would
    // end a plain literal. Its a and b survive, and the other 8 bytes each become U+FFFD.
    const std::vector<Case> cases = {
        {"markup",
         "<script>alert(1)</script>",
         "a&b",
         "<b>\"Tom\" & 'Jerry'</b>",
         "K<>&\"'",
         {"<h1>&lt;script&gt;alert(1)&lt;/script&gt;</h1>", "<code>a&amp;b</code>",
          "&lt;b&gt;&quot;Tom&quot; &amp; &#39;Jerry&#39;&lt;/b&gt;",
          "<code>K&lt;&gt;&amp;&quot;&#39;</code>"},
         {"<script>", "<b>"}},
        // Bytes a record may hold but a page may not: controls and the five
        // code points the code page leaves undefined.
        {"raw bytes",
         "T\x01",
         "c",
         std::string("a\0b\x1F\x7F\x81\x8D\x8F\x90\x9D", 10),
         "k\tx",
         {"<h1>T\xEF\xBF\xBD</h1>",
          "a\xEF\xBF\xBD"
          "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
          "<code>k\xEF\xBF\xBDx</code>"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto entries = queueOf({{1, c.caption, c.key}});
        const Outcome out = generate(c.title.c_str(), c.caller.c_str(), entries.get());
        const std::string file = c.caller == "a&b" ? "a_b.html" : "c.html";
        const Page page = written(file);
        EXPECT_TRUE(page.problems.empty());
        const std::string html = readFile(help() / file);
        for (const auto& e : c.expected) EXPECT_NE(html.find(e), std::string::npos) << e;
        for (const auto& a : c.absent) EXPECT_EQ(html.find(a), std::string::npos) << a;
    }
}

TEST_F(GenAyuda, PlacesRowsByDepthAndReportsTheUnreadableWhereTheyStand) {
    struct Case {
        const char* name;
        std::vector<RowSpec> rows;
        std::string tree;
        std::vector<std::string> problems;
    };
    // In the first case B jumps from 1 to 3, so an item without a caption appears at level 2; C at
    // 2 then closes level 3 and that item, and D at 4 needs a new one at level 3. Among the broken
    // rows, Y with depth 99 and Z with 2147483648 exceed 32 and are left out of the tree, while B
    // with the number x1 is reported and still placed.
    const std::vector<Case> cases = {
        {"a jump opens the lists between",
         {{1, "A"}, {3, "B"}, {2, "C"}, {-4, "D"}},
         "+1 A\n+2\n+3 B\n+2 C\n+3\n+4 D",
         {}},
        {"a first row below the top", {{2, "A"}, {1, "B"}, {1, "C"}}, "+1\n+2 A\n+1 B\n+1 C", {}},
        {"back up several levels",
         {{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}, {1, "E"}},
         "+1 A\n+2 B\n+3 C\n+4 D\n+1 E",
         {}},
        {"broken rows",
         {{1, "A"},
          {0, "X"},
          {2, "B", "KEY", "Mpol", "Politicas", "x1 "},
          {3, "C"},
          {99, "Y"},
          {INT_MIN, "Z"},
          {-2, "D"}},
         // The rows after a broken one keep their parents: C stays under B.
         "+1 A\n+2 B\n+3 C\n+2 D",
         {"Fila 2 de la cola no legible: nivel 0: la fila no tiene lugar en el \xC3\xA1rbol",
          "Fila 3 de la cola no legible: el n\xC3\xBAmero &quot;x1 &quot; no tiene tres cifras",
          "Fila 5 de la cola no legible: nivel 99: m\xC3\xA1s profundo que el m\xC3\xA1ximo de 32 "
          "niveles",
          "Fila 6 de la cola no legible: nivel -2147483648: m\xC3\xA1s profundo que el "
          "m\xC3\xA1ximo de 32 niveles"}},
        {"only broken rows",
         {{0, "X"}, {0, "Y", "KEY", "Mpol", "Politicas", "1"}},
         "",
         {"Fila 1 de la cola no legible: nivel 0: la fila no tiene lugar en el \xC3\xA1rbol",
          "Fila 2 de la cola no legible: el n\xC3\xBAmero &quot;1  &quot; no tiene tres cifras: "
          "nivel 0: la fila no tiene lugar en el \xC3\xA1rbol"}},
        {"an empty queue", {}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto entries = queueOf(c.rows);
        const Outcome out = generate(kTitle, "Tezra:TreeApp", entries.get());
        const Page page = written();
        EXPECT_EQ(page.tree, c.tree);
        EXPECT_EQ(page.problems, c.problems);
        ASSERT_EQ(out.journal.size(), 1u);
        // Each unreadable row gives one problem in the page, even with two reasons, so the size of
        // the list is the expected count.
        EXPECT_NE(out.journal[0].find("\"rows\":" + std::to_string(c.rows.size()) +
                                      ",\"unreadable\":" + std::to_string(c.problems.size()) + ","),
                  std::string::npos)
            << out.journal[0];
        fs::remove_all(help());
    }
}

TEST_F(GenAyuda, AQueueOfAnotherLayoutIsReportedAndNotRead) {
    struct Case {
        std::size_t recordSize;  // 0: no queue at all
        std::string said;
    };
    const std::vector<Case> cases = {
        {442,
         "La cola recibida tiene registros de 442 bytes y no de 443: no se ha le\xC3\xAD"
         "do ninguna fila."},
        {444,
         "La cola recibida tiene registros de 444 bytes y no de 443: no se ha le\xC3\xAD"
         "do ninguna fila."},
        {0, "No se ha recibido ninguna cola de filas."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recordSize);
        // One extra byte keeps the buffer from being empty in the case of size 0, where the queue
        // is built but null is passed instead.
        std::vector<std::byte> buffer(c.recordSize + 1);
        rt::QueueBase other(buffer.data(), c.recordSize);
        for (int n = 0; n < 3; ++n) other.append();
        const Outcome out = generate(kTitle, "Tezra:TreeApp", c.recordSize ? &other : nullptr);
        const Page page = written();
        EXPECT_EQ(page.tree, "");
        EXPECT_EQ(page.problems, std::vector<std::string>{c.said});
        ASSERT_EQ(out.journal.size(), 1u);
        // A layout problem belongs to the queue, not to a row, so the page shows one problem while
        // both counts stay 0.
        EXPECT_NE(out.journal.back().find("\"rows\":0,\"unreadable\":0,"), std::string::npos);
        EXPECT_EQ(readFile(help() / "Tezra_TreeApp.html").find("<ul>"), std::string::npos);
        fs::remove_all(help());
    }
}

TEST_F(GenAyuda, TheFolderSettingGoesEnvironmentThenIniThenDataHome) {
    // The settings are taken away from the top of the order downwards, so each case shows which
    // one takes over when those before it are missing.
    struct Case {
        const char* name;
        bool env, ini;
        const char* dataHome;  // null: unset
        fs::path expected;     // under the test's folder
    };
    const std::vector<Case> cases = {
        {"environment first", true, true, "data", "env"},
        {"then the INI file", false, true, "data", "ini"},
        {"then XDG_DATA_HOME", false, false, "data", "data/tezra/help"},
        {"then the home folder", false, false, nullptr, "home/.local/share/tezra/help"},
        {"a relative XDG_DATA_HOME is ignored", false, false, "relative",
         "home/.local/share/tezra/help"},
    };
    const fs::path ini = root_ / "zur.ini";
    // The help_dir under another section must be passed over; reading it would send the document
    // to a folder other than the expected one.
    std::ofstream(ini) << "[other]\nhelp_dir=/wrong\n[zur]\nhelp_dir=" << (root_ / "ini").string()
                       << "\n";
    INIClass manager;
    manager.Init(ini.string());
    auto entries = queueOf(fullMenu());
    setenv("HOME", (root_ / "home").c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.env)
            setenv("ZUR_HELP_DIR", (root_ / "env").c_str(), 1);
        else
            unsetenv("ZUR_HELP_DIR");
        // A null manager stores an empty setting, which wipes what the case before had kept.
        ZUR_INIT(nullptr, c.ini ? &manager : nullptr);
        // The relative value is set as it is, not joined to root_, since joining would make it
        // absolute.
        if (!c.dataHome)
            unsetenv("XDG_DATA_HOME");
        else if (std::string(c.dataHome) == "relative")
            setenv("XDG_DATA_HOME", "relative", 1);
        else
            setenv("XDG_DATA_HOME", (root_ / c.dataHome).c_str(), 1);

        const Outcome out = generate(kTitle, "Tezra:TreeApp", entries.get());
        const fs::path file = root_ / c.expected / "Tezra_TreeApp.html";
        EXPECT_EQ(out.shown, "Ayuda escrita en: " + file.string());
        EXPECT_TRUE(fs::is_regular_file(file));
        fs::remove_all(root_ / c.expected);
        EXPECT_FALSE(fs::exists("relative"));
    }
    // KILL forgets the INI file's setting.
    unsetenv("ZUR_HELP_DIR");
    unsetenv("XDG_DATA_HOME");
    // With both variables gone, only the INI setting could beat the home folder; ZUR_INIT stores
    // it and ZUR_KILL must drop it.
    ZUR_INIT(nullptr, &manager);
    ZUR_KILL();
    const Outcome out = generate(kTitle, "Tezra:TreeApp", entries.get());
    // The loop removed this folder after its last case, so the file can only come from this call.
    EXPECT_TRUE(fs::is_regular_file(root_ / "home/.local/share/tezra/help/Tezra_TreeApp.html"));
}

TEST_F(GenAyuda, TheCallerNamesAFileInsideTheFolderAndNeverAPath) {
    struct Case {
        std::string caller;
        std::string file;
    };
    // Each byte outside the kept set gives one underscore: the six bytes of ../../ become six. 300
    // letters are cut to 200 before the suffix is added.
    const std::vector<Case> cases = {
        {"Tezra:TreeApp", "Tezra_TreeApp.html"},
        {"../../etc/Tezra:TreeApp", "______etc_Tezra_TreeApp.html"},
        {"/etc/passwd", "_etc_passwd.html"},
        {"..", "__.html"},
        {"", "ayuda.html"},
        {"a\\b c-d_e", "a_b_c-d_e.html"},
        {"M\xF3"
         "dulo",
         "M_dulo.html"},
        {std::string(300, 'x'), std::string(200, 'x') + ".html"},
    };
    auto entries = queueOf(fullMenu());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome out = generate(kTitle, c.caller.c_str(), entries.get());
        EXPECT_EQ(filesIn(help()), std::vector<std::string>{c.file});
        EXPECT_EQ(filesIn(root_), std::vector<std::string>{"help"});
        fs::remove_all(help());
    }
}

// A help folder others may write: a link planted at the document's name is
// replaced by the document, and what it pointed to stays as it was.
TEST_F(GenAyuda, ALinkAtTheDocumentsNameIsReplacedNotWrittenThrough) {
    fs::create_directories(help());
    const fs::path victim = root_ / "victim";
    std::ofstream(victim) << "someone else's";
    fs::create_symlink(victim, help() / "Tezra_TreeApp.html");
    auto entries = queueOf(fullMenu());
    generate(kTitle, "Tezra:TreeApp", entries.get());
    EXPECT_EQ(readFile(victim), "someone else's");
    // symlink_status looks at the link itself; status would follow it and accept a link to a
    // regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(help() / "Tezra_TreeApp.html")));
    EXPECT_EQ(written().error, "");
}

TEST_F(GenAyuda, AFailedWriteSaysSoAndLeavesNoPartialDocument) {
    // Big enough that a file size limit of 8 KiB falls inside the document
    // and well above the journal.
    std::vector<RowSpec> rows;
    // A row takes over 190 bytes of the page, so 150 of them make more than 28,000. The numbers
    // stay at three digits, which keeps unreadable at 0.
    for (int n = 1; n <= 150; ++n) rows.push_back({1, "Fila " + std::to_string(n)});
    auto entries = queueOf(rows);
    const fs::path target = help() / "Tezra_TreeApp.html";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string reason;                 // part of what is said
        std::vector<std::string> leftOver;  // in the help folder afterwards
        bool keepsEarlier = false;          // the document written before stays whole
        std::function<void()> restore = [] {};
    };
    rlimit saved{};
    // Read before the cases run, as the last one lowers the limit and its restore needs the old
    // value.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The first three cases put a file where a folder is needed or the reverse, which fails even
    // for a privileged user, unlike a missing permission.
    const std::vector<Case> cases = {
        {"the folder cannot be made",
         [&] {
             std::ofstream(root_ / "file") << "x";
             setenv("ZUR_HELP_DIR", (root_ / "file" / "help").c_str(), 1);
         },
         "cannot create " + (root_ / "file" / "help").string(),
         {}},
        {"the folder is a file",
         [&] {
             std::ofstream(root_ / "file") << "x";
             setenv("ZUR_HELP_DIR", (root_ / "file").c_str(), 1);
         },
         "cannot create " + (root_ / "file").string(),
         {}},
        {"the name is taken by a folder",
         [&] { fs::create_directories(target / "inside"); },
         "cannot replace " + target.string(),
         {"Tezra_TreeApp.html"}},
        // The file system refuses the document part way through; the one
        // written before stays whole.
        {"the disk fills up",
         [&] {
             // The earlier document is written before the limit drops, with a title of its own so
             // that the two can be told apart.
             runScripted([&] { ZUR_GENAYUDA("Earlier", "Tezra:TreeApp", entries.get()); },
                         Ending::PressClose);
             ::signal(SIGXFSZ, SIG_IGN);
             // Only the soft limit is lowered, because a process may raise it again up to the hard
             // one. With SIGXFSZ ignored, a write past the limit fails instead of ending the
             // process.
             rlimit small = saved;
             small.rlim_cur = 8192;
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
         },
         "cannot write " + (help() / ".Tezra_TreeApp.html.").string(),
         {"Tezra_TreeApp.html"},
         true,
         [&] {
             ::setrlimit(RLIMIT_FSIZE, &saved);
             ::signal(SIGXFSZ, SIG_DFL);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(help());
        fs::remove(root_ / "file");
        setenv("ZUR_HELP_DIR", help().c_str(), 1);
        c.arrange();
        const std::string before = c.keepsEarlier ? readFile(target) : std::string();
        Outcome out = generate(kTitle, "Tezra:TreeApp", entries.get());
        // Restored before the checks, so that a failing one cannot leave the process with the
        // small limit.
        c.restore();

        EXPECT_NE(out.stderrText.find("ZUR_GENAYUDA: help document not written: " + c.reason),
                  std::string::npos)
            << out.stderrText;
        ASSERT_EQ(out.journal.size(), 1u);
        EXPECT_NE(
            out.journal.back().find(",\"rows\":150,\"unreadable\":0,\"failure\":\"" + c.reason),
            std::string::npos)
            << out.journal.back();
        // Searching backwards from position 0 can match only at the start, so this asks for a
        // prefix; the system's own message may follow.
        EXPECT_EQ(out.shown.rfind("No se pudo escribir la ayuda: " + c.reason, 0), 0u) << out.shown;
        // Nothing new anywhere: no temporary file, no folder made.
        EXPECT_EQ(filesIn(root_), c.leftOver.empty() ? std::vector<std::string>{"file"}
                                                     : std::vector<std::string>{"help"});
        // The folder is not listed where nothing is expected in it, since help() was then not made
        // and listing it would throw.
        if (!c.leftOver.empty()) {
            EXPECT_EQ(filesIn(help()), c.leftOver);
        }
        if (c.keepsEarlier) {
            // Makes sure there was an earlier document; otherwise two empty strings would compare
            // equal below.
            EXPECT_NE(before.find("<h1>Earlier</h1>"), std::string::npos);
            EXPECT_EQ(readFile(target), before);
        }
    }
}

}  // namespace
