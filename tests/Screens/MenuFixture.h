#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Ads/AdTestSupport.h"
#include "Art/GameArt.h"
#include "BrindleTools/AESUtils.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/Application.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Text.h"
#include "Panel/PanelFixture.h"
#include "Panel/TipPanel.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Screens/MainView.h"
#include "Screens/SettingPanel.h"

namespace menutest {

// The panel manager on the style's canvas with the menu's real templates (menu, skin screen,
// settings) and stand-ins for the screens built elsewhere; a packaged catalogue of three songs
// (the first with its music in the package), a daily list, the interface sounds and the game's
// art; and one ad network whose rewarded video the test watches or declines.
class MenuTest : public adtest::AdTest {
protected:
    using T = UIManager::UIType;

    void SetUp() override {
        AdTest::SetUp();
        SetNow(2024, 3, 7, 12, 0);
        previousRoot_ = Engine::Resources::Root();
        root_ = dataDir() + "/Res";
        for (const char* d : {"/Sounds", "/GameData", "/Musics"})
            std::filesystem::create_directories(root_ + d);
        std::filesystem::create_directory_symlink(previousRoot_ + "/Fonts", root_ + "/Fonts");
        for (const char* s : {"popIn", "popOut", "btn", "pay", "mainBGM"})
            std::ofstream(root_ + "/Sounds/" + s + ".wav", std::ios::binary) << paneltest::Wav(1.0);
        std::ofstream(root_ + "/Musics/Alpha.wav", std::ios::binary) << paneltest::Wav(2.0);
        // The calibration's click track, from the game's own content.
        std::filesystem::copy_file(previousRoot_ + "/Sounds/metronome.wav", root_ + "/Sounds/metronome.wav");
        Write("/GameData/PathWeight.json", R"([["Easy","1","1","0","0","0.1;0.2"]])");
        Write("/GameData/SongList_v2.txt", Encrypted({{1001, "Alpha"}, {1002, "Beta"}, {1003, "Gamma"}}));
        // One achievement: a single watched video.
        Write("/GameData/task.json",
              R"([{"id": 103, "sec": "Watch {0} videos", "taskNum": 1, "rewardNum": 5, "isAchievement": 1,)"
              R"( "type": 3, "rewardType": 1}])");
        Write("/GameData/DailySongList.txt", Encrypted({{1101, "Daily One"}, {1102, "Daily Two"}}));
        Engine::Resources::SetRoot(root_);
        PlayerLocalData::InitData();
        GameArt::Register();
        MainView::RegisterTemplate();
        SettingPanel::RegisterTemplate();
        for (const char* fake :
             {"CoinShopPanel", "TaskPanel", "DownLoadPanel", "DailyPanel", "MoreGamePanel"})
            paneltest::RegisterFake(fake);
        // The app's decoder for music loaded from a file.
        Engine::WebRequest::RegisterAudioClipDecoder(
            [](const std::string& bytes, const std::string& url, std::string& error) {
                auto clip = Engine::AudioClip::FromBytes(bytes, url);
                if (!clip) error = "not audio";
                return clip;
            });
        AddService<AdController>();
        AddService<AdmobManager>(net);
        auto* go = Engine::SceneObject::CreateWith<Engine::RectTransform>("Canvas");
        UIStyle::MakeCanvas(go);
        ui = go->AddComponent<UIManager>();
        Step(1);
        net->Last(adtest::kInter)->NoFill();
    }
    void TearDown() override {
        Engine::WebRequest::RegisterAudioClipDecoder(nullptr);
        Engine::Resources::SetRoot(previousRoot_);
        AdTest::TearDown();
    }

    void Write(const std::string& rel, const std::string& content) {
        std::ofstream(root_ + rel, std::ios::binary) << content;
    }
    static std::string Encrypted(const std::vector<std::pair<int, std::string>>& songs) {
        std::string list = "[";
        for (size_t i = 0; i < songs.size(); ++i)
            list +=
                std::string(i ? "," : "") + "[\"" + std::to_string(songs[i].first) + "\",\"" +
                songs[i].second +
                "\",\"Artist\",\"normal\",\"star\",\"0\",\"\",\"3\",\"\",\"Easy\",\"120\",\"0\",\"60000\","
                "\"normal;hard\",\"0\",\"0\",\"1\"]";
        return BrindleTools::AESUtils::AESEncrypt(list + "]", BrindleTools::AESUtils::aesKey());
    }

    // The next rewarded video is ready to show.
    std::shared_ptr<adtest::FakeAd> VideoReady() {
        auto ad = net->Last(adtest::kRewarded);
        if (!ad->loaded) ad->Fill();
        Step(1);
        return ad;
    }
    // The video asked for last is watched to its end (or closed early), and its answer arrives.
    void Watch(bool toTheEnd) {
        net->Last(adtest::kRewarded)->Watch(toTheEnd);
        StepSeconds(0.3);
    }

    MainView* OpenMenu() {
        auto* menu = dynamic_cast<MainView*>(ui->ShowPanel(T::MAIN, false));
        Step(1);
        return menu;
    }
    std::string Tip() const {
        auto* tip = dynamic_cast<TipPanel*>(ui->GetPanel(T::TIP));
        return tip && ui->IsActive(T::TIP) && tip->tipText ? tip->tipText->text() : "";
    }
    bool Open(T type) const { return ui->IsActive(type); }
    void Settle() { StepSeconds(0.5); }

    UIManager* ui = nullptr;
    std::shared_ptr<adtest::FakeAdNetwork> net = std::make_shared<adtest::FakeAdNetwork>();
    std::string root_, previousRoot_;
};

}  // namespace menutest
