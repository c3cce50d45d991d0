/*
 * Exercises a typed key-value store against real files in a fresh temporary directory. Values go
 * in through the setters, reach the main file and its backup by save(), by closing or by the
 * store's own delayed write, and are then checked through a newly opened store or by parsing the
 * file's bytes. Messages from stores opened through the fixture collect in one shared list, so the
 * tests count its entries and clear it between phases. A damaged file must be planted after the
 * store using it has closed, since closing writes pending values. Table-driven cases cover damaged
 * contents and disk faults, and the last tests feed the parser directly.
 */
#include "platform/services/pref_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <thread>

namespace stopline {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// mkdtemp replaces the six X characters in place, so the pattern has to be a mutable string, and
// the value returned is the name actually created. Each call makes a new directory, so runs side
// by side do not share files.
fs::path makeTempDir(const std::string& name) {
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// A file that cannot be opened reads as an empty string and not as an exception, which lets
// waitForDisk poll before the file exists.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is flushed and closed when it goes out of scope, so the bytes are in the file by the
// time a store is opened on it. A failed open is silent: callers that may hit one, such as the
// directory fault below, check the result themselves.
void writeBytes(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The build links GoogleTest without its matchers.
::testing::AssertionResult contains(const std::string& text, const std::string& part) {
    if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" does not mention \"" << part << "\"";
}

// Joins as text because the path operator / would insert a separator: "x" with ".damaged-1" must
// become the sibling "x.damaged-1", not a child of "x".
fs::path withSuffix(const fs::path& p, const std::string& suffix) {
    return fs::path(p.string() + suffix);
}

// Bit for bit: a NaN equals itself, -0 differs from 0.
bool sameBits(const PrefValue& a, const PrefValue& b) {
    // The kinds must match first: std::get<float>(b) below throws if b holds something else. It
    // also keeps integer 1 distinct from float 1.
    if (a.index() != b.index()) return false;
    // Ordinary == would call a NaN unequal to itself and 0 equal to -0, hiding a lost sign and
    // failing a correct NaN.
    if (const auto* f = std::get_if<float>(&a))
        return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

// A variant holds one alternative at a time, so at most one of these branches runs and the key is
// set once with its own kind.
void setValue(PrefStore& s, const std::string& key, const PrefValue& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) s.setInt(key, *i);
    if (const auto* f = std::get_if<float>(&v)) s.setFloat(key, *f);
    if (const auto* t = std::get_if<std::string>(&v)) s.setString(key, *t);
}

class PrefStoreTest : public ::testing::Test {
  protected:
    // Runs before each test, so no test sees another's files.
    void SetUp() override {
        root = makeTempDir("pref_store_test");
        dir = root / "data";  // not there yet: the store creates it
    }
    void TearDown() override {
        std::error_code ec;
        // A test that stops early can leave the directory read-only, and its entries could then
        // not be deleted. The is_directory test skips the case where a fault has put a plain file
        // there, and the error codes keep cleanup from throwing.
        if (fs::is_directory(dir, ec)) fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }

    std::unique_ptr<PrefStore> open() { return openIn(dir); }
    // The callback captures the fixture, so a store must be gone before the fixture is. Tests hold
    // theirs in local variables, which end first.
    std::unique_ptr<PrefStore> openIn(const fs::path& d) {
        return std::make_unique<PrefStore>(d, [this](const std::string& m) { errors.push_back(m); });
    }
    // Both paths are worked out from dir at each call, so a test that reassigns dir moves them
    // along with open().
    fs::path mainFile() const { return dir / PrefStore::kFileName; }
    fs::path backupFile() const { return dir / PrefStore::kBackupName; }

    // Polls the main file, as a player's next start would read it, until it holds key = value.
    bool waitForDisk(const fs::path& file, const std::string& key, int32_t value,
                     std::chrono::milliseconds limit) {
        // The do-while reads the file at least once even with a limit of 0 ms, which turns the
        // wait into a plain check.
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            // A missing or unparsable file counts as "not yet" and is tried again; only the
            // deadline ends the wait with false.
            if (auto values = PrefStore::parse(readBytes(file), nullptr)) {
                const auto it = values->find(key);
                if (it != values->end() && sameBits(it->second, PrefValue(value))) return true;
            }
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    // root is what TearDown deletes; dir is what open() uses. A test may point dir elsewhere, but
    // it has to stay under root to be cleaned up.
    fs::path root, dir;
    // Grows across all the stores a test opens, so a count covers every store since the last
    // clear().
    std::vector<std::string> errors;
};

TEST_F(PrefStoreTest, ReadsYieldTheCallersDefaultForAbsentKeysAndOtherTypes) {
    auto s = open();
    EXPECT_EQ(s->getInt("coins"), 0);
    EXPECT_EQ(s->getInt("coins", 7), 7);
    EXPECT_EQ(s->getFloat("Music"), 0.f);
    EXPECT_EQ(s->getFloat("Music", 0.5f), 0.5f);
    EXPECT_EQ(s->getString("PlayerName"), "");
    EXPECT_EQ(s->getString("PlayerName", "Jorvo"), "Jorvo");
    EXPECT_FALSE(s->has("coins"));
    EXPECT_FALSE(s->raw("coins"));

    s->setInt("n", -10);
    s->setFloat("f", 1.5f);
    s->setString("t", "x");
    EXPECT_EQ(s->getInt("n", 1), -10);
    EXPECT_EQ(s->getFloat("n", -1.f), -1.f);
    EXPECT_EQ(s->getString("n", "d"), "d");
    EXPECT_EQ(s->getInt("f", 9), 9);
    EXPECT_EQ(s->getString("f", "d"), "d");
    EXPECT_EQ(s->getInt("t", 9), 9);
    EXPECT_EQ(s->getFloat("t", 2.f), 2.f);
    EXPECT_TRUE(s->has("n") && s->has("f") && s->has("t"));
    // Each key read as another kind is said once, whatever kinds and however often.
    ASSERT_EQ(errors.size(), 3u);
    // Six mismatched reads above give three messages. Each names the kind asked for first: "n" was
    // read as a float and then as a text, and only the float is mentioned.
    EXPECT_TRUE(contains(errors[0], "\"n\" holds an integer, not a float"));
    EXPECT_TRUE(contains(errors[1], "\"f\" holds a float, not an integer"));
    EXPECT_TRUE(contains(errors[2], "\"t\" holds a text, not an integer"));
    errors.clear();

    // A key may be written with another type later; reads follow what is stored now, and the
    // values as they were are kept in a copy beside the file.
    s->setString("n", "four");
    // Another mismatched read, now of a text as an integer, yet the count below stays at one: "n"
    // has already had its read message, so only the change of kind is new.
    EXPECT_EQ(s->getInt("n", -1), -1);
    EXPECT_EQ(s->getString("n"), "four");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contains(errors[0], "\"n\" held an integer and is now set to a text"));
    s->save();
    const auto kept = PrefStore::parse(readBytes(withSuffix(mainFile(), ".replaced-1")), nullptr);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(sameBits(kept->at("n"), int32_t{-10}));
}

TEST_F(PrefStoreTest, KeysAreCaseSensitiveInMemoryAndOnDisk) {
    {
        // Leaving this block closes the store and writes both keys, so the checks after it read
        // what came back from disk.
        auto s = open();
        s->setInt("Profile", 3);
        s->setInt("profile", 7);
        EXPECT_FALSE(s->has("PROFILE"));
    }
    auto s = open();
    EXPECT_EQ(s->getInt("Profile"), 3);
    EXPECT_EQ(s->getInt("profile"), 7);
    EXPECT_FALSE(s->has("PROFILE"));
}

TEST_F(PrefStoreTest, OddValuesAndKeysRoundTripBitForBit) {
    // Strings with a NUL inside need an explicit length, or the constructor would stop at the NUL:
    // "nul\0key" is 3 + 1 + 3 = 7 bytes. The empty key is a valid key like any other.
    const std::vector<std::pair<std::string, PrefValue>> cases = {
        {"coins", int32_t{-10}},
        {"min", std::numeric_limits<int32_t>::min()},
        {"max", std::numeric_limits<int32_t>::max()},
        {"tenth", 0.1f},
        {"negative zero", -0.0f},
        {"denormal", std::numeric_limits<float>::denorm_min()},
        {"largest", std::numeric_limits<float>::max()},
        {"lowest", std::numeric_limits<float>::lowest()},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"minus infinity", -std::numeric_limits<float>::infinity()},
        {"nan with payload", std::bit_cast<float>(0x7fc01234u)},
        {"negative nan", std::bit_cast<float>(0xffc00000u)},
        {"quotes", std::string(R"(say "hi" \ / ' {"int":1})")},
        {"lines", std::string("a\nb\r\n\tc")},
        {"nul inside", std::string("a\0b", 3)},
        {"controls", std::string("\x01\x1f\x7f")},
        {"utf8", std::string("J\xc3\xb6rg \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x9a\x97")},
        {"not utf8", std::string("\xff\xfe\xc0\xaf")},
        {"utf8 surrogate", std::string("\xed\xa0\x80")},
        {"cut utf8", std::string("ok\xe6\x9d")},
        {"empty text", std::string()},
        {"", int32_t{1}},
        {"key \"quoted\"\nand\ttabbed", int32_t{2}},
        {std::string("\xff key not utf8"), std::string("\xfe")},
        {std::string("nul\0key", 7), 3.25f},
    };
    {
        auto s = open();
        for (const auto& [key, value] : cases) setValue(*s, key, value);
        s->save();
        // The format alone round-trips, as the fuzzer will also check.
        auto again = PrefStore::parse(PrefStore::serialize(s->snapshot()), nullptr);
        ASSERT_TRUE(again);
        // Equal sizes show that no two odd keys were merged and that nothing extra was added; the
        // loop alone would miss an extra entry.
        EXPECT_EQ(again->size(), cases.size());
        for (const auto& [key, value] : cases) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(again->count(key));
            EXPECT_TRUE(sameBits(again->at(key), value));
        }
    }
    // The first store is closed by now, so this pass repeats the comparison through the file and
    // not just through serialize() and parse().
    auto s = open();
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        auto stored = s->raw(key);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(sameBits(*stored, value));
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(PrefStoreTest, SaveIsOnDiskWhenItReturns) {
    auto s = open();
    s->setInt("coins", 50);
    s->setString("PlayerName", "Ana");
    s->save();
    // The store is still open here, so the values can't have come from the write done on closing.
    auto onDisk = PrefStore::parse(readBytes(mainFile()), nullptr);
    ASSERT_TRUE(onDisk);
    EXPECT_TRUE(sameBits(onDisk->at("coins"), int32_t{50}));
    EXPECT_TRUE(sameBits(onDisk->at("PlayerName"), std::string("Ana")));
    // The backup copy is written too, for the day the main file is found damaged.
    EXPECT_EQ(readBytes(backupFile()), readBytes(mainFile()));
}

TEST_F(PrefStoreTest, ClosingWritesWhatIsPending) {
    {
        auto s = open();
        s->setInt("coins", 20);
        s->setFloat("Music", 0.75f);
    }  // well inside the batching delay: only the close can have written it
    auto s = open();
    EXPECT_EQ(s->getInt("coins"), 20);
    EXPECT_EQ(s->getFloat("Music"), 0.75f);
    EXPECT_TRUE(errors.empty());
}

// The promise "within a second" is the write's due time, read from the store itself; how soon the
// disk follows is the machine's business (bench/), so the wait for it has no deadline worth the name.
TEST_F(PrefStoreTest, ChangesAreDueWithinASecondAndReachDiskWithoutSave) {
    auto s = open();
    EXPECT_FALSE(s->writeDueAt()) << "nothing waits";
    // The second round checks that a store that has already written once sets a new due time for
    // the next change.
    for (int32_t coins : {20, 40}) {
        // Sampled before the change, so a write that finishes early still shows as an increase and
        // the wait below can't miss it.
        const uint64_t writes = s->writesDone();
        const auto before = std::chrono::steady_clock::now();
        s->setInt("coins", coins);
        const auto after = std::chrono::steady_clock::now();
        const auto due = s->writeDueAt();
        ASSERT_TRUE(due);
        // The change happened somewhere between the two clock readings, so the due time can be
        // bounded only from the earlier one below and from the later one plus the delay above.
        EXPECT_GE(*due, before);
        EXPECT_LE(*due, after + PrefStore::kWriteDelay);
        EXPECT_LE(PrefStore::kWriteDelay, 1000ms);
        // A burst rides on the first change's write: the due time does not move.
        s->setInt("other", coins);
        EXPECT_EQ(s->writeDueAt(), due);
        // The writer writes on its own: no save(). The bound only keeps a broken writer from hanging the test.
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        while (s->writesDone() == writes && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(5ms);
        EXPECT_GT(s->writesDone(), writes);
        // No further waiting is allowed: once the count of writes has risen, the value must
        // already be readable in the main file.
        EXPECT_TRUE(waitForDisk(mainFile(), "coins", coins, 0ms));
    }
}

TEST_F(PrefStoreTest, ChangeSinkHearsEverySet) {
    auto s = open();
    std::vector<std::pair<std::string, PrefValue>> heard;
    // The sink and the stamp follow different rules: setting 5 over 5 is reported here, while the
    // stamp test below expects it to leave the stamp alone.
    s->setChangeSink([&](const std::string& k, const PrefValue& v) { heard.emplace_back(k, v); });
    s->setInt("coins", 5);
    s->setInt("coins", 5);  // unchanged, but the game did write it
    s->setString("PlayerName", "Ana");
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_TRUE(sameBits(heard[1].second, int32_t{5}));
    EXPECT_EQ(heard[2].first, "PlayerName");
    EXPECT_TRUE(sameBits(heard[2].second, std::string("Ana")));
}

// Readers keep what they read while the stamp stays: a missed change would show a stale balance.
TEST_F(PrefStoreTest, StampChangesWithEveryChangedValueAndNamesOneStoreOnly) {
    auto s = open();
    s->setInt("coins", 5);
    uint64_t was = s->stamp();
    s->setInt("coins", 5);  // the same value: what was read still holds
    EXPECT_EQ(s->stamp(), was);
    // Each change is compared with the stamp just before it, so the order matters: the text "6"
    // replaces the integer -6 under "coins", and -0 replaces 0.5 under "volume".
    const std::function<void(PrefStore&)> changes[] = {
        [](PrefStore& p) { p.setInt("coins", 6); },
        [](PrefStore& p) { p.setInt("coins", -6); },
        [](PrefStore& p) { p.setFloat("volume", 0.5f); },
        [](PrefStore& p) { p.setFloat("volume", -0.f); },
        [](PrefStore& p) { p.setString("PlayerName", "Ana"); },
        [](PrefStore& p) { p.setString("coins", "6"); },  // another kind under the same key
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i](*s);
        EXPECT_NE(s->stamp(), was) << "change " << i;
        was = s->stamp();
    }
    // Two stores never share a stamp, not even a store opened again on the same values, nor one in memory.
    s->save();
    const uint64_t first = s->stamp();
    // Closes the old store before the directory is opened again; its stamp had to be copied first
    // because the object is gone after this.
    s.reset();
    auto again = open();
    PrefStore memory{fs::path()};
    PrefStore otherMemory{fs::path()};
    EXPECT_NE(again->stamp(), first);
    EXPECT_NE(memory.stamp(), again->stamp());
    EXPECT_NE(memory.stamp(), otherMemory.stamp());
    // Both stores get the same single change, so a stamp that merely counted a store's own changes
    // would come out equal here.
    memory.setInt("coins", 1);
    otherMemory.setInt("coins", 1);
    EXPECT_NE(memory.stamp(), otherMemory.stamp());
}

// bytes receives the intact file and returns what replaces it. name also serves as a directory
// name under root, so each row needs its own and it must be usable in a path.
struct Damage {
    const char* name;
    std::string (*bytes)(const std::string& good);
    const char* mentions;  // what the error must say is wrong
};

// The rows fail at different depths: bytes that are not JSON, an empty file, then well-formed JSON
// with wrong contents. 2147483648 is one above the largest int32_t, 2147483647.
const Damage kDamages[] = {
    {"garbage", [](const std::string&) { return std::string("\0\xff\x13garbage\x80", 11); },
     "cannot be parsed"},
    {"truncated", [](const std::string& good) { return good.substr(0, good.size() / 2); },
     "cannot be parsed"},
    {"empty", [](const std::string&) { return std::string(); }, "empty"},
    {"wrong type",
     [](const std::string&) {
         return std::string(R"({"format":"stopline-prefs","version":1,"values":{"coins":{"int":"5"}}})");
     },
     "\"coins\""},
    {"int out of range",
     [](const std::string&) {
         return std::string(
             R"({"format":"stopline-prefs","version":1,"values":{"coins":{"int":2147483648}}})");
     },
     "\"coins\""},
    {"wrong structure",
     [](const std::string&) {
         return std::string(R"({"format":"stopline-prefs","version":1,"values":[1,2]})");
     },
     "values"},
    {"someone else's file", [](const std::string&) { return std::string(R"({"coins":5})"); }, "format"},
};

TEST_F(PrefStoreTest, DamagedFileIsKeptAsideAndTheBackupIsLoaded) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        // A directory per row gives each its own numbering, so the copy set aside is ".damaged-1"
        // every time.
        dir = root / d.name;
        {
            auto s = open();
            s->setInt("coins", 5);
            s->setString("PlayerName", "Ana");
            s->save();
        }
        const std::string bad = d.bytes(readBytes(mainFile()));
        // Done after the block above has closed its store, which would otherwise be free to write
        // over the planted bytes.
        writeBytes(mainFile(), bad);
        errors.clear();
        {
            auto s = open();
            // One message covers the whole recovery, and it has to name both the file and what is
            // wrong with it.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_TRUE(contains(errors[0], mainFile().string()));
            EXPECT_TRUE(contains(errors[0], d.mentions));
            EXPECT_EQ(s->getInt("coins"), 5);
            EXPECT_EQ(s->getString("PlayerName"), "Ana");
            EXPECT_EQ(readBytes(withSuffix(mainFile(), ".damaged-1")), bad);
        }
        // The main file is whole again: the next start is quiet.
        errors.clear();
        auto s = open();
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(s->getInt("coins"), 5);
    }
}

