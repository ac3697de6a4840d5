// The INI reader on any file: the input is split into a file, a setting to
// write and a setting to look at. Reading never fails; a line it skips is
// shown without a control character; a value written is read back, from
// memory and from the file saved; saving keeps what the file held; a key is
// found whatever the case of its name.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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

// Well-formed UTF-8 with no control character (C0, DEL or C1) in it: what
// reaches a terminal then carries no escape sequence.
bool showsNoControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4 || i + length > text.size())) return false;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        if (point < 0x20 || (point >= 0x7F && point < 0xA0)) return false;
        i += length;
    }
    return true;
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
    require(ini.Refusal().empty(), "a regular file within the limit is read");
    for (const auto& p : ini.Problems()) {
        require(p.rfind("line ", 0) == 0, "each problem says where it is");
        require(showsNoControl(p), "a skipped line shows no control character");
    }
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
