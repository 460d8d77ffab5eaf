// The preference store's open and recovery path over any database file. The input is one byte of
// flags, the main file's length (4 bytes, little-endian), the main file, and the rest as its
// write-ahead log. Each input is read by the recovery reader directly, then opened by the store
// as a launch would find it on a sound disk:
// - opening always ends with a store that saves (a file it cannot use is damaged, never
//   "unavailable", since nothing else is wrong with the disk);
// - the file it leaves reopens as it is, with the same keys and no new aside copy;
// - a value set afterwards survives reopening.
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "Engine/Core/Log.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Engine/Storage/PrefsRecovery.h"

using Engine::PlayerPrefs;
using Engine::PrefsRecovery;
namespace fs = std::filesystem;

namespace {

std::string g_dir;

void Write(const std::string& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The keys in a closed store's file (closing folds the log into it).
std::set<std::string> FileKeys(const std::string& file) {
    std::ifstream f(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(f), {}};
    std::set<std::string> keys;
    for (auto& row : PrefsRecovery::ReadRows(bytes, "").rows) keys.insert(row.key);
    return keys;
}

int AsideCopies() {
    int n = 0;
    for (auto& e : fs::directory_iterator(g_dir)) {
        std::string name = e.path().filename().string();
        if (name.find(".corrupt") != std::string::npos && !name.ends_with("-wal")) ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Off);  // RHYTHMORA_LOG=info to see why
    // A memory-backed folder where there is one: every input is written and synced several times.
    std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    g_dir = base + "/rhythmora-fuzz-prefs-" + std::to_string(getpid());
    fs::create_directories(g_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const uint8_t flags = data[0];
    size_t mainSize = data[1] | (size_t{data[2]} << 8) | (size_t{data[3]} << 16) | (size_t{data[4]} << 24);
    std::string_view rest(reinterpret_cast<const char*>(data + 5), size - 5);
    if (mainSize > rest.size()) mainSize = rest.size();
    std::string_view main = rest.substr(0, mainSize), wal = rest.substr(mainSize);

    // The keys a recovery must carry over: every row the reader finds whose value fits its type.
    std::set<std::string> readable;
    auto direct = PrefsRecovery::ReadRows(main, wal);
    for (auto& row : direct.rows) {
        bool fits = false;
        if (row.type == 0) {
            auto* i = std::get_if<std::int64_t>(&row.value);
            fits = i && *i >= INT32_MIN && *i <= INT32_MAX;
        } else if (row.type == 1) {
            fits = !std::holds_alternative<std::string>(row.value);
        } else if (row.type == 2) {
            fits = std::holds_alternative<std::string>(row.value);
        }
        if (fits && !readable.insert(row.key).second) std::abort();  // one row per key
    }

    // Bit 0 keeps the input to the reader alone, so the fuzzer also runs fast where the store is slow.
    if (flags & 1) return 0;
    const std::string file = g_dir + "/prefs.db";
    fs::remove_all(g_dir);
    fs::create_directories(g_dir);
    Write(file, main);
    if (!wal.empty()) Write(file + "-wal", wal);

    if (!PlayerPrefs::Open(file)) std::abort();
    PlayerPrefs::Close();
    const int aside = AsideCopies();
    const auto kept = FileKeys(file);
    if (aside > 1) std::abort();
    if (aside == 1 && kept != readable) std::abort();  // a recovery lost or invented a key
    // What the store left behind is a sound file: it reopens as it is, without another recovery.
    if (!PlayerPrefs::Open(file)) std::abort();
    PlayerPrefs::Close();
    if (AsideCopies() != aside || FileKeys(file) != kept) std::abort();
    if (!PlayerPrefs::Open(file)) std::abort();
    PlayerPrefs::SetString("fuzz-probe", "after");
    PlayerPrefs::Close();
    if (!PlayerPrefs::Open(file) || PlayerPrefs::GetString("fuzz-probe") != "after") std::abort();
    PlayerPrefs::Close();
    return 0;
}
