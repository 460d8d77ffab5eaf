// Loading the encrypted data files: a 2,000-note chart and a 1,000-record song list, decrypted
// and parsed into records the way the loaders do it, next to OpenSSL's raw AES-256-CBC decrypt of
// the very same cipher bytes (the floor no loader can beat), and next to the same loader built on
// nlohmann::json instead of simdjson (the JSON library we did not choose).
//
// Goals on the development machine: chart under 1 ms, song list under 3 ms.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "BrindleTools/AESUtils.h"
#include "BrindleTools/Base64.h"
#include "Catalogue/DataManager.h"
#include "Engine/Core/Application.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Records/JsonArrayReader.h"
#include "Records/NoteData.h"
#include "Records/RecordTexts.h"
#include "Records/SongData.h"

namespace {

using BrindleTools::AESUtils;

// A chart as the content tool writes them: every note with all eight positions.
std::string MakeChart(int notes) {
    std::mt19937 rng(2024);
    std::string s = "[";
    int t = 1200;
    for (int i = 0; i < notes; ++i) {
        t += 150 + static_cast<int>(rng() % 400);
        if (i) s += ',';
        s += '[';
        s += std::to_string(t);
        s += ",\"";
        s += std::to_string(rng() % 5);
        s += "\",";
        s += std::to_string(1 + rng() % 6);
        s += ",0,\"";
        if (rng() % 4 == 0) {
            s += "0.";
            s += std::to_string(rng() % 10);
        }
        s += "\",0,";
        s += rng() % 8 == 0 ? "1.5" : "0";
        s += ',';
        s += std::to_string(rng() % 4);
        s += ']';
    }
    return s + "]";
}

std::string MakeSongList(int records) {
    std::string s = "[";
    for (int i = 0; i < records; ++i) {
        std::string id = std::to_string(1000 + i);
        if (i) s += ",";
        s += "[" + id + ",\"Song Title Number " + id + "\",\"Some Artist Name\",\"" +
             (i % 3 ? "normal" : "hard") + "\",\"star\",\"" + std::to_string(i % 7) +
             "\",\"https://content.example.invalid/music/song" + id +
             ".mp3\",100,\"https://content.example.invalid/cover/" + id +
             ".jpg\",\"Zigzag\",128.5,1200,185000," + "\"easy;normal;hard\",\"" + (i % 5 == 0 ? "1" : "0") +
             "\",\"" + (i % 9 == 0 ? "1" : "") + "\",\"1.0\"]";
    }
    return s + "]";
}

struct Fixture {
    std::string chartPlain = MakeChart(2000);
    std::string songsPlain = MakeSongList(1000);
    std::string chartFile, songsFile;      // Base64 text, as stored
    std::string chartCipher, songsCipher;  // the bytes under the Base64
    std::string dataDir;

