// The files koblib-admin writes, tried as a hostile user and a hostile
// environment would: links planted where the export goes, a wide umask, and
// a file size limit under which every write of the tool fails.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AdminRun.h"
#include "StoreFiles.h"
#include "ToolCopy.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TemporaryFolder.h"

namespace koblib {
namespace {

namespace fs = std::filesystem;
using testing::AdminResult;
using ::testing::HasSubstr;
using testing::runAdmin;

constexpr uid_t kNobody = 65534;

struct FileFacts {
    bool regular = false;
    mode_t mode = 0;
    uid_t owner = 0;
};

FileFacts factsOf(const std::string& path) {
    struct stat s {};
    if (::lstat(path.c_str(), &s) != 0) return {};
    return {S_ISREG(s.st_mode), s.st_mode & 07777, s.st_uid};
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AdminFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Reachable by nobody, whatever the folder tests sit in.
        ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
        ASSERT_EQ(admin({"create"}).status, 0);
        ASSERT_EQ(admin({"add-group", "ADM", "Administradores"}).status, 0);
        ASSERT_EQ(admin({"add-user", "ana", "ADM"}).status, 0);
        ASSERT_EQ(admin({"grant", "user:ana", "*", "*", "add,change,delete"}).status, 0);
    }

    AdminResult admin(std::vector<std::string> arguments, testsupport::ChildOptions options = {}) {
        arguments.insert(arguments.begin(), {"--store", path_});
        return runAdmin(arguments, std::move(options));
    }
    std::string listed() { return admin({"list"}).out; }

    // A folder in which `user` may make, remove and rename anything, with no
    // sticky bit to protect the links planted there.
    std::string openFolder(const std::string& name) {
        std::string folder = folder_ / name;
        fs::create_directory(folder);
        EXPECT_EQ(::chmod(folder.c_str(), 0777), 0);
        return folder;
    }

    testsupport::TemporaryFolder folder_;
    std::string path_ = folder_ / "koblib.sqlite";
};

// nobody plants links at the export's name and at the name the tool once
// wrote it aside under; the export then lands in a file of its own, and the
// file the links point to, which nobody may not write, is unchanged.
TEST_F(AdminFilesTest, LinksPlantedWhereTheExportGoesAreNeverWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting the links as nobody needs root";
    const std::string victim = folder_ / "victim.ini";
    testing::writeFile(victim, "[root]\nkeep=this\n");
    const std::string shared = openFolder("shared");
    const std::string file = shared + "/store.txt";
    testsupport::ChildProcess attacker(
        [&] {
            const bool planted = ::symlink(victim.c_str(), file.c_str()) == 0 &&
                                 ::symlink(victim.c_str(), (file + ".part").c_str()) == 0;
            return planted ? 0 : 1;
        },
        "nobody planting links", {.asUser = kNobody});
    ASSERT_EQ(attacker.finish().exit, 0);

    const auto exported = admin({"export", file});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(testing::contentsOf(victim), "[root]\nkeep=this\n");
    EXPECT_TRUE(factsOf(file).regular);
    EXPECT_EQ(testing::contentsOf(file), listed());
    EXPECT_EQ(namesIn(shared), (std::vector<std::string>{"store.txt", "store.txt.part"}));
}

// The export lists every user's rights: only its owner may read it, even
// when the umask would let everyone, and when run as another user.
TEST_F(AdminFilesTest, AnExportIsForItsOwnerOnlyWhateverTheUmask) {
    const std::string mine = openFolder("exports") + "/store.txt";
    const mode_t saved = ::umask(0);
    const auto asMe = admin({"export", mine});
    std::optional<testing::ToolCopy> asNobody;
    AdminResult byNobody;
    const std::string theirs = folder_ / "exports/nobody.txt";
    if (::geteuid() == 0) {
        // A store of nobody's own, in a folder of nobody's own: a store
        // others could write beside is refused.
        const std::string desk = folder_ / "desk";
        fs::create_directory(desk);
        ASSERT_EQ(::chmod(desk.c_str(), 0700), 0);
        ASSERT_EQ(::chown(desk.c_str(), kNobody, kNobody), 0);
        const std::string store = desk + "/koblib.sqlite";
        fs::copy_file(path_, store);
        ASSERT_EQ(::chown(store.c_str(), kNobody, kNobody), 0);
        asNobody.emplace(kNobody);
        byNobody = asNobody->run({"--store", store, "export", theirs});
    }
    ::umask(saved);

    ASSERT_EQ(asMe.status, 0) << asMe.err;
    EXPECT_EQ(factsOf(mine).mode, 0600u);
    if (asNobody) {
        ASSERT_EQ(byNobody.status, 0) << byNobody.err;
        EXPECT_EQ(factsOf(theirs).mode, 0600u);
        EXPECT_EQ(factsOf(theirs).owner, kNobody);
        EXPECT_EQ(testing::contentsOf(theirs), testing::contentsOf(mine));
    }
}

// Under a file size limit every write of the tool fails, and SIGXFSZ is left
// at its default, which would end it: it says so, names the limit, exits 1,
// and the store is as it was and takes the next change.
TEST_F(AdminFilesTest, UnderAFileSizeLimitTheToolSaysSoAndTheStoreIsIntact) {
    std::string many = "koblib-store 1\ngroup \"ADM\" \"\"\n";
    for (int n = 0; n < 3000; ++n) many += "user \"user" + std::to_string(n) + "\" \"ADM\"\n";
    const std::string manyFile = folder_ / "many.txt";
    testing::writeFile(manyFile, many);
    // The store's file is then about 150 KiB, its export about 58 KiB, and
    // the file SQLite shares it through 32 KiB.
    ASSERT_EQ(admin({"import", manyFile}).status, 0);
    const std::string exportFile = folder_ / "export.txt";
    testing::writeFile(exportFile, "an earlier export\n");

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        rlim_t limit;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"the shared file cannot be made",
         {"add-user", "bob"},
         rlim_t{16} * 1024,
         "koblib: store "},
        {"the change does not fit",
         {"import", manyFile},
         rlim_t{48} * 1024,
         "has no room for the change, which was not made"},
        {"the export does not fit",
         {"export", exportFile},
         rlim_t{48} * 1024,
         "koblib-admin: the store is not exported: cannot write " + (folder_ / ".export.txt.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = listed();
        const auto result = admin(c.arguments, {.fileSizeLimit = c.limit});
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.says));
        EXPECT_THAT(result.err,
                    HasSubstr("this process may write no file past " + std::to_string(c.limit) +
                              " bytes (the file size limit, ulimit -f)"));
        EXPECT_EQ(listed(), before);
        EXPECT_EQ(testing::contentsOf(exportFile), "an earlier export\n");
        EXPECT_EQ(namesIn(folder_.path()),
                  (std::vector<std::string>{"export.txt", "koblib.sqlite", "many.txt"}));
    }
    const auto next = admin({"add-user", "bob", "ADM"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_THAT(listed(), HasSubstr("user \"bob\" \"ADM\"\n"));
}

}  // namespace
}  // namespace koblib
