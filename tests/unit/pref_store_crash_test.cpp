#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/temp_dir.h"
#include "platform/services/pref_store.h"

namespace stopline {
namespace {

namespace fs = std::filesystem;

// Runs in the forked child until it is killed: each key is reported only once save() has returned.
[[noreturn]] void saveUntilKilled(const fs::path& dir, int out, int32_t first) {
    auto send = [out](std::string line) {
        line += '\n';
        // One short write to a pipe is atomic, so the parent sees whole lines only.
        if (::write(out, line.data(), line.size()) < 0) ::_exit(2);
    };
    PrefStore store(dir, [&](const std::string& m) {
        std::string line = "E " + m;
        for (char& c : line)
            if (c == '\n') c = ' ';
        send(line);
    });
    for (int32_t i = first;; ++i) {
        store.setInt("k" + std::to_string(i), i);
        store.save();
        send("S " + std::to_string(i));
    }
}

std::string drain(int fd) {
    std::string all;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return all;
        all.append(buf, static_cast<size_t>(n));
    }
}

TEST(PrefStoreCrashTest, EverySavedValueSurvivesAKillAtAnyMoment) {
    constexpr int kKills = 250;
    constexpr unsigned kSeed = 20240611;
    constexpr int32_t kKeysPerRun = 100000;  // far more than one run can save, so every run has its own keys
    std::mt19937 rng(kSeed);
    std::uniform_int_distribution<int> delayUs(0, 20000);

    const TempDir temp("pref_store_crash");
    ASSERT_FALSE(temp.path().empty());
    const fs::path root = temp.path();
    const fs::path dir = root / "data";  // shared by every run: each starts from the last one's wreck
    const fs::path check = root / "check";
    std::set<int32_t> saved;  // "k<i>" = i, as reported by the children

    for (int run = 0; run < kKills && !HasFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + ", seed " + std::to_string(kSeed));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            saveUntilKilled(dir, fds[1], run * kKeysPerRun);
        }
        ::close(fds[1]);
        // Every other run waits for the child's first completed save before the random delay, so that a
        // loaded machine (a slow first open) still gets saves interrupted rather than only start-ups.
        std::string head;
        if (run % 2 == 1) {
            pollfd pfd{fds[0], POLLIN, 0};
            if (::poll(&pfd, 1, 10000) > 0) {
                char buf[256];
                ssize_t n = ::read(fds[0], buf, sizeof buf);
                if (n > 0) head.assign(buf, static_cast<size_t>(n));
            }
        }
        ::usleep(static_cast<useconds_t>(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";

        std::istringstream lines(head + drain(fds[0]));
        ::close(fds[0]);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("S ")) {
                const int32_t i = std::stoi(line.substr(2));
                saved.insert(i);
            } else {
                ADD_FAILURE() << "the child reported: " << line;
            }
        }

        // Check a copy, so that the next child starts from exactly what the kill left.
        fs::remove_all(check);
        if (fs::exists(dir)) fs::copy(dir, check, fs::copy_options::recursive);
        std::vector<std::string> errors;
        PrefStore store(check, [&](const std::string& m) { errors.push_back(m); });
        EXPECT_TRUE(errors.empty()) << errors.front();
        for (const int32_t i : saved) {
            const std::string key = "k" + std::to_string(i);
            ASSERT_TRUE(store.has(key)) << key << " was saved but is lost";
            EXPECT_EQ(store.getInt(key, -1), i);
        }
        // Keys written but not yet reported may be there too, but never with a wrong value.
        for (const auto& [key, value] : store.snapshot()) {
            const auto* v = std::get_if<int32_t>(&value);
            EXPECT_TRUE(v && *v == std::stoi(key.substr(1))) << key;
        }
    }
    EXPECT_GT(saved.size(), 100u) << "too few saves completed to mean anything";
    RecordProperty("saves", static_cast<int>(saved.size()));
}

}  // namespace
}  // namespace stopline