    Fixture() {
        chartFile = AESUtils::AESEncrypt(chartPlain, AESUtils::aesKey());
        songsFile = AESUtils::AESEncrypt(songsPlain, AESUtils::aesKey());
        chartCipher = *BrindleTools::Base64::Decode(chartFile);
        songsCipher = *BrindleTools::Base64::Decode(songsFile);
        // Song records read stored bests: use a real store with some keys in it.
        dataDir = (std::filesystem::temp_directory_path() / ("rhythmora-bench-" + std::to_string(::getpid())))
                      .string();
        Engine::Application::setPersistentDataPath(dataDir);
        for (int i = 0; i < 1000; i += 10)
            Engine::PlayerPrefs::SetInt(std::to_string(1000 + i) + "LevelStar", 2);
    }
    ~Fixture() {
        Engine::PlayerPrefs::Close();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

// OpenSSL's EVP decrypt of the cipher bytes, nothing else.
void RawOpenSslDecrypt(benchmark::State& state, const std::string& cipher) {
    auto key = AESUtils::DeriveKey(AESUtils::aesKey());
    auto iv = AESUtils::DeriveIV(AESUtils::aesKeyStr());
    std::vector<unsigned char> out(cipher.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int a = 0, b = 0;
        EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
        EVP_DecryptUpdate(ctx, out.data(), &a, reinterpret_cast<const unsigned char*>(cipher.data()),
                          static_cast<int>(cipher.size()));
        if (EVP_DecryptFinal_ex(ctx, out.data() + a, &b) != 1) state.SkipWithError("decrypt failed");
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cipher.size()));
}

void BM_RawOpenSslDecrypt_Chart(benchmark::State& s) {
    RawOpenSslDecrypt(s, F().chartCipher);
}
void BM_RawOpenSslDecrypt_SongList(benchmark::State& s) {
    RawOpenSslDecrypt(s, F().songsCipher);
}

// Base64 + AES + UTF-8 check: AESDecrypt as the loaders call it.
void BM_AESDecrypt_Chart(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(AESUtils::AESDecrypt(F().chartFile, AESUtils::aesKey()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * F().chartFile.size()));
}
void BM_AESDecrypt_SongList(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(AESUtils::AESDecrypt(F().songsFile, AESUtils::aesKey()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * F().songsFile.size()));
}

// The shipped loader path: decrypt, parse with simdjson, read every record.
void BM_LoadChart(benchmark::State& state) {
    std::vector<NoteData> notes;
    for (auto _ : state) {
        notes.clear();
        DataManager::ReadEncryptedElements(F().chartFile,
                                           [&](const JsonElement& e) { notes.emplace_back(e); });
        benchmark::DoNotOptimize(notes.data());
    }
    if (notes.size() != 2000) state.SkipWithError("wrong note count");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * F().chartPlain.size()));
    state.counters["file_bytes"] = static_cast<double>(F().chartFile.size());
    state.counters["json_bytes"] = static_cast<double>(F().chartPlain.size());
}
void BM_LoadSongList(benchmark::State& state) {
    std::vector<std::unique_ptr<SongData>> songs;
    for (auto _ : state) {
        songs.clear();
        DataManager::ReadEncryptedElements(
            F().songsFile, [&](const JsonElement& e) { songs.push_back(std::make_unique<SongData>(e)); });
        benchmark::DoNotOptimize(songs.data());
    }
    if (songs.size() != 1000) state.SkipWithError("wrong record count");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * F().songsPlain.size()));
    state.counters["file_bytes"] = static_cast<double>(F().songsFile.size());
    state.counters["json_bytes"] = static_cast<double>(F().songsPlain.size());
}

// The same records read through nlohmann::json: every element's text collected as the readers
// want it (a string's value, a number's decimal text).
template <class Record, class Out>
void ReadWithNlohmann(const std::string& plain, size_t positions, Out&& out) {
    nlohmann::json doc = nlohmann::json::parse(plain);
    std::vector<std::string> numbers;
    for (const auto& rec : doc) {
        RecordTexts texts;
        numbers.clear();
        numbers.reserve(positions);
        for (const auto& v : rec) {
            if (texts.size() >= positions) break;
            if (v.is_string()) {
                texts.Add(v.get_ref<const std::string&>());
            } else {
                numbers.push_back(v.dump());
                texts.Add(numbers.back());
            }
        }
        out(texts);
    }
}

void BM_LoadChart_Nlohmann(benchmark::State& state) {
    std::vector<NoteData> notes;
    for (auto _ : state) {
        notes.clear();
        std::string plain = AESUtils::AESDecrypt(F().chartFile, AESUtils::aesKey());
        ReadWithNlohmann<NoteData>(plain, NoteData::kPositions,
                                   [&](const RecordTexts& t) { notes.emplace_back(t); });
        benchmark::DoNotOptimize(notes.data());
    }
    if (notes.size() != 2000) state.SkipWithError("wrong note count");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * F().chartPlain.size()));
}
void BM_LoadSongList_Nlohmann(benchmark::State& state) {
    std::vector<std::unique_ptr<SongData>> songs;
    for (auto _ : state) {
        songs.clear();
        std::string plain = AESUtils::AESDecrypt(F().songsFile, AESUtils::aesKey());
        ReadWithNlohmann<SongData>(plain, SongData::kPositions, [&](const RecordTexts& t) {
            songs.push_back(std::make_unique<SongData>(t));
        });
        benchmark::DoNotOptimize(songs.data());
    }
    if (songs.size() != 1000) state.SkipWithError("wrong record count");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * F().songsPlain.size()));
}

