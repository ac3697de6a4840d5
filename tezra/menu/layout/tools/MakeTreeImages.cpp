// Writes the tree window's four images into the folder named by its one
// argument: "expandir.ico", "contraer.ico" and "subir1.ico" (32-bit colour
// with alpha) and "mano.cur" (black and white). The pictures are drawn below
// as character grids so that a reviewer can see them in the source, and the
// output depends on nothing else, so running the tool again gives the same
// bytes.
//
// Usage: make_tree_images FOLDER

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Grid = std::vector<std::string_view>;

// The amber of a selected tree row.
constexpr std::uint8_t kRed = 251, kGreen = 170, kBlue = 47;

// '#' amber, '.' see-through.
const Grid kExpand = {
    "####################",  //  0
    "####################",  //  1
    "####################",  //  2
    "####################",  //  3
    "#########..#########",  //  4
    "#########..#########",  //  5
    "#########..#########",  //  6
    "#########..#########",  //  7
    "#########..#########",  //  8
    "####............####",  //  9
    "####............####",  // 10
    "#########..#########",  // 11
    "#########..#########",  // 12
    "#########..#########",  // 13
    "#########..#########",  // 14
    "#########..#########",  // 15
    "####################",  // 16
    "####################",  // 17
    "####################",  // 18
    "####################",  // 19
};

// The plus of kExpand without its upright bar: the same rows 9 and 10 and columns 4 to 15 stay
// clear. Keep it 20 by 20, because main refuses any other size.
const Grid kCollapse = {
    "####################",  //  0
    "####################",  //  1
    "####################",  //  2
    "####################",  //  3
    "####################",  //  4
    "####################",  //  5
    "####################",  //  6
    "####################",  //  7
    "####################",  //  8
    "####............####",  //  9
    "####............####",  // 10
    "####################",  // 11
    "####################",  // 12
    "####################",  // 13
    "####################",  // 14
    "####################",  // 15
    "####################",  // 16
    "####################",  // 17
    "####################",  // 18
    "####################",  // 19
};

// 20 wide, 17 high: the tab on top, then the box with its slot.
const Grid kRaise = {
    "......########......",  //  0
    "......########......",  //  1
    "......########......",  //  2
    "......########......",  //  3
    "####################",  //  4
    "####################",  //  5
    "####################",  //  6
    "####################",  //  7
    "####################",  //  8
    "####............####",  //  9
    "####............####",  // 10
    "####............####",  // 11
    "####################",  // 12
    "####################",  // 13
    "####################",  // 14
    "####################",  // 15
    "####################",  // 16
};

// '#' black, 'o' white, '.' see-through. The fingertip is at (13, 3).
const Grid kHand = {
    "................................",  //  0
    "................................",  //  1
    "................................",  //  2
    "............###.................",  //  3
    "...........#ooo#................",  //  4
    "...........#ooo#................",  //  5
    "...........#ooo#................",  //  6
    "...........#ooo#................",  //  7
    "...........#ooo#................",  //  8
    "...........#ooo#####............",  //  9
    "...........#ooo#ooo#####........",  // 10
    "...........#ooo#ooo#ooo#####....",  // 11
    "...........#ooo#ooo#ooo#ooo#....",  // 12
    "...........#ooo#ooo#ooo#ooo#....",  // 13
    "......###..#ooo#ooo#ooo#ooo#....",  // 14
    ".....#ooo#.#ooooooooooooooo#....",  // 15
    ".....#oooo##ooooooooooooooo#....",  // 16
    "......#ooooooooooooooooooo#.....",  // 17
    "......#ooooooooooooooooooo#.....",  // 18
    ".......#oooooooooooooooooo#.....",  // 19
    ".......#oooooooooooooooooo#.....",  // 20
    "........#oooooooooooooooo#......",  // 21
    ".........#ooooooooooooooo#......",  // 22
    "..........#ooooooooooooo#.......",  // 23
    "...........#ooooooooooo#........",  // 24
    "...........#ooooooooooo#........",  // 25
    "...........#############........",  // 26
    "...........#ooooooooooo#........",  // 27
    "...........#ooooooooooo#........",  // 28
    "...........#############........",  // 29
    "................................",  // 30
    "................................",  // 31
};
// Counted from 0 at the top left; row 3 of kHand has its outline in columns 12 to 14, so 13 is the
// middle. Nothing derives these from the grid, so they must be changed by hand if the finger
// moves.
constexpr int kHotX = 13, kHotY = 3;

