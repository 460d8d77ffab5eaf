#include "App/Bootstrap.h"

#include <cctype>
#include <future>

#include "App/AppShell.h"
#include "App/ConfigFile.h"
#include "BrindleTools/AESUtils.h"
#include "BrindleTools/NetworkChecker.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Render/Texture.h"
#include "Profile/PlayerLocalData.h"
#include "Records/JsonArrayReader.h"

namespace {
// 32 hex digits, as the IV constant is written in config.json.
bool ParseIvConstant(const std::string& hex, std::array<uint8_t, 16>& out) {
    if (hex.size() != 32) return false;
    for (size_t i = 0; i < 16; ++i) {
        auto nib = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        };
        int hi = nib(hex[2 * i]), lo = nib(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}
}  // namespace

void Bootstrap::RegisterSettings() {
    ConfigFile::RegisterGameSettings();
    ConfigFile::Register(
        {"aesKey", [](const std::string& v) { BrindleTools::AESUtils::SetAesKey(v); }, true});
    ConfigFile::Register({"aesIvConstant",
                          [](const std::string& v) {
                              std::array<uint8_t, 16> bytes{};
                              if (ParseIvConstant(v, bytes))
                                  BrindleTools::AESUtils::SetAesKetByte(bytes);
                              else
                                  Engine::Log::Error("Config",
                                                     "aesIvConstant must be 32 hex digits; kept the default");
                          },
                          true});
    // An address probed with HEAD to tell whether the network is reachable (default: the content
    // server's version file, see LoadConfiguration).
    ConfigFile::Register(
        {"connectivityProbe", [](const std::string& v) { BrindleTools::NetworkChecker::SetProbeUrl(v); }});
    // Ad unit ids, the simulated networks' behaviour, the in-house ad's app.
    AppShell::RegisterSettings();
}

void Bootstrap::LoadConfiguration() {
    ConfigFile::LoadAll();
    // Our own server answers the connectivity probe: no public site is ever asked, and the file
    // that answers is one the server always has.
    BrindleTools::NetworkChecker::SetDefaultProbeUrl(LevelFiles::ListUrl("version_v2"));
}

void Bootstrap::RegisterDecoders() {
    Engine::AudioClip::RegisterResourceLoader();
    Engine::WebRequest::RegisterTextureDecoder(
        [](const std::string& bytes, const std::string&) { return Engine::Texture::FromEncoded(bytes); });
    Engine::WebRequest::RegisterAudioClipDecoder(
        [](const std::string& bytes, const std::string& url, std::string& err) {
            auto clip = Engine::AudioClip::FromBytes(bytes, url);
            if (!clip) err = "audio clip could not be decoded";
            return clip;
        });
}

Bootstrap::BackgroundWork Bootstrap::Run() {
    // OpenSSL's start-up (about a millisecond) happens on a worker, not in the first chart load.
    std::vector<std::shared_future<void>> work;
    work.push_back(std::async(std::launch::async, [] { BrindleTools::AESUtils::Prepare(); }).share());
    RegisterSettings();
    LoadConfiguration();
    RegisterDecoders();
    // The profile loads on a worker while the window is made (a new player's first launch makes
    // the preference store and writes the starting profile); the start-up set-up takes it
    // (LoadScene::InitializeApp) before anything asks for volumes, skins or bests.
    work.push_back(PlayerLocalData::BeginInitData());
    return BackgroundWork(std::move(work));
}