// The JSON step alone, plain text in, no records: the libraries' raw speed on our files.
void BM_ParseOnly_Simdjson_SongList(benchmark::State& state) {
    for (auto _ : state) {
        size_t n = JsonArrayReader::ForEach(F().songsPlain, [](const JsonElement&) {});
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * F().songsPlain.size()));
}
void BM_ParseOnly_Nlohmann_SongList(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(F().songsPlain);
        benchmark::DoNotOptimize(doc.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * F().songsPlain.size()));
}

BENCHMARK(BM_RawOpenSslDecrypt_Chart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AESDecrypt_Chart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadChart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadChart_Nlohmann)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawOpenSslDecrypt_SongList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AESDecrypt_SongList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSongList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSongList_Nlohmann)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseOnly_Simdjson_SongList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseOnly_Nlohmann_SongList)->Unit(benchmark::kMicrosecond);

// ---- The first chart load of a fresh process (what starting the first level costs): this same
// program started again with --first-load FILE, which times its first and second load of the
// chart in FILE (and its stages: decrypt, then JSON and records) and prints them.
int FirstLoadChild(const char* path, bool warm) {
    // As the app starts: OpenSSL prepared on a worker while the rest starts up, the main
    // thread's parser set up.
    if (warm) {
        auto cipher = std::async(std::launch::async, [] { AESUtils::Prepare(); });
        JsonArrayReader::Prepare();
        cipher.wait();
    }
    std::ifstream in(path, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto now = [] { return std::chrono::steady_clock::now(); };
    auto us = [](auto a, auto b) { return std::chrono::duration<double, std::micro>(b - a).count(); };
    double total[2], decrypt[2];
    for (int i = 0; i < 2; ++i) {
        std::vector<NoteData> notes;
        auto t0 = now();
        std::string plain = AESUtils::AESDecrypt(file, AESUtils::aesKey());
        auto t1 = now();
        JsonArrayReader::ForEach(plain, [&](const JsonElement& e) { notes.emplace_back(e); });
        auto t2 = now();
        total[i] = us(t0, t2);
        decrypt[i] = us(t0, t1);
        if (notes.size() != 2000) return 1;
    }
    std::printf("%f %f %f %f\n", total[0], decrypt[0], total[1], decrypt[1]);
    return 0;
}

void BM_FirstChartLoadFreshProcess(benchmark::State& state) {
    const std::string path = F().dataDir + "/chart.json";
    std::ofstream(path, std::ios::binary) << F().chartFile;
    double first = 0, firstDecrypt = 0, second = 0, worst = 0;
    int runs = 0;
    for (auto _ : state) {
        const std::string cmd = "/proc/" + std::to_string(::getpid()) + "/exe --first-load '" + path + "'" +
                                (state.range(0) ? " warm" : "");
        FILE* p = ::popen(cmd.c_str(), "r");
        double a = 0, b = 0, c = 0, d = 0;
        const bool ok = p && std::fscanf(p, "%lf %lf %lf %lf", &a, &b, &c, &d) == 4;
        if (p) ::pclose(p);
        if (!ok) {
            state.SkipWithError("the child process did not report");
            return;
        }
        first += a;
        firstDecrypt += b;
        second += c;
        worst = std::max(worst, a);
        ++runs;
        state.SetIterationTime(a / 1e6);
    }
    state.counters["first_load_us"] = first / runs;
    state.counters["first_load_worst_us"] = worst;
    state.counters["first_decrypt_us"] = firstDecrypt / runs;
    state.counters["second_load_us"] = second / runs;
}
// 0: nothing prepared; 1: as the app starts (OpenSSL prepared on a worker, the parser set up).
BENCHMARK(BM_FirstChartLoadFreshProcess)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--first-load") return FirstLoadChild(argv[2], argc == 4);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
