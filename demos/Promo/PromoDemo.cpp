/*
 * Puts a promotion dialog, or a song list with promoted rows, on screen by name. Launch builds a
 * camera, a canvas with the panel manager and, if none exists yet, the app shell that holds the
 * catalogue, while Preview attaches to a panel manager that is already there. Both register the
 * templates first and leave a PromoDemo component whose Start runs Open. Open waits for the
 * catalogue, then puts a backdrop under the panel manager and, for the dialog kinds, opens the
 * dialog over it. The server address travels from Launch to the shell's set-up code through a
 * static string.
 */
#include "demos/Promo/PromoDemo.h"

#include <vector>

#include "Art/UIIcons.h"
#include "BrindleTools/SDKManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/UIBadges.h"
#include "Panel/UIBase.h"
#include "Panel/UIButtons.h"
#include "Panel/UICoinCounter.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIMotion.h"
#include "Panel/UIStarRow.h"
#include "Panel/UIStyle.h"
#include "Panel/UITabBar.h"
#include "Profile/PlayerLocalData.h"
#include "Promotion/AdItem.h"
#include "Promotion/AppIcon.h"
#include "Promotion/PromoManager.h"
#include "Records/PrefKeys.h"
#include "Screens/MoreGamePanel.h"
#include "Screens/ProtocolPanel.h"
#include "Screens/RatePanel.h"

using Engine::RectTransform;
using Engine::SceneObject;
using Pal = UIStyle::Palette;
using Space = UIStyle::Space;

