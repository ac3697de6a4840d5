#pragma once

// A small reader of icon and cursor files for the tests: the directory, and
// each image decoded to pixels. It reads the two forms the project writes,
// 32-bit colour with alpha and 1 bit per pixel with a palette, both with
// their AND mask, and refuses anything it cannot check.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct IconPixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool masked = false;    // AND mask bit set
    bool inverted = false;  // 1-bit images: masked with colour 1, drawn as the inverse

    bool transparent() const { return a == 0; }
    bool is(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
        return a == 255 && r == red && g == green && b == blue;
    }
};

struct IconImage {
    int width = 0, height = 0;      // from the directory entry
    int bits = 0;                   // from the bitmap header
    int hotX = 0, hotY = 0;         // cursors only
    std::vector<IconPixel> pixels;  // rows top-down

    const IconPixel& at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
};

struct IconFile {
    int type = 0;  // 1 icon, 2 cursor
    std::vector<IconImage> images;
};

// Reads and decodes a file; on failure says why in `error`. Thread-safe.
std::optional<IconFile> readIconFile(const std::filesystem::path& path, std::string& error);
