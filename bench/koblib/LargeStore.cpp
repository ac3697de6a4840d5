/*
 * Builds a large, repeatable permission store for benchmarks. The constructor writes the rows as
 * text through writeStore, then has koblib-admin create the database and import that text; the
 * destructor deletes the folder holding both. Rows come from fixed arithmetic on indexes, with no
 * randomness, so equal arguments give equal data. A failed write or tool run ends in fail.
 */
#include "LargeStore.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

extern char** environ;

namespace benchstore {

std::string user(int n) {
    return "usuario" + std::to_string(n);
}

std::string group(int n) {
    // Room for G, three digits and the terminator, so n must stay within 0 to 999.
    char code[5];
    std::snprintf(code, sizeof code, "G%03d", n);
    return code;
}

std::string procedure(int n) {
    return "Modulo:Procedimiento" + std::to_string(n);
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // A backslash goes before each quote or backslash, so a"b becomes "a\"b".
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

void runAdminTool(const std::vector<std::string>& arguments) {
    // Resolved from the running program, so the working directory does not matter.
    const auto tool =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "koblib-admin";
    std::vector<std::string> words{tool.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of words, which must not change or grow until the
    // spawn.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        fail("cannot run " + tool.string());
    int status = 0;
    // Death by a signal counts as failure too, not just a nonzero exit code.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("koblib-admin " + arguments.front() + " failed");
}

namespace {

// The store in the export form.
void writeStore(const std::filesystem::path& file, const std::vector<std::string>& moreLines) {
    std::ofstream out(file);
    const std::string app = quoted(kApplication);
    out << "koblib-store 1\n";
    for (int g = 0; g < kGroups; ++g) out << "group " << quoted(group(g)) << " \"Grupo\"\n";
    for (int u = 0; u < kUsers; ++u)
        out << "user " << quoted(user(u)) << " " << quoted(group(u % kGroups)) << "\n";
    // Neighbouring groups overlap: group 0 gets procedures 0 to 49, group 1 gets 7 to 56.
    for (int g = 0; g < kGroups; ++g)
        for (int k = 0; k < 50; ++k)
            out << "grant group " << quoted(group(g)) << " " << app << " "
                << quoted(procedure((g * 7 + k) % kProcedures)) << " add\n";
    // The step of 500 keeps a user's two procedures distinct: user 80 gets 40 and 540.
    for (int u = 0; u < kUsers; ++u)
        for (int k = 0; k < 2; ++k)
            out << "grant user " << quoted(user(u)) << " " << app << " "
                << quoted(procedure((u * 13 + k * 500) % kProcedures)) << " change\n";
    for (int k = 0; k < 10; ++k)
        out << "grant everyone " << app << " " << quoted(procedure(k * 97)) << " view-only\n";
    for (int p = 0; p < kProcedures; ++p)
        out << "security " << app << " " << quoted(procedure(p)) << "\n";
    for (int g = 0; g < kGroups; ++g)
        for (int k = 0; k < 10; ++k)
            for (const char* control : kControls)
                out << "control " << app << " " << quoted(group(g)) << " "
                    << quoted(procedure((g + k) % kProcedures)) << " " << quoted(control)
                    << " disabled\n";
    for (const auto& line : moreLines) out << line << "\n";
    // Closing flushes the buffer, so the check below also catches a late write error.
    out.close();
    if (!out) fail("cannot write " + file.string());
}

}  // namespace

LargeStore::LargeStore(const std::string& name, const std::vector<std::string>& moreLines) {
    // Two stores alive in one process need different names, or they would share a folder.
    folder_ = std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    path_ = (folder_ / "koblib.sqlite").string();
    const auto text = folder_ / "store.txt";
    writeStore(text, moreLines);
    // The store must exist before the import fills it.
    runAdminTool({"--store", path_, "create"});
    runAdminTool({"--store", path_, "import", text.string()});
}

LargeStore::~LargeStore() {
    // With an error code remove_all reports failure without throwing, which in a destructor would
    // end the program.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

}  // namespace benchstore
