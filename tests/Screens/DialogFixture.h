#pragma once
#include <string>
#include <vector>

#include "Engine/Core/Application.h"
#include "Panel/PanelFixture.h"
#include "Panel/UIManager.h"
#include "Promotion/AppIcon.h"
#include "Promotion/PromoFixture.h"
#include "Screens/MoreGamePanel.h"
#include "Screens/ProtocolPanel.h"
#include "Screens/RatePanel.h"

namespace dialogtest {

// The panel manager on the style's canvas with the dialogs' templates, a stand-in main menu and
// download screen, pages "opened" into a list, and the catalogue of the build's promotion folder.
class DialogTest : public promotest::PromoTest {
protected:
    using T = UIManager::UIType;

    void SetUp() override {
        PromoTest::SetUp();
        AppIcon::RegisterTemplates();
        RatePanel::RegisterTemplate();
        MoreGamePanel::RegisterTemplate();
        ProtocolPanel::RegisterTemplate();
        paneltest::RegisterFake("MainView");
        paneltest::RegisterFake("DownLoadPanel");
        ui = canvasObject->AddComponent<UIManager>();
        Engine::Application::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        Step();
    }
    void TearDown() override {
        Engine::Application::SetUrlOpener(nullptr);
        PromoTest::TearDown();
    }

    RatePanel* OpenRate(bool exitForm) {
        auto* rate = dynamic_cast<RatePanel*>(ui->ShowPanel(T::RATE, true));
        if (rate) rate->SetIsExit(exitForm);
        return rate;
    }
    // Past every open and close animation.
    void Settle() { StepSeconds(0.5); }
    static bool Active(const Engine::Ref<Engine::SceneObject>& o) { return o && o->activeInHierarchy(); }

    UIManager* ui = nullptr;
    std::vector<std::string> opened;
};

}  // namespace dialogtest
