/*
 * Turns the queue's records into one HTML string in a single pass. Each record is decoded by
 * readMenuRow and handed at once to a PageWriter, which keeps just the number of open lists as its
 * state and writes tags to suit the next row's depth. Titles, captions and other texts go through
 * appendText, which escapes and converts them, while the literal tags are appended raw. Rows must
 * come in queue order, and finish must follow the last one to close what is still open.
 */
#include "HelpDocument.h"

#include "MenuRow.h"
#include "runtime/Queue.h"
#include "runtime/Text.h"

namespace zur {
namespace {

// What a byte becomes in the page; null when it stands for itself. Control
// bytes and the five bytes the code page leaves undefined become U+FFFD: raw
// record bytes may hold anything, and the page must stay valid.
const char* replacementFor(unsigned char c) {
    constexpr const char* kUnknown = "\xEF\xBF\xBD";
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
        case 0x7F:
        case 0x81:
        case 0x8D:
        case 0x8F:
        case 0x90:
        case 0x9D:
            return kUnknown;
        default:
            return c < 0x20 ? kUnknown : nullptr;
    }
}

// Appends Windows-1252 text as escaped UTF-8.
void appendText(std::string& out, std::string_view cp1252) {
    // Start of the bytes not yet copied. For "a&b" the ampersand at 1 flushes "a", adds its entity
    // and moves run to 2; the last flush adds "b".
    std::size_t run = 0;
    const auto flush = [&](std::size_t end) { out += rt::toUtf8(cp1252.substr(run, end - run)); };
    for (std::size_t i = 0; i < cp1252.size(); ++i) {
        const char* replacement = replacementFor(static_cast<unsigned char>(cp1252[i]));
        if (!replacement) continue;
        flush(i);
        out += replacement;
        run = i + 1;
    }
    flush(cp1252.size());
}

// Between rows the last item of each open list is left open, because the next row may be its
// child. Whether to nest in it or close it is known only when that row's depth arrives.
class PageWriter {
  public:
    explicit PageWriter(std::string& out) : out_(out) {}

    void row(int position, const MenuRow& row) {
        if (!row.placeable) {
            // Reported where it stands, inside the row before it, so that the
            // nesting of the rows after it is not disturbed.
            out_ += "<div class=\"ilegible\">";
            problems(position, row);
            out_ += ' ';
            fields(row);
            out_ += "</div>\n";
            return;
        }
        const auto depth = static_cast<int>(row.depth());
        if (depth > open_) {
            // From depth 1 to depth 3 this opens list 2 with a placeholder item, then list 3,
            // whose item is written below. A list may not sit directly in a list, so each skipped
            // level needs an item to hold the next one.
            for (int k = open_ + 1; k <= depth; ++k) {
                out_ += "<ul>\n";
                if (k < depth) {
                    out_ += "<li class=\"hueco\"><span class=\"hueco\">";
                    appendText(out_, "(nivel " + std::to_string(k) + " sin fila)");
                    out_ += "</span>\n";
                }
            }
        } else {
            // Closes the previous row's item, then one list and its holding item per level
            // climbed: from 3 to 1 the loop runs twice. At equal depth it does not run, and the
            // new item is a sibling.
            out_ += "</li>\n";
            for (; open_ > depth; --open_) out_ += "</ul>\n</li>\n";
        }
        open_ = depth;
        out_ += row.problems.empty() ? "<li>" : "<li class=\"ilegible\">";
        fields(row);
        if (!row.problems.empty()) {
            out_ += ' ';
            problems(position, row);
        }
        out_ += '\n';
    }

    void finish() {
        // open_ is 0 when no row was placed, so nothing is closed that was not opened.
        for (; open_ > 0; --open_) out_ += "</li>\n</ul>\n";
    }

  private:
    void fields(const MenuRow& row) {
        out_ += "<span class=\"orden\">";
        appendText(out_, row.orden);
        out_ += "</span> <strong class=\"texto\">";
        appendText(out_, row.texto);
        out_ += "</strong> <span class=\"datos\">";
        appendText(out_, "nivel " + std::to_string(row.depth()) + ", rama ");
        code(row.modulo);
        appendText(out_, ", proceso ");
        code(row.proceso);
        appendText(out_, ", clave ");
        code(row.procedimiento);
        out_ += "</span>";
    }

    void problems(int position, const MenuRow& row) {
        out_ += "<span class=\"problema\">";
        // Several reasons join into one message, so a row reports one problem however many reasons
        // it has.
        std::string said = "Fila " + std::to_string(position) + " de la cola no legible";
        for (const auto& p : row.problems) said += ": " + p;
        appendText(out_, said);
        out_ += "</span>";
    }

    void code(std::string_view text) {
        out_ += "<code>";
        appendText(out_, text);
        out_ += "</code>";
    }

    std::string& out_;
    int open_ = 0;  // lists open, each with its last item still open
};

constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:2em}\n"
    "ul{list-style:none;padding-left:1.5em}\n"
    ".orden{font-family:monospace;color:#555}\n"
    ".datos{display:block;font-size:smaller;color:#555}\n"
    ".problema{color:#a00}\n"
    ".hueco{color:#888}\n";

}  // namespace

HelpDocument buildHelpDocument(std::string_view title, std::string_view caller,
                               const rt::QueueBase* entries) {
    HelpDocument doc;
    std::string& out = doc.html;
    out += "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\" />\n<title>";
    appendText(out, "Ayuda: ");
    appendText(out, title);
    out += "</title>\n<style>\n";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n<h1>";
    appendText(out, title);
    out += "</h1>\n<p class=\"llamada\">";
    appendText(out, "Llamado desde ");
    out += "<code>";
    appendText(out, caller);
    out += "</code></p>\n";

    if (!entries) {
        out += "<p class=\"problema\">";
        appendText(out, "No se ha recibido ninguna cola de filas.");
        out += "</p>\n";
    } else if (entries->recordSize() != kMenuRecordSize) {
        // The row count divides by the record size, so it is not even asked.
        out += "<p class=\"problema\">";
        // The literal is split because a hex escape takes in the hex digits that follow it, and
        // the d of the word would be read as one.
        appendText(out, "La cola recibida tiene registros de " +
                            std::to_string(entries->recordSize()) + " bytes y no de " +
                            std::to_string(kMenuRecordSize) +
                            ": no se ha le\xED"
                            "do ninguna fila.");
        out += "</p>\n";
    } else {
        const int count = entries->count();
        out += "<p class=\"filas\">";
        appendText(out, "Filas del men\xFA: " + std::to_string(count));
        out += "</p>\n";
        PageWriter page(out);
        for (int n = 1; n <= count; ++n) {
            // Rows count from 1, which is also the position reported in the page. The views in row
            // point into the queue's record, so the row is written before the next is read.
            const MenuRow row = readMenuRow(entries->rowBytes(n));
            if (!row.problems.empty()) ++doc.unreadable;
            page.row(n, row);
        }
        page.finish();
        doc.rows = count;
    }
    out += "</body>\n</html>\n";
    return doc;
}

}  // namespace zur
