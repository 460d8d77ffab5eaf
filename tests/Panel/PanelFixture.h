#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/IExitDialog.h"
#include "Panel/UIBase.h"
#include "Panel/UIManager.h"
#include "Profile/PlayerLocalData.h"
#include "Sound/AudioManager.h"
#include "Support/TestSupport.h"

namespace paneltest {

// A panel that counts what the manager asks of it.
class FakePanel : public UIBase {
public:
    int shows = 0, hides = 0, refreshes = 0, keyBacks = 0, pauses = 0, resumes = 0;
    void OnShow(bool animation) override {
        ++shows;
        UIBase::OnShow(animation);
    }
    void OnHide(bool animation) override {
        ++hides;
        UIBase::OnHide(animation);
    }
    void OnPause() override {
        ++pauses;
        UIBase::OnPause();
    }
    void OnResume() override {
        ++resumes;
        UIBase::OnResume();
    }
    void RefreshUI() override { ++refreshes; }
    void KeyBackAction() override { ++keyBacks; }
};

// The rate dialog's stand-in, with the exit form the back key asks for.
class FakeRatePanel : public FakePanel, public IExitDialog {
public:
    int exitCalls = 0;
    bool isExit = false;
    void SetIsExit(bool e) override {
        ++exitCalls;
        isExit = e;
    }
};

struct FakeShape {
    bool card = true;   // a bgform
    bool group = true;  // a canvasGroup
};

// Full-screen root with the panel component, an optional group and an optional card.
template <class P = FakePanel>
void RegisterFake(const std::string& resourceName, FakeShape shape = {}) {
    Engine::Resources::RegisterTemplate(
        UIManager::uiPath + resourceName, [resourceName, shape](Engine::Transform* parent) {
            auto* root = Engine::SceneObject::CreateWith<Engine::RectTransform>(resourceName, parent);
            auto* rt = static_cast<Engine::RectTransform*>(root->transform());
            rt->setAnchorMin({0, 0});
            rt->setAnchorMax({1, 1});
            rt->setSizeDelta({0, 0});
            auto* panel = root->AddComponent<P>();
            if (shape.group) panel->canvasGroup = root->AddComponent<Engine::CanvasGroup>();
            if (shape.card) {
                auto* card = Engine::SceneObject::CreateWith<Engine::RectTransform>("card", rt);
                card->AddComponent<Engine::Image>();
                panel->bgform = card->transform();
            }
            return root;
        });
}

// A mono 16-bit WAV tone of the given length.
inline std::string Wav(double seconds, int rate = 22050) {
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        auto s = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
        data.push_back(static_cast<char>(s & 0xff));
        data.push_back(static_cast<char>((s >> 8) & 0xff));
    }
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + u32(36 + static_cast<uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
           u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(static_cast<uint32_t>(data.size())) +
           data;
}

// A canvas holding the panel manager, fake templates under the game's real panel names, and
// the open and close sounds in a Resources folder of the test's own.
class PanelTest : public rhtest::EngineTest {
protected:
    using T = UIManager::UIType;

    void SetUp() override {
        EngineTest::SetUp();
        previousRoot_ = Engine::Resources::Root();
        const std::string root = dataDir() + "/Resources";
        std::filesystem::create_directories(root + "/Sounds");
        // The interface font comes from the build's own Resources folder.
        std::filesystem::create_directory_symlink(std::string(RH_BIN_DIR) + "/Resources/Fonts",
                                                  root + "/Fonts");
        for (const char* s : {"popIn", "popOut"})
            std::ofstream(root + "/Sounds/" + s + ".wav", std::ios::binary) << Wav(1.0);
        Engine::Resources::SetRoot(root);
        PlayerLocalData::SetSoundsVolume(0.5f);

        RegisterFake("SetPanel");
        RegisterFake("CoinShopPanel");
        RegisterFake("TaskPanel");
        RegisterFake("MainView");
        RegisterFake("DownLoadPanel");
        RegisterFake<FakeRatePanel>("RatePanel");

        auto* go = Engine::SceneObject::CreateWith<Engine::RectTransform>("Canvas");
        canvas = go->AddComponent<Engine::Canvas>();
        go->AddComponent<Engine::CanvasScaler>();
        ui = go->AddComponent<UIManager>();
        Step(1);
    }
    void TearDown() override {
        Engine::Resources::Unload("Sounds/popIn");
        Engine::Resources::Unload("Sounds/popOut");
        Engine::Resources::SetRoot(previousRoot_);
        EngineTest::TearDown();
    }

    template <class P = FakePanel>
    P* Show(T type, bool animation = true) {
        return dynamic_cast<P*>(ui->ShowPanel(type, animation));
    }
    FakePanel* Panel(T type) { return dynamic_cast<FakePanel*>(ui->GetPanel(type)); }
    // Runs past every open and close animation.
    void Settle() { StepSeconds(0.5); }
    // The device back key: down for one frame, then up.
    void Back() {
        platform().InjectKeyPress(Engine::KeyCode::Escape);
        Step(2);
    }
    // The named sound was (re)started within the last frame or so.
    bool JustPlayed(const char* sound) {
        auto it = AudioManager::Instance()->audioDict.find(sound);
        if (it == AudioManager::Instance()->audioDict.end() || !it->second) return false;
        return it->second->isPlaying() && it->second->time() < 0.05;
    }
    // Lets earlier sounds run on, so a fresh start can be told apart.
    void AgeSounds() { StepSeconds(0.1); }

    Engine::Canvas* canvas = nullptr;
    UIManager* ui = nullptr;

private:
    std::string previousRoot_;
};

}  // namespace paneltest