TEST_F(PrefStoreTest, EarlierDamagedCopiesAreNeverOverwritten) {
    // Four opens give two messages: the first open of each round finds a healthy file, and the
    // second finds the damage just planted. The second round is quiet at first only because
    // recovery rewrote the main file.
    for (const char* bad : {"first damage", "second damage"}) {
        {
            auto s = open();
            s->setInt("coins", 5);
        }
        writeBytes(mainFile(), bad);
        auto s = open();
    }
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(readBytes(withSuffix(mainFile(), ".damaged-1")), "first damage");
    EXPECT_EQ(readBytes(withSuffix(mainFile(), ".damaged-2")), "second damage");
}

TEST_F(PrefStoreTest, BothCopiesDamagedAreKeptAsideAndTheStoreStartsEmpty) {
    {
        auto s = open();
        s->setInt("coins", 5);
    }
    writeBytes(mainFile(), "{\"format\":");
    writeBytes(backupFile(), "\x01\x02");
    auto s = open();
    // Losing both copies is still a single message, which names both paths.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contains(errors[0], mainFile().string()));
    EXPECT_TRUE(contains(errors[0], backupFile().string()));
    EXPECT_EQ(readBytes(withSuffix(mainFile(), ".damaged-1")), "{\"format\":");
    EXPECT_EQ(readBytes(withSuffix(backupFile(), ".damaged-1")), "\x01\x02");
    EXPECT_FALSE(s->has("coins"));
    // Starting empty must not leave the store stuck: a new value can be set and saved without a
    // further message.
    s->setInt("coins", 1);
    s->save();
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(PrefStoreTest, MissingMainFileIsReportedAndTheBackupIsLoaded) {
    {
        auto s = open();
        s->setInt("coins", 5);
    }
    fs::remove(mainFile());
    auto s = open();
    // A lone backup means a file was lost, so it is reported, unlike a first start in a directory
    // with neither file, which the other tests expect to be quiet.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contains(errors[0], "missing"));
    EXPECT_EQ(s->getInt("coins"), 5);
}

TEST_F(PrefStoreTest, DirectoryThatCannotBeCreatedKeepsValuesInMemoryUntilItCan) {
    // A plain file as the parent makes creation fail for a privileged user as well, which
    // permission bits would not.
    const fs::path blocker = root / "blocker";
    writeBytes(blocker, "a file where the directory's parent should be");
    dir = blocker / "data";
    std::unique_ptr<PrefStore> s;
    ASSERT_NO_THROW(s = open());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contains(errors[0], dir.string()));
    s->setInt("coins", 5);
    s->save();
    EXPECT_EQ(s->getInt("coins"), 5);
    EXPECT_EQ(errors.size(), 1u);  // still the same fault
    // This removes the parent too, so the store now has to create both levels of the path before
    // it can write.
    fs::remove(blocker);
    s->flushSoon();
    EXPECT_TRUE(waitForDisk(mainFile(), "coins", 5, 2000ms));
    EXPECT_EQ(errors.size(), 1u);
}

