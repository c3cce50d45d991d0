// A file's stamp is kept between questions while nothing changes in its folder; every kind of change
// shows at the next question, as a fresh look at the file system would give.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/file_stamps.h"
#include "platform/core/temp_dir.h"

namespace stopline::testing {
namespace {

namespace fs = std::filesystem;

FileStamp fresh(const std::string& path) {
    const bool was = keepFileStamps(false);
    FileStamp s = fileStamp(path);
    keepFileStamps(was);
    return s;
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

void setTime(const fs::path& p, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

// root/a.json, root/sub/b.json, root/sub/deep/c.json and an empty folder; the paths asked after
// are every one (missing ones too), only the files (whose folders are then watched but never asked
// after themselves), or only the deepest file.
enum class Asked { EveryPath, Files, DeepestFile };
struct Tree {
    TempDir dir{"stopline-stamps"};
    fs::path root = dir.path();
    std::vector<std::string> asked;
    explicit Tree(Asked which = Asked::EveryPath) {
        write(root / "a.json", "1");
        write(root / "sub/b.json", "22");
        write(root / "sub/deep/c.json", "333");
        fs::create_directory(root / "empty");
        for (const char* p : {"", "/a.json", "/sub", "/sub/b.json", "/sub/deep", "/sub/deep/c.json", "/missing.json",
                              "/sub/new.json", "/sub/deep/new", "/empty"})
            if (which == Asked::EveryPath || (which == Asked::Files && std::string(p).ends_with(".json")) ||
                std::string(p) == "/sub/deep/c.json")
                asked.push_back(root.string() + p);
    }
};

TEST(FileStamps, EveryChangeShowsAtTheNextQuestion) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        // Moves a folder above sub/deep: not seen when nothing above sub/deep was asked after (the
        // watches reach the folders of the paths asked after, see file_stamps.h).
        bool movesAbove = false;
    };
    const Case cases[] = {
        {"a file written again, longer", [](const fs::path& r) { write(r / "a.json", "12345"); }},
        {"a file's time set back", [](const fs::path& r) { setTime(r / "a.json", 1000); }},
        {"a file's mode changed", [](const fs::path& r) { fs::permissions(r / "sub/b.json", fs::perms::owner_read); }},
        {"a file added", [](const fs::path& r) { write(r / "sub/new.json", "{}"); }},
        {"a folder added", [](const fs::path& r) { fs::create_directory(r / "sub/deep/new"); }},
        {"a file added to a folder with nothing asked after in it", [](const fs::path& r) { write(r / "empty/x", ""); }},
        {"a file removed", [](const fs::path& r) { fs::remove(r / "sub/b.json"); }},
        {"a file replaced by another renamed over it",
         [](const fs::path& r) {
             write(r / "sub/b.tmp", "a longer text");
             fs::rename(r / "sub/b.tmp", r / "sub/b.json");
         }},
        {"a file deep down written again", [](const fs::path& r) { write(r / "sub/deep/c.json", "4444"); }},
        {"a folder removed with its files", [](const fs::path& r) { fs::remove_all(r / "sub/deep"); }},
        {"a folder renamed away", [](const fs::path& r) { fs::rename(r / "sub", r / "gone"); }, true},
        {"the folder of a file renamed away", [](const fs::path& r) { fs::rename(r / "sub/deep", r / "sub/deep2"); }},
        {"the folder of a file put in the place of another",
         [](const fs::path& r) {
             write(r / "sub/other/c.json", "a longer text");
             fs::rename(r / "sub/deep", r / "sub/old");
             fs::rename(r / "sub/other", r / "sub/deep");
         }},
        {"a folder put in the place of another",
         [](const fs::path& r) {
             write(r / "other/b.json", "a longer text");
             write(r / "other/deep/c.json", "");
             fs::rename(r / "sub", r / "old");
             fs::rename(r / "other", r / "sub");
         },
         true},
        {"the folder asked after put aside and made anew",
         [](const fs::path& r) {
             fs::rename(r, r.string() + ".old");
             write(r / "a.json", "a longer text");
             fs::create_directory(r / "sub");
         },
         true},
    };
    for (const Asked which : {Asked::EveryPath, Asked::Files, Asked::DeepestFile})
        for (const Case& c : cases) {
            if (c.movesAbove && which == Asked::DeepestFile) continue;
            Tree t(which);
            for (const std::string& p : t.asked) ASSERT_TRUE(fileStamp(p).sameAs(fresh(p))) << c.what << ": " << p;
            c.change(t.root);
            for (const std::string& p : t.asked) {
                const FileStamp kept = fileStamp(p), now = fresh(p);
                EXPECT_TRUE(kept.sameAs(now)) << c.what << " (asked after: " << static_cast<int>(which) << "): " << p
                                              << (now.exists ? " is there" : " is gone") << ", kept "
                                              << (kept.exists ? "there" : "gone") << " size " << kept.size << " for " << now.size;
            }
            std::error_code ec;
            fs::remove_all(t.root.string() + ".old", ec);
        }
}

TEST(FileStamps, AnUnchangedFolderIsNotLookedAtAgain) {
    Tree t;
    for (const std::string& p : t.asked) fileStamp(p);
    const auto looks = fileStampLooks();
    for (const std::string& p : t.asked) fileStamp(p);
    EXPECT_EQ(fileStampLooks(), looks) << "nothing changed: every answer was kept";

    // A change in one folder makes its paths be looked at again, not the others'.
    write(t.root / "sub/deep/c.json", "a longer text");
    EXPECT_EQ(fileStamp((t.root / "sub/deep/c.json").string()).size, 13u);
    EXPECT_GT(fileStampLooks(), looks);
    const auto after = fileStampLooks();
    fileStamp((t.root / "a.json").string());
    fileStamp((t.root / "sub/b.json").string());
    EXPECT_EQ(fileStampLooks(), after);

    // A relative path is looked at every time: it changes meaning with the working folder.
    fileStamp("file_stamps_test_nothing_here");
    fileStamp("file_stamps_test_nothing_here");
    EXPECT_EQ(fileStampLooks(), after + 2);
}

// A link in a watched folder to a file in another: the file is written again where no watch sees it.
TEST(FileStamps, ALinkedFileWrittenAgainInAnotherFolderShowsAtTheNextQuestion) {
    Tree t;
    write(t.root / "elsewhere/real.json", "1");
    fs::create_symlink(t.root / "elsewhere/real.json", t.root / "sub/linked.json");
    const std::string linked = (t.root / "sub/linked.json").string();
    fileStamp((t.root / "sub/b.json").string());  // its folder is watched
    EXPECT_EQ(fileStamp(linked).size, 1u);
    write(t.root / "elsewhere/real.json", "a longer text");
    EXPECT_TRUE(fileStamp(linked).sameAs(fresh(linked)));
    EXPECT_EQ(fileStamp(linked).size, 13u);
}

TEST(FileStamps, OneLookAnswersAsOfItsStartAndTheNextSeesTheChange) {
    Tree t;
    const std::string a = (t.root / "a.json").string();
    fileStamp(a);
    {
        FileLook outer;
        EXPECT_EQ(fileStamp(a).size, 1u);
        write(t.root / "a.json", "123");
        {
            FileLook inner;  // within the outer one: still the same look
            EXPECT_EQ(fileStamp(a).size, 1u);
        }
        EXPECT_EQ(fileStamp(a).size, 1u) << "one look: its answers are as of its start";
    }
    EXPECT_EQ(fileStamp(a).size, 3u) << "the next question sees the change";
    {
        FileLook again;
        EXPECT_EQ(fileStamp(a).size, 3u);
        write(t.root / "a.json", "12345");
    }
    FileLook later;
    EXPECT_EQ(fileStamp(a).size, 5u) << "a new look reads the watch again";
}

}  // namespace
}  // namespace stopline::testing