// Writes the low byte first whatever the machine's own byte order, so 0x1234 becomes 34 12. Bits
// above the sixteenth are dropped.
void put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low half first, so the palette value 0xFFFFFF is written as FF FF FF 00.
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The size of the picture in pixels. The doubled height that the bitmap header needs is worked out
// only when that header is written.
struct Size {
    int width = 0, height = 0;
};

// A grid is usable when it is a rectangle of known characters.
bool checkGrid(const Grid& grid, std::string_view allowed, Size& size) {
    // The empty grid has to be tested first, since front() needs at least one row.
    if (grid.empty() || grid.front().empty()) return false;
    // Set before the rows are checked, so after a false result `size` may describe only the first
    // row. Callers may use it only when the result is true.
    size = {static_cast<int>(grid.front().size()), static_cast<int>(grid.size())};
    // The encoders index grid[y][x] with no check of their own, so a row shorter than the first
    // must be caught here. An unknown character would otherwise be encoded as if it were one of
    // the known ones.
    for (const auto row : grid)
        if (static_cast<int>(row.size()) != size.width ||
            row.find_first_not_of(allowed) != std::string_view::npos)
            return false;
    return true;
}

// The directory of a file with one image, the image's offset right after it.
void putDirectory(Bytes& out, unsigned type, Size size, unsigned colours, unsigned planesOrHotX,
                  unsigned bitsOrHotY, std::uint32_t imageBytes) {
    put16(out, 0);
    put16(out, type);
    put16(out, 1);
    // Width and height get one byte each. A side of 256 would be stored as 0, which the format
    // reads as 256; anything larger would be cut.
    out.push_back(static_cast<std::uint8_t>(size.width));
    out.push_back(static_cast<std::uint8_t>(size.height));
    out.push_back(static_cast<std::uint8_t>(colours));
    out.push_back(0);
    // The same two words mean planes and bit depth in an icon but the hot spot in a cursor, hence
    // the double parameter names.
    put16(out, planesOrHotX);
    put16(out, bitsOrHotY);
    put32(out, imageBytes);
    // The 6-byte header and the single 16-byte entry put the image at byte 22. A second image in
    // the file would need a different offset.
    put32(out, 6 + 16);
}

// Writes exactly 40 bytes, the length stated in its own first field. `pixelBytes` covers the
// colour and mask planes, without this header or the palette.
void putBitmapHeader(Bytes& out, Size size, unsigned bits, std::uint32_t pixelBytes,
                     unsigned paletteColours) {
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size.width));
    put32(out, static_cast<std::uint32_t>(size.height * 2));  // colour and mask together
    put16(out, 1);
    put16(out, bits);
    put32(out, 0);
    put32(out, pixelBytes);
    put32(out, 0);
    put32(out, 0);
    put32(out, paletteColours);
    put32(out, 0);
}

// Bytes in one row of a one-bit plane, rounded up to whole 32-bit units: widths of 20 and 32 both
// give 4, and 33 would give 8.
std::uint32_t maskStride(Size size) {
    return static_cast<std::uint32_t>((size.width + 31) / 32 * 4);
}