namespace {

// Text for the usage message only. IsKnown keeps its own list and Open its own branches, so a new
// kind has to be added in all three.
constexpr const char* kKinds = "rate, exit, exit-rated, moregame, protocol, adrow";
// What lies under the dialogs: a song list, or the title's sky. They are plain screens put
// first under the panel manager, so every panel draws over them.
constexpr const char* kListName = "Prefabs/PromoDemoList";
constexpr const char* kTitleName = "Prefabs/PromoDemoTitle";

// Built on first use and kept for the whole run: the set-up lambda in Launch captures nothing and
// reads the address from here.
std::string& ServerOverride() {
    static std::string s;
    return s;
}

// The song list behind the dialogs: it gives its ad row an app and slides its rows in.
class DemoList : public Engine::Component {
public:
    std::vector<Engine::Ref<RectTransform>> rows;
    std::vector<Engine::Ref<AdItem>> ads;
    void Start() override {
        for (auto& ad : ads)
            if (ad) ad->RereshData();
        // Empty refs are skipped, and the rest go to StaggerIn in the order BuildList added them,
        // top to bottom.
        std::vector<RectTransform*> list;
        for (auto& r : rows)
            if (r) list.push_back(r.get());
        UIMotion::StaggerIn(list);
    }
};

// A song list of the main menu as it will look: songs, and a promoted app's row at place 2.
SceneObject* BuildList(Engine::Transform* parent) {
    auto screen = UIKit::Screen(parent, kListName);
    auto* view = screen.root->gameObject()->AddComponent<DemoList>();
    auto header = UIKit::HeaderBar(screen, "Songs", false);
    UIBadges::CoinCounter(header.right, true)->SetAmount(1250);
    auto* tabs = UIControls::TabBar(screen.column, {"New", "All", "Hot", "Favourite"}, 656);
    auto* trt = static_cast<RectTransform*>(tabs->transform());
    trt->setAnchorMin({0.5f, 1});
    trt->setAnchorMax({0.5f, 1});
    // Measured from the column's top edge to the bar's centre, hence the header's height plus half
    // the bar's own.
    trt->setAnchoredPosition({0, -UIStyle::kHeaderHeight - UIStyle::kTabBarHeight / 2});
    // Tabs count from 0, so 1 is "All".
    tabs->Select(1, false);

    struct Song {
        const char* name;
        const char* info;
        int stars;
    };
    const Song songs[] = {{"Midnight Ferry", "Endless \xC2\xB7 124 BPM", 3},
                          {"Paper Lanterns", "Normal \xC2\xB7 92 BPM", 1},
                          {nullptr, nullptr, 0},
                          {"Neon Harbor", "Normal \xC2\xB7 108 BPM", 2},
                          {"Glass Orbit", "Endless \xC2\xB7 138 BPM", 3}};
    // y is the top of the next row, counted down from the column's top edge, so it is negative and
    // shrinks by kRowHeight per row.
    float y = -(UIStyle::kHeaderHeight + UIStyle::kTabBarHeight + Space::s);
    for (const Song& s : songs) {
        RectTransform* row = nullptr;
        // The nameless entry stands for the ad row. TopStrip gets the distance from the top as a
        // positive number, hence -y, while ListRow gets the negative y as it is.
        if (!s.name) {
            row = UIKit::TopStrip("adRow", screen.column, UIStyle::kRowHeight, -y, UIStyle::kScreenPadding);
            view->ads.push_back(AdItem::Build(row));
        } else {
            auto parts =
                UIKit::ListRow(screen.column, s.name, y, UIStyle::kRowHeight, UIStyle::kScreenPadding);
            parts.title->setText(s.name);
            parts.subtitle->setText(s.info);
            parts.thumb->setColor(Pal::surface);
            UIKit::Icon(parts.thumb->rectTransform(), "note", UIIcons::kMusic, 48, Pal::textSecondary);
            auto* stars = UIBadges::StarRow(parts.info, 32, 3, 2);
            stars->Show(s.stars, false);
            auto* srt = static_cast<RectTransform*>(stars->transform());
            // Anchors and pivot all sit at the left middle, so the stars start at the info area's
            // left edge whatever its width.
            srt->setAnchorMin({0, 0.5f});
            srt->setAnchorMax({0, 0.5f});
            srt->setPivot({0, 0.5f});
            srt->setAnchoredPosition({0, 0});
            auto play = UIButtons::Icon(parts.trailing, UIIcons::kPlay, 88, Pal::primary);
            play.root->setAnchoredPosition({56, 0});
            row = parts.root;
        }
        // The ad row is added as well, so it slides in at its turn between its neighbours.
        view->rows.push_back(row);
        y -= UIStyle::kRowHeight;
    }
    // The results screen's form of a promoted app: a banner.
    AppIcon* banner = AppIcon::BuildBanner(screen.column, {656, 656 / 3.0f}, Pal::background, "banner");
    // The AppIcon handed back lies two levels below the rect that has to be placed, so this climb
    // must follow the nesting BuildBanner makes.
    auto* brt = static_cast<RectTransform*>(banner->transform()->parent()->parent());
    brt->setAnchorMin({0.5f, 1});
    brt->setAnchorMax({0.5f, 1});
    // 656 / 6 is half of the banner's height of 656 / 3 (about 109 of 219), so with a centred
    // pivot its top edge lies Space::xl below the last row.
    brt->setAnchoredPosition({0, y - Space::xl - 656 / 6.0f});
    return screen.root->gameObject();
}

// What the title scene shows behind its privacy dialog: the night sky and the game's name.
SceneObject* BuildTitle(Engine::Transform* parent) {
    auto screen = UIKit::Screen(parent, "PromoDemoTitle");
    auto* name = UIKit::Label(screen.column, "name", "Rhythmora", TextStyle::Title);
    auto* nrt = name->rectTransform();
    nrt->setAnchorMin({0.5f, 1});
    nrt->setAnchorMax({0.5f, 1});
    nrt->setAnchoredPosition({0, -150});
    return screen.root->gameObject();
}

}  // namespace

// An exact, case-sensitive match: "exit" is known, "Exit" and "" are not.
bool PromoDemo::IsKnown(const std::string& w) {
    for (const char* k : {"rate", "exit", "exit-rated", "moregame", "protocol", "adrow"})
        if (w == k) return true;
    return false;
}

const char* PromoDemo::Kinds() {
    return kKinds;
}

std::string PromoDemo::BuildServer() {
#ifdef RH_PROMOTION_SERVER_DIR
    return std::string("file://") + RH_PROMOTION_SERVER_DIR + "/";
#else
    return "";
#endif
}

