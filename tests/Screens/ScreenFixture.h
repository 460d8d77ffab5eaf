#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Art/GameArt.h"
#include "BrindleTools/DownloadMgr.h"
#include "BrindleTools/RetryBackoff.h"
#include "Catalogue/DataManager.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Render/Texture.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Records/DataEvent.h"
#include "Records/GameConfig.h"
#include "Records/MainSceneEvent.h"
#include "Records/SongData.h"
#include "Screens/DownLoadPanel.h"
#include "Screens/IMenuMusic.h"
#include "Screens/SongItem.h"
#include "Screens/SongListView.h"
#include "Screens/TaskItem.h"
#include "Screens/TaskPanel.h"
#include "Sound/AudioManager.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"

namespace screentest {

// A mono 16-bit WAV tone of the given length.
inline std::string Wav(double seconds, int rate = 8000) {
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::string data;
    data.reserve(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        auto s = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 440.0 * i / rate));
        data.push_back(static_cast<char>(s & 0xff));
        data.push_back(static_cast<char>((s >> 8) & 0xff));
    }
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + u32(36 + static_cast<uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
           u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(static_cast<uint32_t>(data.size())) +
           data;
}

// The menu behind a list: counts what the rows ask of its music.
class FakeMenu : public Engine::Component, public IMenuMusic {
public:
    int plays = 0, stops = 0;
    bool playing = true;
    void PlayMusic() override {
        ++plays;
        playing = true;
    }
    void StopMusic() override {
        ++stops;
        playing = false;
    }
};

// A headless 720 x 1280 screen with the style's canvas, the panel manager, the screens' templates
// and the decoders the game registers at start-up. The catalogue is the build's own unless a test
// replaces it (Catalogue()).
class ScreenTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MainSceneBus::SetListeners({});
        GamePlayBus::SetListeners({});
        FavoriteBus::SetListeners({});
        PlayerLocalData::InitData();
        GameArt::Register();
        Engine::WebRequest::RegisterTextureDecoder(
            [](const std::string& bytes, const std::string&) { return Engine::Texture::FromEncoded(bytes); });
        Engine::WebRequest::RegisterAudioClipDecoder(
            [](const std::string& bytes, const std::string& url, std::string& error) {
                auto clip = Engine::AudioClip::FromBytes(bytes, url);
                if (!clip) error = "not audio";
                return clip;
            });
        auto& downloads = BrindleTools::DownloadMgr::Instance();
        savedBackoff_ = downloads.GetRetryBackoff();
        downloads.SetRetryBackoff({5, 20, 2.0, 0.0});
        savedServer_ = GameConfig::contentServer;
        platform().setScreenSize(720, 1280);
        auto* go = Engine::SceneObject::CreateWith<Engine::RectTransform>("Canvas");
        UIStyle::MakeCanvas(go);
        ui = go->AddComponent<UIManager>();
        DownLoadPanel::RegisterTemplate();
        TaskPanel::RegisterTemplate();
        SongItem::RegisterTemplate();
        TaskItem::RegisterTemplate();
        Step(2);
    }
    void TearDown() override {
        auto& downloads = BrindleTools::DownloadMgr::Instance();
        downloads.ClearAllDownloads();
        // Workers end once nothing is left; the pump collects them.
        rhtest::WaitFor([&] { return downloads.ThreadCount() == 0; }, 20, [&] { downloads.Update(); });
        downloads.SetRetryBackoff(savedBackoff_);
        GameConfig::contentServer = savedServer_;
        Engine::WebRequest::RegisterTextureDecoder(nullptr);
        Engine::WebRequest::RegisterAudioClipDecoder(nullptr);
        EngineTest::TearDown();
        MainSceneBus::SetListeners({});
        GamePlayBus::SetListeners({});
        FavoriteBus::SetListeners({});
    }

    // Frames until `pred` holds, for at most `seconds` of real time (files and transfers finish on
    // other threads).
    bool StepUntil(const std::function<bool()>& pred, double seconds = 10) {
        return rhtest::WaitFor(pred, seconds, [&] { Step(); });
    }

    // Replaces the catalogue's records with `n` plain "normal" songs "Song 0" .. (ids 1 ..).
    std::vector<SongData*> Catalogue(int n, const std::function<void(SongData&, int)>& dress = nullptr) {
        // A fresh catalogue: the lists an earlier one derived would point at the records replaced.
        Engine::DestroyImmediate(DataManager::Instance()->gameObject());
        DataManager* data = DataManager::Instance();
        data->SongDataList.clear();
        for (int i = 0; i < n; ++i) {
            auto s = std::make_unique<SongData>();
            s->SongID = 5001 + i;  // clear of the packaged songs' ids
            s->LevelID = 100000 + 5001 + i;
            s->SongName = "Song " + std::to_string(i);
            s->Difficulty = "normal";
            s->EndTime = 1000;
            if (dress) dress(*s, i);
            data->SongDataList.push_back(std::move(s));
        }
        std::vector<SongData*> all = data->GetAllSongList("normal");
        return all;
    }

    static std::string TextOf(const Engine::Ref<Engine::Text>& t) {
        return t ? t->text() : std::string("<none>");
    }

    UIManager* ui = nullptr;

private:
    BrindleTools::RetryBackoff savedBackoff_;
    std::string savedServer_;
};

}  // namespace screentest