// A one-bit plane, rows bottom-up, each padded to 32 bits.
void putMask(Bytes& out, const Grid& grid, Size size, std::string_view setChars) {
    for (int y = size.height - 1; y >= 0; --y) {
        // Starts at zero, so the padding bits and the pixels not in `setChars` stay clear.
        Bytes row(maskStride(size), 0);
        // The leftmost pixel takes the highest bit: x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < size.width; ++x)
            if (setChars.find(grid[y][x]) != std::string_view::npos)
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
}

// Expects a grid that checkGrid has accepted, with the size it gave. For 20 by 20 the colour takes
// 1600 bytes and the mask 80, so the directory states 1720 and the whole file is 1742 bytes.
Bytes encodeIcon(const Grid& grid, Size size) {
    const auto pixelBytes = static_cast<std::uint32_t>(size.width * 4 * size.height) +
                            maskStride(size) * static_cast<std::uint32_t>(size.height);
    Bytes out;
    putDirectory(out, 1, size, 0, 1, 32, 40 + pixelBytes);
    putBitmapHeader(out, size, 32, pixelBytes, 0);
    // The bottom row goes first, as in putMask. Rows need no padding here because four bytes a
    // pixel already end on a 32-bit boundary.
    for (int y = size.height - 1; y >= 0; --y)
        for (int x = 0; x < size.width; ++x) {
            const bool amber = grid[y][x] == '#';
            // The byte order is blue, green, red, alpha. See-through pixels get zero colour as
            // well as zero alpha, which the image tests check.
            out.push_back(amber ? kBlue : 0);
            out.push_back(amber ? kGreen : 0);
            out.push_back(amber ? kRed : 0);
            out.push_back(amber ? 0xFF : 0);
        }
    // Older readers ignore alpha and take the see-through pixels from here.
    putMask(out, grid, size, ".");
    return out;
}

Bytes encodeCursor(const Grid& grid, Size size, int hotX, int hotY) {
    // Colour and mask are both one-bit planes with the same stride, hence the factor 2: at 32 by
    // 32 that is 2 * 4 * 32 = 256 bytes. With the header and the 8-byte palette the directory
    // states 304.
    const auto pixelBytes = 2 * maskStride(size) * static_cast<std::uint32_t>(size.height);
    Bytes out;
    putDirectory(out, 2, size, 2, static_cast<unsigned>(hotX), static_cast<unsigned>(hotY),
                 40 + 8 + pixelBytes);
    putBitmapHeader(out, size, 1, pixelBytes, 2);
    // The order of the two entries matters: a clear bit in the colour plane picks the first and a
    // set bit the second.
    put32(out, 0x000000);  // palette 0: black
    put32(out, 0xFFFFFF);  // palette 1: white
    // Black: colour 0 kept; white: colour 1 kept; see-through: masked, colour 0.
    putMask(out, grid, size, "o");
    // Must follow the colour plane. A pixel set in both planes would invert the screen, and this
    // cannot happen here because each grid character belongs to at most one of the two sets.
    putMask(out, grid, size, ".");
    return out;
}

// Replaces a file that already exists. One check at the end is enough, because a failed open or
// write leaves the stream in a failed state through the later calls.
bool writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so an error such as a full disk may show up only
    // here. The check has to come after it.
    file.close();
    if (!file) {
        std::cerr << "make_tree_images: cannot write " << path.string() << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong call exits with 2, and a failure in the work itself with 1.
    if (argc != 2) {
        std::cerr << "usage: make_tree_images FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    // Makes missing parent folders too, and a folder that already exists is not an error. Passing
    // `error` makes a failure come back as a value, not as an exception.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::cerr << "make_tree_images: cannot create " << folder.string() << ": "
                  << error.message() << "\n";
        return 1;
    }

    struct Picture {
        const char* file;
        // Refers to the constant grids above without copying them; they outlive the array.
        const Grid& grid;
        Size expected;
    };
    const Picture icons[] = {
        {"expandir.ico", kExpand, {20, 20}},
        {"contraer.ico", kCollapse, {20, 20}},
        {"subir1.ico", kRaise, {20, 17}},
    };
    bool ok = true;
    for (const auto& icon : icons) {
        Size size;
        // checkGrid runs first because it fills in `size`; the comparisons are skipped when it
        // fails.
        if (!checkGrid(icon.grid, "#.", size) || size.width != icon.expected.width ||
            size.height != icon.expected.height) {
            std::cerr << "make_tree_images: the picture of " << icon.file << " is malformed\n";
            // A malformed picture ends the run at once, unlike a failed write. Files written
            // before it stay in the folder.
            return 1;
        }
        // writeFile stands to the left of && so that it runs even when an earlier file failed.
        // With `ok` first, one failure would skip all the later files and their messages.
        ok = writeFile(folder / icon.file, encodeIcon(icon.grid, size)) && ok;
    }
    Size size;
    if (!checkGrid(kHand, "#o.", size) || size.width != 32 || size.height != 32) {
        std::cerr << "make_tree_images: the picture of mano.cur is malformed\n";
        return 1;
    }
    ok = writeFile(folder / "mano.cur", encodeCursor(kHand, size, kHotX, kHotY)) && ok;
    // Succeeds only if all four files were written.
    return ok ? 0 : 1;
}