// A fault the test can switch on and off. inject() is called before each write that must fail and
// returns false when the fault cannot be made here.
struct DiskFault {
    // name becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and has to differ from row to row.
    const char* name;
    bool (*inject)(PrefStore& store, const fs::path& dir);
    void (*repair)(PrefStore& store, const fs::path& dir);
};

const DiskFault kDiskFaults[] = {
    {"ReadOnlyDirectory",
     [](PrefStore&, const fs::path& dir) {
         ::chmod(dir.c_str(), 0500);
         // Mode 0500 allows listing and reading but not creating or renaming entries. Returning
         // false makes the test skip itself.
         return ::access(dir.c_str(), W_OK) != 0;  // a privileged user writes anyway
     },
     [](PrefStore&, const fs::path& dir) { ::chmod(dir.c_str(), 0700); }},
    {"DirectoryReplacedByAFile",
     [](PrefStore&, const fs::path& dir) {
         // The store's writer may be retrying in the directory meanwhile: remove until it is gone.
         std::error_code ec;
         for (int i = 0; i < 100 && !fs::is_regular_file(dir); ++i) {
             // The saved files go as well, so the value found after the repair can come only from
             // what the store kept in memory.
             fs::remove_all(dir, ec);
             writeBytes(dir, "not a directory");
         }
         return fs::is_regular_file(dir);
     },
     [](PrefStore&, const fs::path& dir) { fs::remove(dir); }},
    {"RenameBlockedByADirectory",
     [](PrefStore&, const fs::path& dir) {
         const fs::path main = dir / PrefStore::kFileName;
         // On a repeated call the name is already a directory with something in it, and fs::remove
         // would throw on that.
         if (!fs::is_directory(main)) fs::remove(main);
         // The inner directory keeps the outer one from being empty, so a simple remove can't
         // clear the way for the rename.
         fs::create_directories(main / "in the way");
         return true;
     },
     [](PrefStore&, const fs::path& dir) { fs::remove_all(dir / PrefStore::kFileName); }},
    {"DiskFull",
     [](PrefStore& store, const fs::path&) {
         store.simulateDiskFull(true);  // every write fails with ENOSPC
         return true;
     },
     [](PrefStore& store, const fs::path&) { store.simulateDiskFull(false); }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DiskFault; without it a failing parameter prints as raw bytes.
void PrintTo(const DiskFault& f, std::ostream* os) {
    *os << f.name;
}

class PrefStoreDiskFaultTest : public PrefStoreTest, public ::testing::WithParamInterface<DiskFault> {};

// Traced by value: 1 is saved cleanly, 2 fails with the first message, 3 fails silently in the
// same episode and is written after the repair, and 4 fails with the second message and reaches
// the disk on closing.
TEST_P(PrefStoreDiskFaultTest, OneErrorPerEpisodeValuesKeptAndWrittenOnceTheDiskAllows) {
    const DiskFault& fault = GetParam();
    auto s = open();
    s->setInt("coins", 1);
    s->save();
    ASSERT_TRUE(errors.empty());

    // Skipping leaves the test at once; TearDown gives back the permissions that a failed
    // injection may have changed.
    if (!fault.inject(*s, dir)) GTEST_SKIP() << "this fault cannot be made here";
    s->setInt("coins", 2);
    EXPECT_NO_THROW(s->save());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contains(errors[0], mainFile().string()));
    EXPECT_EQ(s->getInt("coins"), 2);

    // More failing writes in the same episode say nothing more.
    fault.inject(*s, dir);
    s->setInt("coins", 3);
    s->save();
    fault.inject(*s, dir);
    s->flushSoon();
    s->save();
    EXPECT_EQ(errors.size(), 1u);

    fault.repair(*s, dir);
    s->flushSoon();
    // Expects 3, not 2: what is written after a fault is the latest value, not the one whose write
    // first failed.
    EXPECT_TRUE(waitForDisk(mainFile(), "coins", 3, 2000ms));
    s->save();  // the good write is complete, backup included, before the next fault
    EXPECT_EQ(errors.size(), 1u);

    // A fault after a good write is a new episode.
    fault.inject(*s, dir);
    s->setInt("coins", 4);
    s->save();
    EXPECT_EQ(errors.size(), 2u);
    fault.repair(*s, dir);
    s.reset();  // closing writes the pending value

    errors.clear();
    // A quiet reopen shows that the faults left no damaged or missing main file behind, beyond the
    // value itself being right.
    s = open();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(s->getInt("coins"), 4);
}

INSTANTIATE_TEST_SUITE_P(Faults, PrefStoreDiskFaultTest, ::testing::ValuesIn(kDiskFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefStoreParseTest, HostileBytesGiveAReasonNotACrash) {
    // Left open on purpose: each input that uses it supplies the rest of the object, so the parser
    // gets past the format and version to the part under test.
    const std::string header = R"({"format":"stopline-prefs","version":1,)";
    // Some rows sit just outside a rule: 1e39 is above the largest float (about 3.4e38), "abc" and
    // "f" have an odd number of hex digits and so make no whole bytes, and an entry must hold
    // exactly one kind, not two or none. The long bracket runs would exhaust the stack of a parser
    // that recursed without a limit.
    const std::vector<std::string> inputs = {
        std::string(200000, '['),
        std::string(200000, '{'),
        "\"\\ud800\"",
        std::string("{\"format\":\"stopline-prefs\"\0}", 29),
        header + R"("values":{"a":{"int":1e400}}})",
        header + R"("values":{"a":{"float":1e39}}})",
        header + R"("values":{"a":{"float":"0x123"}}})",
        header + R"("values":{"a":{"int":1,"text":"x"}}})",
        header + R"("values":{"a":{}}})",
        header + R"("values":{"a":{"textHex":"abc"}}})",
        header + R"("values":{},"binaryKeys":[{"keyHex":"f","int":1}]})",
        header + R"("values":{},"binaryKeys":{}})",
        R"({"format":"stopline-prefs","version":2,"values":{}})",
        "\xef\xbb\xbf",
    };
    for (const auto& in : inputs) {
        // Cut to 80 bytes so that a failure doesn't print 200000 brackets.
        SCOPED_TRACE(in.substr(0, 80));
        std::string error;
        EXPECT_FALSE(PrefStore::parse(in, &error));
        // A refusal must come with a reason when the caller passes a string; callers that don't
        // want one pass nullptr.
        EXPECT_FALSE(error.empty());
    }
}

TEST(PrefStoreParseTest, AcceptsAHandWrittenFile) {
    // Someone fixing a file by hand writes 1 for a float and upper-case hex bits.
    auto values = PrefStore::parse(R"({"format":"stopline-prefs","version":1,"values":{
        "Music":{"float":1},"nan":{"float":"0X7FC00000"},"coins":{"int":-3}},
        "binaryKeys":[{"keyHex":"ff","text":"x"}]})",
                                   nullptr);
    ASSERT_TRUE(values);
    // The kind comes from the "float" label and not from how the number is written, so a bare 1
    // loads as 1.0f and not as an integer.
    EXPECT_TRUE(sameBits(values->at("Music"), 1.f));
    EXPECT_TRUE(sameBits(values->at("nan"), std::bit_cast<float>(0x7fc00000u)));
    EXPECT_TRUE(sameBits(values->at("coins"), int32_t{-3}));
    // The lone byte 0xff is not valid UTF-8 and can't be an ordinary JSON key, so it is listed in
    // hex under binaryKeys, yet it ends up in the same map as the other keys.
    EXPECT_TRUE(sameBits(values->at("\xff"), std::string("x")));
}

}  // namespace
}  // namespace stopline
