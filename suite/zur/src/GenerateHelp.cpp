/*
 * Carries one help request through in a fixed order: build the page in memory, write it out,
 * journal the outcome, then show it. Write failures travel as text: an empty string means success,
 * and the same reason reaches standard error, the journal and the window.
 */
#include "GenerateHelp.h"

#include <cstdio>
#include <system_error>

#include "HelpDocument.h"
#include "HelpLocation.h"
#include "runtime/Journal.h"
#include "runtime/ReplaceFile.h"
#include "runtime/Text.h"
#include "suite/TextWindow.h"

namespace zur {
namespace {

struct Written {
    std::filesystem::path path;
    std::string failure;  // empty when the document was written
};

// The folder is resolved and created before the name is added, so a failure in either step returns
// early with an empty path.
Written write(std::string_view caller, const std::string& html, std::string_view iniFolder) {
    HelpFolder where = helpFolder(iniFolder);
    if (!where.failure.empty()) return {{}, where.failure};

    std::error_code error;
    std::filesystem::create_directories(where.folder, error);
    // A folder that is a file, or lies under one, fails here too.
    if (error) return {{}, "cannot create " + where.folder.string() + ": " + error.message()};

    Written written{where.folder / helpFileName(caller), {}};
    written.failure = rt::replaceFile(written.path.string(), html, rt::FileMode::Ordinary);
    return written;
}

}  // namespace

void generateHelp(std::string_view title, std::string_view caller, const rt::QueueBase* entries,
                  std::string_view iniFolder) {
    // The page owns its text, so the queue is not touched again while the window waits.
    const HelpDocument doc = buildHelpDocument(title, caller, entries);
    const Written written = write(caller, doc.html, iniFolder);

    const bool wrote = written.failure.empty();
    if (!wrote)
        std::fprintf(stderr, "ZUR_GENAYUDA: help document not written: %s\n",
                     written.failure.c_str());
    // Paths are the file system's UTF-8; the journal and the window take
    // Windows-1252.
    const std::string outcome = rt::fromUtf8(wrote ? written.path.string() : written.failure);
    // The last field changes its key with the outcome, so a line carries either a path or a
    // failure, not both.
    rt::journal("ZUR_GENAYUDA", {{"title", title},
                                 {"caller", caller},
                                 {"rows", doc.rows},
                                 {"unreadable", doc.unreadable},
                                 {wrote ? "path" : "failure", outcome}});
    const std::string shown =
        (wrote ? "Ayuda escrita en: " : "No se pudo escribir la ayuda: ") + outcome;
    suite::TextWindow("Zur:GenAyuda", shown, 320).run();
}

}  // namespace zur
