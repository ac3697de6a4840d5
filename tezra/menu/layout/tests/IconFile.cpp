/*
 * Decodes icon and cursor files held whole in memory into top-down pixels. readIconFile loads the
 * bytes, checks the header and directory, then passes each 16-byte entry to decodeImage, which
 * checks the bitmap's header and exact size before it touches a pixel. The number readers do no
 * bounds check of their own, so a has() test must come before them. The first failure ends the
 * read with its reason in `error`, and no partly decoded file is returned.
 */
#include "IconFile.h"

#include <fstream>
#include <iterator>
#include <utility>

namespace {

bool fail(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

struct Reader {
    const std::vector<std::uint8_t>& bytes;

    // Subtracts rather than adding offset and count, because a sum could wrap round and pass. An
    // empty range at the very end is accepted.
    bool has(std::size_t offset, std::size_t count) const {
        return offset <= bytes.size() && count <= bytes.size() - offset;
    }
    // Low byte first: bytes 34 12 (hex) read as 0x1234.
    unsigned u16(std::size_t at) const { return bytes[at] | (bytes[at + 1] << 8); }
    std::uint32_t u32(std::size_t at) const { return u16(at) | (std::uint32_t{u16(at + 2)} << 16); }
    std::int32_t s32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
};

// The leftmost pixel is the highest bit: x = 10 looks in byte 1 and shifts right by 5.
bool bit(const std::vector<std::uint8_t>& bytes, std::size_t rowStart, int x) {
    return (bytes[rowStart + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
}

bool decodeImage(const Reader& in, std::size_t entry, int type, IconImage& image,
                 std::string& error) {
    // The directory has one byte for each dimension, so 0 stands for 256.
    image.width = in.bytes[entry] == 0 ? 256 : in.bytes[entry];
    image.height = in.bytes[entry + 1] == 0 ? 256 : in.bytes[entry + 1];
    // These two words hold the hot spot only in a cursor. In an icon they are planes and bit
    // depth, so hotX and hotY stay 0.
    if (type == 2) {
        image.hotX = static_cast<int>(in.u16(entry + 4));
        image.hotY = static_cast<int>(in.u16(entry + 6));
    }
    const std::size_t size = in.u32(entry + 8);
    const std::size_t offset = in.u32(entry + 12);
    // The 40-byte minimum covers the header fields read next.
    if (!in.has(offset, size) || size < 40) return fail(error, "image outside the file");

    if (in.u32(offset) != 40) return fail(error, "not a 40-byte bitmap header");
    // The header counts colour and mask rows together: a 20 by 17 icon must say 34.
    if (in.s32(offset + 4) != image.width || in.s32(offset + 8) != 2 * image.height)
        return fail(error, "bitmap size differs from the directory");
    if (in.u16(offset + 12) != 1 || in.u32(offset + 16) != 0)
        return fail(error, "planes or compression unsupported");
    image.bits = static_cast<int>(in.u16(offset + 14));
    if (image.bits != 1 && image.bits != 32) return fail(error, "bit depth unsupported");

    const std::size_t palette = image.bits == 1 ? 2 : 0;
    const std::size_t colourStart = offset + 40 + 4 * palette;
    const std::size_t colourStride =
        (static_cast<std::size_t>(image.width) * image.bits + 31) / 32 * 4;
    const std::size_t maskStride = (static_cast<std::size_t>(image.width) + 31) / 32 * 4;
    const auto rows = static_cast<std::size_t>(image.height);
    const std::size_t maskStart = colourStart + colourStride * rows;
    // An exact match keeps the unchecked reads in the loop below inside the range has() accepted.
    // A 20 by 20 image at 32 bits needs 40 + 80 * 20 + 4 * 20 = 1720 bytes.
    if (maskStart + maskStride * rows != offset + size)
        return fail(error, "image size differs from its pixels and mask");

    image.pixels.resize(rows * static_cast<std::size_t>(image.width));
    for (int y = 0; y < image.height; ++y) {
        // Rows are stored bottom-up.
        const std::size_t row = rows - 1 - static_cast<std::size_t>(y);
        const std::size_t colourRow = colourStart + row * colourStride;
        const std::size_t maskRow = maskStart + row * maskStride;
        for (int x = 0; x < image.width; ++x) {
            IconPixel& p = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            p.masked = bit(in.bytes, maskRow, x);
            if (image.bits == 32) {
                const std::size_t at = colourRow + 4 * static_cast<std::size_t>(x);
                p.b = in.bytes[at];
                p.g = in.bytes[at + 1];
                p.r = in.bytes[at + 2];
                p.a = in.bytes[at + 3];
                continue;
            }
            const bool index = bit(in.bytes, colourRow, x);
            const std::size_t entryAt = offset + 40 + (index ? 4 : 0);
            // The colour stays zero here, so transparent() is true for an inverted pixel as well;
            // a caller that cares must also look at `inverted`.
            if (p.masked) {
                p.inverted = index;
                continue;  // see-through, or the inverse of the screen
            }
            p.b = in.bytes[entryAt];
            p.g = in.bytes[entryAt + 1];
            p.r = in.bytes[entryAt + 2];
            p.a = 255;
        }
    }
    return true;
}

}  // namespace

std::optional<IconFile> readIconFile(const std::filesystem::path& path, std::string& error) {
    const auto refuse = [&error](std::string why) -> std::optional<IconFile> {
        fail(error, std::move(why));
        return std::nullopt;
    };
    std::ifstream file(path, std::ios::binary);
    if (!file) return refuse("cannot open " + path.string());
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>{});
    const Reader in{bytes};
    if (!in.has(0, 6) || in.u16(0) != 0) return refuse("no icon directory");

    IconFile result;
    result.type = static_cast<int>(in.u16(2));
    if (result.type != 1 && result.type != 2) return refuse("unknown type");
    const std::size_t count = in.u16(4);
    // Must precede the loop, since decodeImage reads its directory entry unchecked. A count of 0
    // passes and gives a file with no images.
    if (!in.has(6, 16 * count)) return refuse("directory outside the file");
    for (std::size_t i = 0; i < count; ++i) {
        IconImage image;
        if (!decodeImage(in, 6 + 16 * i, result.type, image, error)) return std::nullopt;
        result.images.push_back(std::move(image));
    }
    return result;
}
