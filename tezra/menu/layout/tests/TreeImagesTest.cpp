#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "IconFile.h"
#include "TreeWindowLayout.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = TEZRA_IMAGE_SOURCE;
const fs::path kBuilt = TEZRA_IMAGE_FOLDER;
const char* const kFiles[] = {"expandir.ico", "contraer.ico", "subir1.ico", "mano.cur"};

// The amber of a selected row: red 251, green 170, blue 47.
bool amber(const IconPixel& p) {
    return p.is(251, 170, 47);
}

IconImage readSingle(const fs::path& path, int type) {
    std::string error;
    const auto file = readIconFile(path, error);
    if (!file) {
        ADD_FAILURE() << path << ": " << error;
        return {};
    }
    EXPECT_EQ(file->type, type) << path;
    EXPECT_EQ(file->images.size(), 1u) << path;
    return file->images.empty() ? IconImage{} : file->images.front();
}

std::vector<char> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The generator's exit status; what it says is left out.
int runGenerator(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{TEZRA_IMAGE_GENERATOR};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::ChildProcess::run(argv).exit;
}

struct IconCase {
    const char* file;
    int width, height;
    // Pixels that must be amber and pixels that must be see-through.
    std::vector<std::pair<int, int>> amber, clear;
};

std::vector<std::pair<int, int>> span(int x0, int y0, int x1, int y1) {
    std::vector<std::pair<int, int>> points;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) points.emplace_back(x, y);
    return points;
}

std::vector<std::pair<int, int>> join(std::vector<std::pair<int, int>> a,
                                      const std::vector<std::pair<int, int>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::pair<int, int>> kSquareCorners = {{0, 0}, {19, 0}, {0, 19}, {19, 19}};

TEST(TreeImages, IconsAreAmberWithSeeThroughSigns) {
    const IconCase cases[] = {
        // The plus: both bars clear.
        {"expandir.ico", 20, 20, kSquareCorners, join(span(4, 9, 15, 10), span(9, 4, 10, 15))},
        // The minus: the bar clear, amber where the plus would stand.
        {"contraer.ico", 20, 20, join(kSquareCorners, {{9, 5}, {10, 14}}), span(4, 9, 15, 10)},
        // The box, its slot, and the tab standing on its top edge.
        {"subir1.ico",
         20,
         17,
         {{0, 4}, {19, 4}, {0, 16}, {19, 16}, {6, 0}, {13, 0}, {9, 2}},
         join(span(4, 9, 15, 11), {{0, 0}, {5, 0}, {14, 3}, {19, 3}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto image = readSingle(kSource / c.file, 1);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        EXPECT_EQ(image.bits, 32);
        for (const auto& [x, y] : c.amber) EXPECT_TRUE(amber(image.at(x, y))) << x << "," << y;
        for (const auto& [x, y] : c.clear)
            EXPECT_TRUE(image.at(x, y).transparent()) << x << "," << y;
        // Nothing but opaque amber and fully clear pixels, and the mask agrees
        // with the alpha for readers that ignore alpha.
        for (const auto& p : image.pixels) {
            EXPECT_TRUE(amber(p) || (p.a == 0 && p.r == 0 && p.g == 0 && p.b == 0));
            EXPECT_EQ(p.masked, p.transparent());
        }
    }
}

TEST(TreeImages, CursorIsAnOutlinedHandWithItsHotSpotAtTheFingertip) {
    const auto hand = readSingle(kSource / "mano.cur", 2);
    ASSERT_EQ(hand.width, 32);
    ASSERT_EQ(hand.height, 32);
    EXPECT_EQ(hand.bits, 1);
    EXPECT_EQ(hand.hotX, 13);
    EXPECT_EQ(hand.hotY, 3);

    auto black = [](const IconPixel& p) { return p.is(0, 0, 0); };
    auto white = [](const IconPixel& p) { return p.is(255, 255, 255); };
    // The hot spot is on the outline at the top of the finger, the highest
    // point of the picture.
    ASSERT_TRUE(black(hand.at(13, 3)));
    EXPECT_TRUE(white(hand.at(13, 4)));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 32; ++x) EXPECT_TRUE(hand.at(x, y).transparent()) << x << "," << y;

    int fill = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const auto& p = hand.at(x, y);
            EXPECT_TRUE(black(p) || white(p) || (p.transparent() && !p.inverted)) << x << "," << y;
            if (!white(p)) continue;
            ++fill;
            // The outline is closed: white never touches the see-through
            // background or the edge of the picture.
            const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : around) {
                ASSERT_TRUE(nx >= 0 && nx < 32 && ny >= 0 && ny < 32) << x << "," << y;
                EXPECT_FALSE(hand.at(nx, ny).transparent()) << x << "," << y;
            }
        }
    EXPECT_GT(fill, 100);
}

TEST(TreeImages, GeneratorReproducesTheCommittedFiles) {
    testsupport::TemporaryFolder folder;
    const auto out = folder.path() / "images";  // created by the generator
    ASSERT_EQ(runGenerator({out.string()}), 0);
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        const auto made = bytesOf(out / file);
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made, bytesOf(kSource / file));
    }
}

TEST(TreeImages, GeneratorFailsWithoutAUsableFolder) {
    testsupport::TemporaryFolder folder;
    const auto plainFile = folder.path() / "file";
    std::ofstream(plainFile) << "x";
    EXPECT_NE(runGenerator({}), 0);
    EXPECT_NE(runGenerator({(plainFile / "images").string()}), 0);
}

TEST(TreeImages, BuildCopiesTheImagesBesideThePrograms) {
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        const auto copied = bytesOf(kBuilt / file);
        ASSERT_FALSE(copied.empty());
        EXPECT_EQ(copied, bytesOf(kSource / file));
    }
}

TEST(TreeImages, LayoutNamesImagesThatExist) {
    const auto layout = TreeWindowLayout();
    int named = 0;
    for (const auto& c : layout.controls) {
        if (!c.icon.empty()) {
            readSingle(kSource / c.icon, 1);
            ++named;
        }
        if (!c.cursor.empty()) {
            readSingle(kSource / c.cursor, 2);
            ++named;
        }
    }
    EXPECT_EQ(named, 4);
}

}  // namespace