// Has to run before Open, which creates the backdrops and the privacy dialog by template name.
void PromoDemo::RegisterTemplates() {
    AppIcon::RegisterTemplates();
    AdItem::RegisterTemplate();
    RatePanel::RegisterTemplate();
    MoreGamePanel::RegisterTemplate();
    ProtocolPanel::RegisterTemplate();
    Engine::Resources::RegisterTemplate(kListName, &BuildList);
    Engine::Resources::RegisterTemplate(kTitleName, &BuildTitle);
}

void PromoDemo::Launch(const std::string& what, const std::string& server) {
    RegisterTemplates();
    // Stored before the shell is created, since the set-up lambda below reads it.
    ServerOverride() = server;
    auto* cam = SceneObject::Create("Main Camera")->AddComponent<Engine::Camera>();
    cam->clearFlags = Engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = Pal::background;
    auto* ui = SceneObject::CreateWith<RectTransform>("UIRoot");
    UIStyle::MakeCanvas(ui, 10);
    ui->AddComponent<UIManager>();
    // A shell that already exists is left as it is, and then `server` has no effect. Otherwise the
    // services are handed over before the SDKManager component is added.
    if (!BrindleTools::SDKManager::Instance()) {
        BrindleTools::SDKManager::SetServices({[] {
            BrindleTools::SDKManager::AddSingleton<PromoManager>();
            if (auto* promo = PromoManager::GetInstance())
                if (!ServerOverride().empty()) promo->serverBase = ServerOverride();
        }});
        SceneObject::Create("SDKManager")->AddComponent<BrindleTools::SDKManager>();
    }
    // `what` is filled in after AddComponent returns; Open reads it once its wait is over.
    ui->AddComponent<PromoDemo>()->what = what;
}

// Needs a live UIManager, as its object carries the new component.
void PromoDemo::Preview(const std::string& what) {
    RegisterTemplates();
    UIManager::Instance()->gameObject()->AddComponent<PromoDemo>()->what = what;
}

void PromoDemo::Start() {
    StartRoutine(Open());
}

Engine::Routine PromoDemo::Open() {
    // The pictures a panel asks for are fetched when it opens; the list must be read first.
    co_await Engine::WaitUntil([] {
        // Without a PromoManager there is no catalogue to wait for, so the wait ends at once.
        auto* promo = PromoManager::GetInstance();
        return !promo || promo->catalogueFetched();
    });
    auto* ui = UIManager::Instance();
    if (what == "rate" || what == "exit" || what == "exit-rated") {
        // Written before the panel opens, so the dialog finds the wanted state: "exit-rated"
        // stores 1, "rate" and "exit" store 0. This replaces the player's stored value.
        PlayerLocalData::SetRate(what == "exit-rated" ? 1 : 0);
        ShowSongList();
        // The cast gives null if no panel came back or it is of another type, and the form is then
        // left alone.
        if (auto* rate = dynamic_cast<RatePanel*>(ui->ShowPanel(UIManager::UIType::RATE, true)))
            rate->SetIsExit(what != "rate");
    } else if (what == "moregame") {
        ShowSongList();
        ui->ShowPanel(UIManager::UIType::MOREGAME, true);
    } else if (what == "protocol") {
        // Cleared before the dialog is created; nothing in this class puts the key back.
        Engine::PlayerPrefs::DeleteKey(PrefKeys::IsAcceptProctol);
        Under(kTitleName);
        // Created straight from its template under the manager's transform, not through ShowPanel
        // as the other dialogs are.
        Engine::Resources::Instantiate(ProtocolPanel::kTemplate, ui->transform());
    } else {
        ShowSongList();
    }
}

void PromoDemo::ShowSongList() {
    Under(kListName);
}

void PromoDemo::Under(const char* screen) {
    // If the template yields no object there is simply no backdrop, and the dialog still opens.
    if (SceneObject* made = Engine::Resources::Instantiate(screen, UIManager::Instance()->transform()))
        made->transform()->SetAsFirstSibling();
}
