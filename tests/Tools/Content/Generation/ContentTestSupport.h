/*
 * Helpers shared by the content tools' tests: they move whole files in and out as byte strings,
 * read an encrypted chart back into NoteData, run shell commands, and make click tracks whose beat
 * times are known. A typical import test writes Mp3(ClickTrack(...)) to disk, runs Tool() through
 * Shell, and then compares GameNotes with the click times.
 */
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Catalogue/DataManager.h"
#include "Records/NoteData.h"
#include "Songmaking/Synth/Mp3Writer.h"
#include "Songmaking/Synth/StereoBuffer.h"

namespace contenttest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A chart file read the way the game reads it: decrypted and handed out note by note to the
// game's own note reader.
inline std::vector<NoteData> GameNotes(const fs::path& chartFile) {
    std::vector<NoteData> notes;
    DataManager::ReadEncryptedElements(ReadFile(chartFile),
                                       [&](const JsonElement& e) { notes.emplace_back(e); });
    return notes;
}

struct ShellResult {
    int code = -1;
    std::string output;
};

// The redirection added at the end merges stderr into the captured text, so tests can look for
// error messages in output. The code stays -1 when popen fails or the command ends on a signal,
// which keeps both apart from an exit status of 0 or 1.
inline ShellResult Shell(const std::string& command) {
    ShellResult r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string Tool() {
    return std::string(RH_BIN_DIR) + "/rhythmora-content";
}
inline std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// Clicks at a steady tempo: a short decaying tone per beat, higher on each bar's first beat.
inline ContentTools::StereoBuffer ClickTrack(double bpm, double seconds, double firstMs,
                                             std::vector<double>* clicksMs) {
    ContentTools::StereoBuffer b(44100, static_cast<size_t>(seconds * 44100));
    const double period = 60000.0 / bpm;
    int k = 0;
    // No click starts in the last 100 ms, which leaves room for its 50 ms tone. At 120 bpm over 30
    // s from 100 ms, clicks fall at 100, 600 and so on up to 29600.
    for (double t = firstMs; t < seconds * 1000 - 100; t += period, ++k) {
        if (clicksMs) clicksMs->push_back(t);
        const size_t s = static_cast<size_t>(std::llround(t * 44.1));
        const double f = k % 4 == 0 ? 1760 : 1320;
        for (size_t i = 0; i < 2205 && s + i < b.frames(); ++i) {
            const double x = i / 44100.0;
            const float v = static_cast<float>(0.8 * std::sin(2 * M_PI * f * x) * std::exp(-x / 0.01));
            b.left[s + i] += v;
            b.right[s + i] += v;
        }
    }
    return b;
}

inline std::string Mp3(const ContentTools::StereoBuffer& b) {
    std::string err;
    ContentTools::Mp3Writer::Options o;
    return ContentTools::Mp3Writer::Encode(b, o, err);
}

}  // namespace contenttest
