#pragma once
#include <string>

// Where the content server is when nothing says otherwise: the game's compiled-in default
// (config.json's "contentServer" replaces it) and what the content tool serves and writes into
// the song records by default. The server's folder layout, under that address:
//   Rhythmora/conf/<list>.json, Rhythmora/level/<chart>.json, music/audition/<song>.mp3
struct ContentAddress {
    static constexpr const char* kDefaultHost = "127.0.0.1";
    static constexpr int kDefaultPort = 8750;
    static std::string DefaultServer() {
        return std::string("http://") + kDefaultHost + ":" + std::to_string(kDefaultPort);
    }

    static constexpr const char* kListFolder = "/Rhythmora/conf/";
    static constexpr const char* kChartFolder = "/Rhythmora/level/";
    static constexpr const char* kPreviewFolder = "/music/audition/";
};
