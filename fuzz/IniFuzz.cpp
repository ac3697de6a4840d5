// The INI reader on any file: the input is split into a file, a setting to
// write and a setting to look at. Reading never fails; a value written is
// read back, from memory and from the file saved; saving keeps what the file
// held; a key is found whatever the case of its name.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "classlib/INIClass.h"
#include "runtime/Text.h"

namespace {

using fuzz::require;

std::filesystem::path file;

// What can be written as one line and read back as written: no line breaks
// or NULs, no blanks at either end, and nothing that reads as a section,
// a comment or the end of a key.
std::string settingName(std::string text, bool key) {
    std::erase_if(text, [&](char c) {
        return c == '\n' || c == '\r' || c == '\0' || (key && c == '=') || (!key && c == ']');
    });
    const auto b = text.find_first_not_of(" \t");
    text = b == std::string::npos ? "" : text.substr(b, text.find_last_not_of(" \t") - b + 1);
    if (!text.empty() && (text[0] == '[' || text[0] == ';' || text[0] == '#')) text[0] = '_';
    return text.empty() ? "k" : text;
}

std::string settingValue(std::string text) {
    std::erase_if(text, [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
    const auto b = text.find_first_not_of(" \t");
    return b == std::string::npos ? "" : text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file = fuzz::temporaryFolder("ini") / "fuzz.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider in(bytes, size);
    const std::string section = settingName(in.ConsumeRandomLengthString(40), false);
    const std::string key = settingName(in.ConsumeRandomLengthString(40), true);
    const std::string value = settingValue(in.ConsumeRandomLengthString(80));
    const std::string lookSection = in.ConsumeRandomLengthString(40);
    const std::string lookKey = in.ConsumeRandomLengthString(40);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << in.ConsumeRemainingBytesAsString();
    }

    INIClass ini;
    ini.Init(file.string());
    for (const auto& p : ini.Problems())
        require(p.rfind("line ", 0) == 0 || p == "the file could not be read to its end",
                "each problem says where it is");
    const std::string looked = ini.Fetch(lookSection, lookKey, "\x01none");
    require(ini.Fetch(rt::upper(lookSection), rt::upper(lookKey), "\x01none") == looked,
            "names are found whatever their case");

    require(ini.Update(section, key, value), "the file can be saved");
    require(ini.Fetch(section, key) == value, "a value written is read back");
    const bool same =
        rt::upper(section) == rt::upper(lookSection) && rt::upper(key) == rt::upper(lookKey);
    if (!same)
        require(ini.Fetch(lookSection, lookKey, "\x01none") == looked,
                "writing one key leaves the others");

    INIClass reread;
    reread.Init(file.string());
    require(reread.Problems().empty(), "a saved file reads without a problem");
    require(reread.Fetch(section, key) == value, "a value saved is read back from the file");
    if (!same)
        require(reread.Fetch(lookSection, lookKey, "\x01none") == looked,
                "saving keeps every other setting");
    return 0;
}
