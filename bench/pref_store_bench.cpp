// Caller-side cost of the preference store. The game sets keys from its frame; the target is
// 10,000 sets in well under 5 ms of the game thread's time (see BM_TenThousandSets).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/pref_store.h"

namespace {

namespace fs = std::filesystem;
using stopline::PrefStore;

// Set once in main before the benchmarks run; each store keeps its files in a directory of its own
// below it.
fs::path gRoot;

// The library may call a benchmark function several times while it looks for an iteration count,
// so what an earlier call left is removed first. A directory that does not exist is no error for
// remove_all. The path comes back without being created.
fs::path freshDir(const std::string& name) {
    const fs::path d = gRoot / name;
    fs::remove_all(d);
    return d;
}

// Built ahead of the timed loops, so that making the strings "lock0", "lock1" and so on is not
// measured.
std::vector<std::string> makeKeys(int n) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back("lock" + std::to_string(i));
    return keys;
}

// A store about the size the game keeps: coins, unlocks, cars, settings, profile.
void fill(PrefStore& s, const std::vector<std::string>& keys) {
    for (size_t i = 0; i < keys.size(); ++i) s.setInt(keys[i], static_cast<int32_t>(i));
    s.setString("PlayerName", "Jorvo");
    s.setFloat("Music", 0.8f);
    s.save();
}

void BM_TenThousandSets(benchmark::State& state) {
    PrefStore store(freshDir("ten_thousand"));
    const auto keys = makeKeys(100);
    fill(store, keys);
    int32_t v = 0;
    for (auto _ : state) {
        // The value keeps rising across iterations, so each set changes what its key holds. With
        // 100 keys, "lock0" goes from the 0 of fill to 1, then 101, then 201.
        for (int i = 0; i < 10000; ++i) store.setInt(keys[static_cast<size_t>(i) % keys.size()], ++v);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TenThousandSets)->Unit(benchmark::kMillisecond);

void BM_SetInt(benchmark::State& state) {
    PrefStore store(freshDir("set_int"));
    const auto keys = makeKeys(100);
    fill(store, keys);
    int32_t v = 0;
    size_t k = 0;
    for (auto _ : state) {
        store.setInt(keys[k], ++v);
        // Walks through the keys in turn, wrapping from 99 to 0, so that the lookups are spread
        // over the whole store.
        k = (k + 1) % keys.size();
    }
}
BENCHMARK(BM_SetInt);

void BM_SetString(benchmark::State& state) {
    PrefStore store(freshDir("set_string"));
    fill(store, makeKeys(100));
    const std::string names[2] = {"Jorvo", "A rather longer player name"};
    int i = 0;
    // The index starts at 1, so the longer name goes first, over the "Jorvo" that fill stored, and
    // the two then alternate. No set repeats the value already there.
    for (auto _ : state) store.setString("PlayerName", names[++i & 1]);
}
BENCHMARK(BM_SetString);

void BM_GetInt(benchmark::State& state) {
    PrefStore store(freshDir("get_int"));
    const auto keys = makeKeys(100);
    fill(store, keys);
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.getInt(keys[k]));
        k = (k + 1) % keys.size();
    }
}
BENCHMARK(BM_GetInt);

// A durable save: two files written and fsynced, renamed, directory fsynced. Wall time is what counts.
void BM_Save(benchmark::State& state) {
    PrefStore store(freshDir("save"));
    fill(store, makeKeys(100));
    int32_t v = 0;
    for (auto _ : state) {
        // A new value ahead of each save, so that the store has a change to write every time.
        store.setInt("coins", ++v);
        store.save();
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseFile(benchmark::State& state) {
    stopline::PrefMap values;
    // The value types are spelled out to match the three kinds that fill stores: int32_t,
    // std::string and float.
    for (const auto& k : makeKeys(100)) values[k] = int32_t{1};
    values["PlayerName"] = std::string("Jorvo");
    values["Music"] = 0.8f;
    // Serialized once in memory, so the loop times parsing without any file access.
    const std::string bytes = PrefStore::serialize(values);
    for (auto _ : state) benchmark::DoNotOptimize(PrefStore::parse(bytes, nullptr));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseFile)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // mkdtemp needs the six X at the end and replaces them in place, hence a writable string;
    // afterwards it holds the real directory name.
    std::string pattern = (fs::temp_directory_path() / "pref_store_bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    gRoot = pattern;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(gRoot);
    return 0;
}
