// Hostile files and a shared data directory: each ends in one clear error naming the file and the
// reason, play goes on where it can, and nothing of the player's is lost or overwritten.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/scenario_runner.h"
#include "platform/core/regular_file.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/pref_store.h"
#include "test_world.h"

// Plants bad preference files, scenes, scenarios and texts in temporary directories, then checks
// the message that comes back and what is left on disk. Preference tests gather messages through a
// callback and often open the directory again to see what was saved. A table of unusable files
// pairs a reader with the text its error must hold, for one shared test body. Window and command
// tests start the built program through runGame, which hands the child a filtered copy of environ,
// and judge exit status, output and directories. POSIX leaves the declaration of environ to the
// program.
extern char** environ;

namespace stopline::testing {
namespace {

namespace fs = std::filesystem;

// Follows links and does not look at the file's type, so it must not be pointed at a named pipe,
// where it would wait for a writer. A file that cannot be opened reads as an empty string, not as
// an error.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

::testing::AssertionResult mentions(const std::string& text, const std::string& part) {
    // The result converts to bool, so the same call serves in EXPECT_TRUE, in EXPECT_FALSE and in
    // the plain if that decides on a skip. An empty part is found at position 0 and so counts as
    // mentioned.
    if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" does not mention \"" << part << "\"";
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// The data directory is not made here: a test that plants something before the first open()
// creates it itself. Stores made by open() share the one errors list, so a count taken after a
// second open() covers both stores. The callback holds a pointer to the fixture, which must
// outlive the stores.
class HostilePrefs : public ::testing::Test {
protected:
    std::unique_ptr<PrefStore> open() {
        return std::make_unique<PrefStore>(dir(), [this](const std::string& m) { errors.push_back(m); });
    }
    fs::path dir() const { return tmp.path() / "data"; }
    fs::path mainFile() const { return dir() / PrefStore::kFileName; }
    TempDir tmp;
    std::vector<std::string> errors;
};

TEST_F(HostilePrefs, ATemporaryFileNeverFollowsALinkNorReusesAFile) {
    const fs::path victim = tmp.path() / "victim.txt";
    std::ofstream(victim) << "the player's own file";
    fs::create_directories(dir());
    // Links at the names a writer could use, planted before the game starts and while it runs.
    fs::create_symlink(victim, dir() / "prefs.json.tmp");
    fs::create_symlink(victim, dir() / "prefs.json.bak.tmp");
    auto s = open();
    // symlink_status looks at the link itself. Plain exists() would follow it, and a link whose
    // target is gone would pass for a removed one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir() / "prefs.json.tmp"))) << "a leftover at start is removed";
    // Planted after the store has opened, so the clean-up at start cannot take them away and
    // save() meets names already in use. This create_symlink throws when the name exists, so
    // planting prefs.json.tmp again also needs the first link to be gone.
    for (const char* name : {"prefs.json.tmp", "prefs.json.tmp-000000", "prefs.json.bak.tmp-XXXXXX"})
        fs::create_symlink(victim, dir() / name);
    s->setInt("coins", 70);
    s->save();
    // The store must be gone before the directory is opened again below. With two alive, the later
    // one is told that the directory is in use, as the test of a second copy shows.
    s.reset();
    EXPECT_EQ(readAll(victim), "the player's own file");
    EXPECT_TRUE(errors.empty()) << joined(errors);
    // Asked of the name itself, not of what it leads to: a link moved into the place of the main
    // file would still read back well but fail here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(mainFile())));
    EXPECT_EQ(open()->getInt("coins"), 70);
}

TEST_F(HostilePrefs, AValueNestedSixtyThousandDeepIsSetAsideNotACrash) {
    fs::create_directories(dir());
    // The brackets stand where the version number belongs. They are balanced, about 120000
    // characters in all, so depth is what is wrong with the value; a parser that calls itself once
    // per level could run out of stack on it.
    std::ofstream(mainFile()) << R"({"format": "stopline-prefs", "version": )" << std::string(60000, '[')
                              << std::string(60000, ']') << R"(, "values": {}})";
    auto s = open();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(mentions(errors[0], "cannot be parsed"));
    EXPECT_TRUE(mentions(errors[0], "nested"));
    EXPECT_LT(errors[0].size(), 1000u) << "the message never quotes the value";
    EXPECT_TRUE(fs::exists(dir() / "prefs.json.damaged-1"));
    // After the damaged file is set aside the store must still take values and a save. What is
    // checked at the end is the value in memory, not the new file.
    s->setInt("coins", 1);
    s->save();
    EXPECT_EQ(s->getInt("coins"), 1);
}

TEST_F(HostilePrefs, ASecondCopyOnOneDirectorySaysSoAndSavesNothing) {
    auto first = open();
    first->setInt("coins", 100);
    first->save();
    std::vector<std::string> secondErrors;
    // The second store gets a list of its own, so that the fixture's errors can show at the end
    // that the first store had no trouble at all.
    auto second = std::make_unique<PrefStore>(dir(), [&](const std::string& m) { secondErrors.push_back(m); });
    ASSERT_EQ(secondErrors.size(), 1u);
    EXPECT_TRUE(mentions(secondErrors[0], "in use by another copy of the game"));
    EXPECT_TRUE(mentions(secondErrors[0], dir().string()));
    EXPECT_FALSE(second->persistent());
    EXPECT_EQ(second->getInt("coins"), 100) << "the second copy sees the saved progress";
    // The two copies save in turn, so a stray write by the second would land between writes of the
    // first. The last round has i = 49: the second holds 49 and the first 149, which is the number
    // expected in the file.
    for (int i = 0; i < 50; ++i) {
        second->setInt("coins", i);
        second->save();
        first->setInt("coins", 100 + i);
        first->save();
    }
    // The second copy ends while the first still holds the directory, then the first ends. If the
    // end of the second wrote its 49 or gave up the first's claim, the checks below could show it.
    second.reset();
    first.reset();
    EXPECT_TRUE(errors.empty()) << joined(errors);
    EXPECT_EQ(open()->getInt("coins"), 149) << "only the first copy's values reach the file";
}

TEST_F(HostilePrefs, PastTheFileLimitTheErrorSaysNothingMoreIsSavedAndTheFileKeepsItsValues) {
    auto s = open();
    s->setInt("coins", 5);
    s->save();
    // The text alone is as long as a whole file may be, so with its key, the quotes and the other
    // values around it the file is sure to be over the limit.
    s->setString("junk", std::string(PrefStore::kMaxFileBytes, 'x'));
    s->save();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(mentions(errors[0], "more than a preference file may hold"));
    EXPECT_TRUE(mentions(errors[0], "no change is saved from now on until values are removed"));
    // That wording fits a failing disk, where waiting may help. Here nothing changes until a value
    // is removed, so the message must not promise it.
    EXPECT_FALSE(mentions(errors[0], "as soon as the disk allows"));
    s->setInt("coins", 6);
    s->save();
    EXPECT_EQ(errors.size(), 1u) << "one error for the episode";
    // The 5 was saved before the junk came. The 6 set during the episode lives in memory, and the
    // refused saves must leave the earlier file whole.
    EXPECT_EQ(std::get<int32_t>(PrefStore::parse(readAll(mainFile()), nullptr)->at("coins")), 5);
    // Overwriting the junk brings the content under the limit, and the next save must carry the 6
    // that was set while saving was refused, without it being set again.
    s->setString("junk", "");
    s->save();
    EXPECT_EQ(std::get<int32_t>(PrefStore::parse(readAll(mainFile()), nullptr)->at("coins")), 6);
}

TEST_F(HostilePrefs, AKnownKeyOfTheWrongKindIsAnErrorAndTheReplacedValueIsKept) {
    fs::create_directories(dir());
    std::ofstream(mainFile()) << R"({"format": "stopline-prefs", "version": 1, "values": {"coins": {"text": "670"}}})";
    auto s = open();
    EXPECT_EQ(s->getInt("coins"), 0);
    // Read twice on purpose: the count below must still be one, so the complaint about a key is
    // not repeated with each read.
    EXPECT_EQ(s->getInt("coins"), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(mentions(errors[0], "\"coins\" holds a text, not an integer"));
    s->setInt("coins", 20);
    // A link planted at the name the copy was given is never followed: the copy takes the next name.
    const fs::path victim = tmp.path() / "victim.txt";
    std::ofstream(victim) << "the player's own file";
    std::error_code ec;
    // The error_code form is needed because the writer may already have made this name after
    // setInt. A throw would end the test, while here ec tells which of the two came first.
    fs::create_symlink(victim, dir() / "prefs.json.replaced-1", ec);
    const bool planted = !ec;  // unless the writer was there first
    s->save();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(mentions(errors[1], "the values as they were are kept in"));
    EXPECT_EQ(readAll(victim), "the player's own file");
    // The number depends on that race: with the link in place the copy has to move on to 2,
    // otherwise it took 1 itself. Either way it holds the text 670, not the new 20.
    const auto kept = PrefStore::parse(readAll(dir() / (planted ? "prefs.json.replaced-2" : "prefs.json.replaced-1")), nullptr);
    ASSERT_TRUE(kept);
    EXPECT_EQ(std::get<std::string>(kept->at("coins")), "670");
    // The store s is still alive, so this opens as a second copy. It reads the saved 20, and its
    // own message about the directory lands in errors after the counts have been checked.
    EXPECT_EQ(open()->getInt("coins"), 20);
}

TEST(PrefStoreInMemory, AnEngineWithoutADataDirectoryMakesNoDirectoryAndNoFile) {
    TempDir tmp;
    const char* before = std::getenv("TMPDIR");
    // Copied at once, because setenv may change or free the text that getenv points to.
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    {
        // The engine lives in its own block so that its end, too, happens while TMPDIR names the
        // watched folder.
        Engine e{EngineConfig{}};
        e.prefs().setInt("coins", 3);
        e.prefs().save();
        EXPECT_FALSE(e.prefs().persistent());
        EXPECT_EQ(e.prefs().getInt("coins"), 3);
        EXPECT_TRUE(e.prefs().directory().empty());
    }
    // A variable that was not set is removed again instead of being set to nothing, so later tests
    // see the environment they started with.
    if (before) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(tmp.path())) << "nothing in the temporary folder";
}

// ---- Files that are not regular files ----

struct NotAFile {
    // Also becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // Plants the file in `root` and runs the reader; returns the error it gave.
    std::function<std::string(const fs::path& root)> run;
    // A part of the error, naming the file and the reason, not the whole text: the path before it
    // changes with the temporary directory.
    const char* mentions;
};

// Opening a pipe for plain reading waits until someone opens it for writing, and nobody does here.
// A reader that opens first and looks at the type later would hang the test. The path is returned
// so that a case can pass it straight on.
fs::path fifoAt(const fs::path& p) {
    fs::create_directories(p.parent_path());
    EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0) << p;
    return p;
}

// Returns the first error on the way, from the assets or then from the scene; a null scene stops
// after the assets. An empty result means that nothing was refused, which the caller's search for
// the expected text turns into a failure.
std::string engineError(const fs::path& assets, const char* scene) {
    EngineConfig c;
    c.assetsDir = assets.string();
    Engine e(c);
    std::string error;
    if (!e.loadAssets(error)) return error;
    if (scene && !e.loadSceneNow(scene, error)) return error;
    return "";
}

void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A case plants just enough for the reader to get as far as the file in question. The scene cases
// therefore need a valid build.json first, and the layer case a valid base scene as well.
const NotAFile kNotFiles[] = {
    {"PreferenceFileIsANamedPipe",
     [](const fs::path& root) {
         fifoAt(root / "data" / PrefStore::kFileName);
         std::vector<std::string> errors;
         // Declared after errors, so it is destroyed first and its callback does not outlive the
         // list it writes to.
         PrefStore s(root / "data", [&](const std::string& m) { errors.push_back(m); });
         return joined(errors);
     },
     "prefs.json' is damaged: it is a named pipe, not a regular file"},
    {"AssetListIsANamedPipe",
     [](const fs::path& root) {
         fifoAt(root / "game.assets.json");
         return engineError(root, nullptr);
     },
     "game.assets.json: is a named pipe, not a regular file"},
    {"TemplateFileIsANamedPipe",
     [](const fs::path& root) {
         fifoAt(root / "prefabs" / "car.json");
         return engineError(root, nullptr);
     },
     "car.json: is a named pipe"},
    {"SceneListIsANamedPipe",
     [](const fs::path& root) {
         fifoAt(root / "build.json");
         return engineError(root, nullptr);
     },
     "build.json: is a named pipe"},
    {"SceneFileIsANamedPipe",
     [](const fs::path& root) {
         writeFile(root / "build.json", R"({"scenes": [{"name": "S", "file": "scenes/s.json"}]})");
         fifoAt(root / "scenes" / "s.json");
         return engineError(root, "S");
     },
     "s.json: is a named pipe"},
    {"SceneLayerIsANamedPipe",
     [](const fs::path& root) {
         writeFile(root / "build.json", R"({"scenes": [{"name": "S", "file": "s.json", "layers": ["l.json"]}]})");
         writeFile(root / "s.json", R"({"objects": []})");
         fifoAt(root / "l.json");
         return engineError(root, "S");
     },
     "l.json: is a named pipe"},
    {"SceneIsTheEndlessDevZero",
     [](const fs::path& root) {
         // The device gives zero bytes without end, so a size limit checked after reading the
         // whole file would not be reached.
         writeFile(root / "build.json", R"({"scenes": [{"name": "S", "file": "/dev/zero"}]})");
         return engineError(root, "S");
     },
     "/dev/zero: is a character device, not a regular file"},
    {"SceneFileLargerThanAnyScene",
     [](const fs::path& root) {
         writeFile(root / "build.json", R"({"scenes": [{"name": "S", "file": "big.json"}]})");
         // resize_file needs a file that exists. It then grows to 67108865 bytes, one more than
         // the limit of 64 MiB that the message states.
         writeFile(root / "big.json", "");
         fs::resize_file(root / "big.json", SceneLoader::kMaxFileBytes + 1);  // sparse: no disk used
         return engineError(root, "S");
     },
     "big.json: is larger than 67108864 bytes"},
    {"ScenarioFileIsANamedPipe",
     [](const fs::path& root) { return runScenarioFile(fifoAt(root / "play.scn").string(), RunOptions{}).message; },
     "play.scn: is a named pipe"},
};

// Without this, googletest prints the raw bytes of the parameter. It is found through the type's
// namespace, so it has to stay beside NotAFile.
void PrintTo(const NotAFile& c, std::ostream* os) { *os << c.name; }

class HostileNotAFile : public ::testing::TestWithParam<NotAFile> {};

// There is no time limit here: a reader that blocks shows as a test that does not end, not as a
// failed check.
TEST_P(HostileNotAFile, IsRefusedWithoutBlockingAndTheErrorNamesFileAndReason) {
    TempDir root;
    const std::string error = GetParam().run(root.path());
    EXPECT_TRUE(mentions(error, GetParam().mentions));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileNotAFile, ::testing::ValuesIn(kNotFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Scene data that would exhaust memory ----

TEST(HostileScenes, TemplatesThatMultiplyAreRefusedNamingTheFile) {
    // Fifteen templates of 80 bytes, each making four copies of the next: 4^15 objects unbounded.
    std::map<std::string, std::string> prefabs;
    // Template t14 has no children, so the chain does end and the count is what must be refused.
    // Level k has 4^k objects: t0 to t8 make 87381 together, and with t9 it would be 349525, past
    // the 100000 allowed.
    for (int i = 0; i < 15; ++i) {
        nlohmann::json children = nlohmann::json::array();
        if (i < 14)
            for (int k = 0; k < 4; ++k) children.push_back({{"prefab", "t" + std::to_string(i + 1)}});
        prefabs["t" + std::to_string(i)] =
            nlohmann::json({{"prefab", "t" + std::to_string(i)}, {"object", {{"name", "n"}, {"children", children}}}}).dump();
    }
    TestWorld w({{"Grow", R"({"objects": [{"prefab": "t0"}]})"}}, "", prefabs);
    std::string error;
    EXPECT_FALSE(w.engine().loadSceneNow("Grow", error));
    EXPECT_TRUE(mentions(error, "one load may make at most 100000 objects"));
    // The number after the t is left open, since it depends on the order in which the loader
    // expands the templates.
    EXPECT_TRUE(mentions(error, "prefabs/t"));
    EXPECT_EQ(w.engine().objectCount(), 0u) << "nothing half-built stays";
}

// ---- Untrusted text on the terminal ----

TEST(HostileText, ARefusedWebAddressReachesStandardErrorEscaped) {
    Engine e{EngineConfig{}};
    ::testing::internal::CaptureStderr();
    // The literal is split before 31m because a hex escape takes in all the hex digits that
    // follow: \x9b31 would be read as one number too large for a char.
    EXPECT_FALSE(e.openUrl("javascript:\x1b]2;owned\x07\x1b[2J\r\xc2\x9b" "31m"));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find('\x1b'), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\a'), std::string::npos);
    EXPECT_EQ(printed.find('\r'), std::string::npos);
    EXPECT_EQ(printed.find("\xc2\x9b"), std::string::npos) << "nor the one-byte control sequence introducer";
    EXPECT_TRUE(mentions(printed, "javascript:\\x1b]2;owned\\x07\\x1b[2J\\x0d\\xc2\\x9b31m"));
}

TEST(HostileText, AScenarioRunPrintsSceneDataEscaped) {
    TempDir t;
    writeFile(t.path() / "a" / "build.json", R"({"scenes": [{"name": "S", "file": "s.json"}]})");
    writeFile(t.path() / "a" / "s.json", R"({"objects": [{"name": "A\u001b]2;owned\u0007", "colour": 1}]})");
    writeFile(t.path() / "load.scn", "load S\n");
    RunOptions o;
    o.assetsDir = (t.path() / "a").string();
    std::ostringstream out;
    EXPECT_EQ(runScenarioFiles({(t.path() / "load.scn").string()}, o, out), 1);
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << out.str();
    EXPECT_TRUE(mentions(out.str(), "/A\\x1b]2;owned\\x07: unknown key \"colour\""));
}

TEST(HostileText, PrintableKeepsTextAndEscapesControls) {
    // The backslash is doubled so that a name spelling out \x1b cannot be taken for an escaped
    // control character. Well-formed UTF-8 stays, while a stray byte, such as the lead byte c3
    // with nothing after it, is escaped by itself.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
        {"a\nb\tc", "a\\x0ab\\x09c"},
        {"back\\slash", "back\\\\slash"},
        {"\x7f", "\\x7f"},
        {"\xff\xc3", "\\xff\\xc3"},  // not UTF-8
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(printable(in), out);
}

// ---- Numbers too large to convert ----

TEST(HostileNumbers, AFloatBeyondAnIntIsRefusedNotConverted) {
    // 2147483648 is 2^31, one more than the largest int, and converting it would be undefined
    // behaviour. The 2.5 is in range but not whole.
    for (float f : {1e30f, -1e30f, 2147483648.0f, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), 2.5f}) {
        // Starts at 7 so that a refusal which still wrote to out would be noticed.
        int out = 7;
        std::string err;
        EXPECT_FALSE(FieldTraits<int>::fromValue(Value(f), out, err)) << f;
        EXPECT_EQ(out, 7);
    }
    int out = 0;
    std::string err;
    // The range is not symmetric: -2^31 is exactly the smallest int and a float holds it exactly,
    // so it must be accepted.
    EXPECT_TRUE(FieldTraits<int>::fromValue(Value(-2147483648.0f), out, err)) << err;
    EXPECT_EQ(out, -2147483647 - 1);
}

TEST(HostileNumbers, AScenarioRecordOfAHugeNumberIsAnErrorOfTheScenario) {
    RunOptions o;
    o.assetsDir = STOPLINE_ASSET_DIR;
    // The script is passed as text, and huge.scn is the name its errors carry. The number must
    // come back as a failed result, not as an exception.
    const ScenarioResult r = runScenarioText("record MainMenu.CarNo 1e30\n", "huge.scn", o);
    EXPECT_FALSE(r.passed);
    EXPECT_TRUE(mentions(r.message, "huge.scn")) << r.message;
    EXPECT_TRUE(mentions(r.message, "whole number")) << r.message;
}

// ---- The game without a window ----

struct GameRun {
    // Stays -1 when the program could not be started. Otherwise it is the exit code, or 128 plus
    // the signal number: a crash by signal 11 gives 139.
    int status = -1;
    std::string out;
};

// The game's program with `env` added to the environment, its output gathered.
GameRun runGame(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& log) {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        // rfind with position 0 tests for a prefix. The desktop settings of whoever runs the tests
        // are dropped, so a window is found or missed according to env alone.
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("SDL_VIDEODRIVER=", 0) == 0)
            continue;
        envs.push_back(v);
    }
    envs.insert(envs.end(), env.begin(), env.end());
    // These hold pointers into the strings of envs and all, so both lists must be complete before
    // the pointers are taken; growing them later could move the text. Both arrays end in a null
    // pointer, as posix_spawn expects.
    std::vector<char*> envp, argv;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string bin = STOPLINE_BINARY;
    std::vector<std::string> all{bin};
    all.insert(all.end(), args.begin(), args.end());
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The order matters: the log is opened as standard output first, then standard error is made a
    // copy of it. Sharing one file position keeps the two from overwriting each other.
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    GameRun r;
    if (posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
        int st = 0;
        // Waits for the child to end, so the log read below is complete.
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    r.out = readAll(log);
    return r;
}


TEST(HostileWindow, WithoutAWindowTheAutopilotsRunNeverReachesThePlayersData) {
    TempDir t;
    const fs::path data = t.path() / "player";
    fs::create_directories(data);
    const GameRun r = runGame({"--data", data.string(), "--fps", "30"}, {"DISPLAY=:93"}, t.path() / "out.log");
    if (mentions(r.out, "this build has no desktop window")) GTEST_SKIP() << "no desktop in this build";
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(mentions(r.out, "no window could be opened: no X server listens on DISPLAY=:93 "
                                "(nothing answers at /tmp/.X11-unix/X93)")) << r.out;
    EXPECT_TRUE(mentions(r.out, "playing without a window (nothing is saved)"));
    EXPECT_TRUE(fs::is_empty(data)) << "the player's directory is never touched";
}

TEST(HostileWindow, WithoutAWindowALevelThatCannotLoadEndsNonZero) {
    TempDir t;
    writeFile(t.path() / "assets" / "build.json", R"({"scenes": [{"name": "Start", "file": "start.json"}]})");
    writeFile(t.path() / "assets" / "start.json", R"({"objects": []})");
    // With no display variables passed, the run goes on without a window. The scene list holds
    // just Start, so the driving level it asks for cannot be found.
    const GameRun r = runGame({"--assets", (t.path() / "assets").string()}, {}, t.path() / "out.log");
    if (mentions(r.out, "this build has no desktop window")) GTEST_SKIP() << "no desktop in this build";
    EXPECT_TRUE(mentions(r.out, "neither DISPLAY nor WAYLAND_DISPLAY is set")) << r.out;
    EXPECT_TRUE(mentions(r.out, "School_car_driving")) << r.out;
    EXPECT_NE(r.status, 0) << r.out;
}

TEST(HostileWindow, AVideoDriverThatDrawsNowhereIsNamedAsTheCause) {
    TempDir t;
    // The assets directory is not created, and the exit status is not checked: this test is about
    // the cause given for the missing window.
    const GameRun r = runGame({"--assets", (t.path() / "none").string()}, {"SDL_VIDEODRIVER=dummy"}, t.path() / "out.log");
    if (mentions(r.out, "this build has no desktop window")) GTEST_SKIP() << "no desktop in this build";
    EXPECT_TRUE(mentions(r.out, "SDL_VIDEODRIVER asks for \"dummy\", which draws no window")) << r.out;
}

// ---- Every command honours --data; none leaves a directory in the temporary folder ----

struct CommandCase {
    const char* name;
    // The word SCENARIO stands for a path known once the temporary directory exists; the test puts
    // it in.
    std::vector<std::string> args;
    bool savesSomething;  // with --data, a preference file must be there afterwards
};

class HostileDataDirectory : public ::testing::TestWithParam<CommandCase> {};

TEST_P(HostileDataDirectory, WithDataTheCommandUsesItAndWithoutItLeavesNothingBehind) {
    const CommandCase& c = GetParam();
    TempDir t;
    const fs::path tmp = t.path() / "tmp", data = t.path() / "data";
    fs::create_directories(tmp);
    writeFile(t.path() / "a.scn", "pref coins 5\n");
    std::vector<std::string> args = c.args;
    for (auto& a : args)
        if (a == "SCENARIO") a = (t.path() / "a.scn").string();
    // First run without --data. The logs and the scenario lie beside tmp, not in it, so whatever
    // is found there was left by the command.
    GameRun r = runGame(args, {"TMPDIR=" + tmp.string()}, t.path() / "plain.log");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::is_empty(tmp)) << c.name << " leaves something in the temporary folder";
    // The data directory has not been created, so the command has to make it as well as write to
    // it.
    args.insert(args.end(), {"--data", data.string()});
    r = runGame(args, {"TMPDIR=" + tmp.string()}, t.path() / "data.log");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::is_empty(tmp));
    if (c.savesSomething) {
        EXPECT_TRUE(fs::is_regular_file(data / PrefStore::kFileName)) << c.name << " ignores --data";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileDataDirectory,
                         ::testing::Values(CommandCase{"autoplay", {"autoplay", "school:0"}, true},
                                           CommandCase{"soak", {"soak", "--hours", "0.02"}, true},
                                           CommandCase{"run", {"run", "SCENARIO"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stopline::testing
