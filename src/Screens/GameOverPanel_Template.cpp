// The results screen's template and its previews.
#include <memory>
#include <stdexcept>
#include <string>

#include "Art/SkeletonFigures.h"
#include "Art/SkinPictures.h"
#include "Art/UIIcons.h"
#include "Catalogue/DataManager.h"
#include "Engine/Anim/AnimationClip.h"
#include "Engine/Anim/Animator.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/SkeletonGraphic.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIBadges.h"
#include "Panel/UIButtons.h"
#include "Panel/UICoinCounter.h"
#include "Panel/UIControls.h"
#include "Panel/UICountUp.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIProgressBar.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Promotion/AdItem.h"
#include "Records/SongData.h"
#include "Screens/GameOverChest.h"
#include "Screens/GameOverPanel.h"

using Engine::Image;
using Engine::RectTransform;
using Engine::SceneObject;
using Engine::Transform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

// Anchors an element to the top centre of its parent, its centre `fromTop` below the top edge.
template <class T>
T* AtTop(T* rt, float fromTop, float x = 0) {
    rt->setAnchorMin({0.5f, 1});
    rt->setAnchorMax({0.5f, 1});
    rt->setAnchoredPosition({x, -fromTop});
    return rt;
}

RectTransform* RectOf(Engine::Component* c) {
    return static_cast<RectTransform*>(c->transform());
}

// A strip of the column that clips what slides through it, so a row waiting beside the column
// stays out of sight on a wide window too.
RectTransform* Lane(Transform* column, const std::string& name, float fromTop, float height) {
    auto* lane = AtTop(UIKit::Node(name, column, {0.5f, 1}, {}, {UIStyle::kColumnWidth, height}), fromTop);
    lane->gameObject()->AddComponent<Engine::RectMask2D>();
    return lane;
}

std::shared_ptr<Engine::Sprite> Sprite(const char* path) {
    return Engine::Resources::Load<Engine::Sprite>(path);
}

// "overK": icons 1..K pop in, one after the other, as their sounds play; the others stay unlit.
std::shared_ptr<Engine::AnimationClip> IconClip(int lit) {
    auto clip = std::make_shared<Engine::AnimationClip>("over" + std::to_string(lit), false);
    for (int k = 1; k <= 3; ++k) {
        const std::string path = "slot" + std::to_string(k - 1) + "/lit";
        if (k > lit) {
            clip->SetScale(path, {{0, {0, 0, 0}}});
            continue;
        }
        const float t = GameOverPanel::IconSoundTime(k);
        clip->SetScale(path, {{0, {0, 0, 0}},
                              {t - 0.16f, {0, 0, 0}},
                              {t, {1.3f, 1.3f, 1.3f}},
                              {t + 0.12f, {0.94f, 0.94f, 0.94f}},
                              {t + 0.2f, {1, 1, 1}}});
    }
    clip->setLength(GameOverPanel::IconSoundTime(3) + 0.3f);
    return clip;
}

Engine::SkeletonGraphic* Figure(Transform* parent, const std::string& name, const char* asset,
                                std::shared_ptr<Engine::SkeletonData> (*fallback)(), Vector2 size) {
    auto* rt = UIKit::Node(name, parent, {0.5f, 0.5f}, {}, size);
    auto* g = rt->gameObject()->AddComponent<Engine::SkeletonGraphic>();
    if (!g->Initialize(asset)) g->setSkeletonData(fallback());
    g->raycastTarget = false;
    return g;
}

// The chest card over the results: the prize, a video to take it, a way to leave it.
void BuildChestCard(GameOverPanel* panel, Transform* root) {
    auto* node = UIKit::Stretch("rewardNode", root);
    auto* dim = node->gameObject()->AddComponent<Image>();
    dim->setColor(Pal::dimmer);  // catches the touches meant for the results below
    auto* chest = node->gameObject()->AddComponent<GameOverChest>();
    auto card = UIKit::TitledCard(node, "card", {560, 720}, "Chest opened!", false);
    chest->card = card.card;

    // The glow the prize stands on.
    auto* halo = AtTop(UIKit::Node("halo", card.body, {0.5f, 1}, {}, {260, 260}), 150);
    UIKit::Rounded(halo, Pal::accent.WithAlpha(0.16f), 130)->raycastTarget = false;
    UIKit::Rounded(UIKit::Stretch("inner", halo, 40), Pal::accent.WithAlpha(0.18f), 90)->raycastTarget =
        false;

    auto* skins = AtTop(UIKit::Node("skinsNode", card.body, {0.5f, 1}, {}, {300, 320}), 170);
    // Sized by its picture once the chest is drawn.
    auto* icon = UIKit::Node("icon", skins, {0.5f, 0.5f}, {0, 20}, {128, 128});
    icon->setLocalScale({2.0f, 2.0f, 1});
    icon->gameObject()->AddComponent<Image>()->raycastTarget = false;
    auto* skinCaption = UIKit::Label(skins, "caption", "A new skin", TextStyle::Body, Pal::textPrimary);
    skinCaption->setFont(UIStyle::BoldFont());
    skinCaption->rectTransform()->setAnchoredPosition({0, -150});
    chest->skinsNode = skins->gameObject();

    auto* coins = AtTop(UIKit::Node("coinsNode", card.body, {0.5f, 1}, {}, {300, 320}), 170);
    auto* coinIcon = UIKit::Icon(coins, "coin", UIIcons::kCoin, 180);
    coinIcon->rectTransform()->setAnchoredPosition({0, 20});
    auto* sum = UIKit::Label(coins, "Text", "200", TextStyle::Number, Pal::coinGold);
    sum->rectTransform()->setAnchoredPosition({0, -150});
    chest->coinsNode = coins->gameObject();
    chest->coinsText = sum;

    for (int id = GameOverChest::kFirstSkin; id <= GameOverChest::kLastSkin; ++id) {
        auto sprite = Engine::Resources::Load<Engine::Sprite>(SkinPictures::Path(id));
        chest->SkinIcons.push_back(sprite ? sprite : SkinPictures::Draw(id));
    }

    auto take = UIButtons::Video(card.body, "Get it", {400, UIStyle::kButtonHeight});
    take.root->setAnchorMin({0.5f, 0});
    take.root->setAnchorMax({0.5f, 0});
    take.root->setAnchoredPosition({0, 150});
    take.root->gameObject()->setName("receiveBtn");
    take.button->onClick.AddListener([chest] { chest->OnReceiveBtnClick(); });
    auto leave = UIButtons::Ghost(card.body, "No, thanks", {400, UIStyle::kButtonSmallHeight});
    leave.root->setAnchorMin({0.5f, 0});
    leave.root->setAnchorMax({0.5f, 0});
    leave.root->setAnchoredPosition({0, 40});
    leave.root->gameObject()->setName("backBtn");
    leave.button->onClick.AddListener([chest] { chest->OnBackBtnClick(); });

    node->gameObject()->SetActive(false);
    panel->rewardNode = node->gameObject();
}

}  // namespace

SceneObject* GameOverPanel::BuildTemplate(Transform* parent) {
    auto screen = UIKit::Screen(parent, "GameOverPanel");
    auto* panel = screen.root->gameObject()->AddComponent<GameOverPanel>();
    screen.Wire(panel);
    Transform* col = screen.column;

    // ---- top: home on the left, the balance on the right ----
    auto home =
        UIButtons::Icon(col, UIIcons::kHome, UIStyle::kIconButtonSize, Pal::surfaceRaised, "closeBtn");
    AtTop(home.root, 64, -UIStyle::kColumnWidth / 2 + UIStyle::Space::l + UIStyle::kIconButtonSize / 2);
    home.button->onClick.AddListener([panel] { panel->CloseClick(); });
    panel->closeBtn = home.root->gameObject();
    auto* counter = UIBadges::CoinCounter(col, false, "coinCounter");
    AtTop(RectOf(counter), 64, UIStyle::kColumnWidth / 2 - UIStyle::Space::l - 102);
    panel->coinText = counter->amount;
    panel->coinObj = counter->icon->gameObject();

    // ---- the song ----
    auto* name = UIKit::Label(col, "songNameText", "", TextStyle::Heading, Pal::textPrimary,
                              Engine::TextAnchor::MiddleCenter, {600, 60});
    name->setResizeTextForBestFit(true);
    name->setResizeTextMinSize(26);
    name->setResizeTextMaxSize(UIStyle::kHeadingSize);
    AtTop(name->rectTransform(), 160);
    panel->songNameText = name;
    auto* tip = UIKit::Label(col, "themeTip", "A new theme to try!", TextStyle::Caption, Pal::warn);
    AtTop(tip->rectTransform(), 206);
    tip->gameObject()->SetActive(false);
    panel->themeTip = tip->gameObject();

    // ---- the run: icons, score, best, coins, on one card ----
    auto card = UIKit::Card(col, "resultCard", {656, 440});
    AtTop(card.root, 230 + 220);
    auto* stars = AtTop(UIKit::Node("stars", card.root, {0.5f, 1}, {}, {520, 150}), 100);
    for (int i = 0; i < 3; ++i) {
        // The middle icon stands a little higher and larger, on a podium's arc.
        const bool middle = i == 1;
        auto* slot = UIKit::Node("slot" + std::to_string(i), stars, {0.5f, 0.5f},
                                 {(i - 1) * 150.0f, middle ? 18.0f : -6.0f}, {64, 64});
        const float scale = middle ? 2.1f : 1.7f;
        slot->setLocalScale({scale, scale, 1});
        auto* gray = UIKit::Icon(slot, "gray", UIIcons::kStarDark, 64);
        auto* lit = UIKit::Icon(slot, "lit", UIIcons::kStar, 64);
        lit->transform()->setLocalScale({0, 0, 0});
        panel->starGrayObjs[i] = gray;
        panel->starImgObjs[i] = lit;
    }
    auto* animator = stars->gameObject()->AddComponent<Engine::Animator>();
    for (int k = 0; k <= 3; ++k) animator->AddState("over" + std::to_string(k), IconClip(k));
    panel->starAnimator = animator;
    panel->starsSp = {Sprite(UIIcons::kStarDark), Sprite(UIIcons::kCrownDark), Sprite(UIIcons::kStar),
                      Sprite(UIIcons::kCrown)};

    auto* score = UIKit::Label(card.root, "scoreText", "0", TextStyle::Title, Pal::textPrimary,
                               Engine::TextAnchor::MiddleCenter, {560, 80});
    AtTop(score->rectTransform(), 230);
    score->gameObject()->AddComponent<UICountUp>();
    panel->scoreText = score;

    // "Best:" with the mode badge before it and the new-best badge after it.
    auto* best = UIKit::Label(card.root, "scoreBestText", "Best:0", TextStyle::Body, Pal::textSecondary,
                              Engine::TextAnchor::MiddleCenter, {300, 44});
    AtTop(best->rectTransform(), 300);
    panel->scoreBestText = best;
    auto* mode = UIKit::Icon(card.root, "imMode", UIIcons::kStar, 64);
    AtTop(mode->rectTransform(), 300, -186);
    mode->transform()->setLocalScale({0.6f, 0.6f, 1});
    panel->imMode = mode;
    panel->imModeSp = {Sprite(UIIcons::kStar), Sprite(UIIcons::kCrown)};
    auto* badge = Figure(card.root, "newScoreSp", "newbest", &SkeletonFigures::NewBest, {150, 150});
    AtTop(RectOf(badge), 292, 226);
    badge->gameObject()->SetActive(false);
    panel->newScoreSp = badge->gameObject();

    UIKit::Divider(card.root, 560, 220 - 350);
    auto* earned = AtTop(UIKit::Node("earned", card.root, {0.5f, 1}, {}, {300, 56}), 395);
    auto* coin = UIKit::Icon(earned, "coin", UIIcons::kCoin, 52);
    coin->rectTransform()->setAnchoredPosition({-70, 0});
    auto* add = UIKit::Label(earned, "addCoinText", "+ 0", TextStyle::Number, Pal::coinGold,
                             Engine::TextAnchor::MiddleLeft, {180, 56});
    add->rectTransform()->setAnchoredPosition({50, 0});
    panel->addCoinText = add;

    // ---- the chest bar ----
    auto* chestArea = AtTop(UIKit::Node("chestArea", col, {0.5f, 1}, {}, {656, 150}), 760);
    UIProgressBar* bar = UIControls::ChestBar(chestArea, 470, "progress");
    RectOf(bar)->setAnchoredPosition({-70, 0});
    bar->markerFollows = false;  // the marker goes straight to where the fill is heading
    panel->progress = bar;
    panel->percent = bar->marker;
    if (Transform* icon = bar->transform()->Find("chest")) icon->gameObject()->SetActive(false);
    auto* chestFigure = Figure(RectOf(bar), "videoChest", "chest", &SkeletonFigures::Chest, {150, 150});
    auto* crt = RectOf(chestFigure);
    crt->setAnchorMin({1, 0.5f});
    crt->setAnchorMax({1, 0.5f});
    crt->setAnchoredPosition({84, 14});
    panel->videoChest = chestFigure;
    auto* hint = UIKit::Label(chestArea, "chestHint", "Three stars fill a step, each crown one more",
                              TextStyle::Caption, Pal::textSecondary);
    hint->rectTransform()->setAnchoredPosition({0, -58});

    // ---- the next song's card ----
    auto* next = AtTop(UIKit::Node("songItem", col, {0.5f, 1}, {}, {656, 88}), 905);
    UIKit::Rounded(next, Pal::surfaceRaised, UIStyle::Radius::medium);
    auto* nextButton = next->gameObject()->AddComponent<MyButton>();
    nextButton->onClick.AddListener([panel] { panel->GamePlayNext(); });
    auto* upNext = UIKit::Label(next, "upNext", "Up next", TextStyle::Caption, Pal::textSecondary,
                                Engine::TextAnchor::MiddleLeft, {140, 40});
    upNext->rectTransform()->setAnchoredPosition({-328 + 24 + 70, 0});
    auto* nextName = UIKit::Label(next, "Text", "", TextStyle::Body, Pal::textPrimary,
                                  Engine::TextAnchor::MiddleLeft, {380, 44});
    nextName->setFont(UIStyle::BoldFont());
    nextName->setResizeTextForBestFit(true);
    nextName->setResizeTextMinSize(18);
    nextName->setResizeTextMaxSize(UIStyle::kBodySize);
    nextName->rectTransform()->setAnchoredPosition({40, 0});
    auto* play = UIKit::Icon(next, "play", UIIcons::kPlay, 40, Pal::accent);
    play->rectTransform()->setAnchoredPosition({328 - 24 - 20, 0});
    next->gameObject()->SetActive(false);
    panel->songItem = next->gameObject();
    panel->songItemText = nextName;

    // ---- one of our other games ----
    auto* offers = Lane(col, "offers", 1035, 150);
    auto* slot = UIKit::Node("adSlot", offers, {0.5f, 0.5f}, {}, {656, UIStyle::kRowHeight});
    AdItem* promo = AdItem::Build(slot, "adItem");
    promo->gameObject()->SetActive(false);
    panel->adItem = promo;

    // ---- the action row, which pushes the coin video out as it slides in ----
    auto* actions = Lane(col, "actions", 1168, 130);
    auto video = UIButtons::Video(actions, "X3", {360, UIStyle::kButtonHeight});
    video.root->gameObject()->setName("videoBtn");
    video.button->onClick.AddListener([panel] { panel->CoinVideoBtnClick(); });
    panel->videoBtn = video.root->gameObject();
    panel->videoCoinText = video.label;
    auto* row = UIKit::Node("bottom", actions, {0.5f, 0.5f}, {}, {656, 110});
    auto again = UIButtons::Secondary(row, "Replay", {300, UIStyle::kButtonHeight}, UIIcons::kRestart);
    again.root->setAnchoredPosition({-164, 0});
    again.root->gameObject()->setName("againBtn");
    again.button->onClick.AddListener([panel] { panel->GameAgain(); });
    auto onward = UIButtons::Primary(row, "Next song", {300, UIStyle::kButtonHeight}, UIIcons::kPlay);
    onward.root->setAnchoredPosition({164, 0});
    onward.root->gameObject()->setName("nextBtn");
    onward.button->onClick.AddListener([panel] { panel->GamePlayNext(); });
    panel->bottom = row;

    BuildChestCard(panel, screen.root);
    return screen.root->gameObject();
}

void GameOverPanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}

namespace {

// The first song of the catalogue, set up as the sample wants it before the run.
SongData* SampleSong(int levelStar, int bestScore) {
    const auto& songs = DataManager::Instance()->GetAllSongList("normal");
    if (songs.empty()) throw std::runtime_error("the catalogue has no song to show a result for");
    SongData* song = songs.front();
    song->SetLevelStar(levelStar);
    song->SetLevelScore(bestScore);
    return song;
}

// The sample is recorded like a real run (bests, coins, stars; the coin chest's sample unlocks
// every skin): never into the player's own profile.
void RequireOwnDataFolder() {
    if (Engine::Application::persistentDataPath() == Engine::Application::DefaultPersistentDataPath())
        throw std::runtime_error(
            "the results previews record a sample run: give them a data folder of their own "
            "(--data-dir DIR)");
}

void ShowSample(const GameOverPanel::RunResult& result) {
    GameOverPanel::SetNextResult(result);
    if (!UIManager::Instance()->ShowPanel(UIManager::UIType::GAMEOVER, true))
        throw std::runtime_error("the results screen did not open");
}

}  // namespace

void GameOverPanel::RegisterPreview() {
    // The previews record their sample run into the data folder's profile, as a real run would,
    // so they want a folder of their own (--data-dir).
    ScreenPreviews::Register("GAMEOVER", [](Engine::App&) {
        RequireOwnDataFolder();
        // A player's first pass through a song, three stars, one step of the chest bar.
        PlayerLocalData::SetIsFirstPlay(false);
        PlayerLocalData::SetPlayerFinishSongCount(0);
        ShowSample({SampleSong(0, 0), 48210, 3, 0, 12});
    });
    ScreenPreviews::Register("GAMEOVER_ENDLESS", [](Engine::App&) {
        RequireOwnDataFolder();
        // An endless run on a song with three stars: two crowns and a new best. (Three crowns
        // always fill the bar, and the chest card would cover the results.)
        PlayerLocalData::SetIsFirstPlay(false);
        PlayerLocalData::SetPlayerFinishSongCount(0);
        ShowSample({SampleSong(3, 61880), 186540, 9, 2, 36});
    });
    ScreenPreviews::Register("CHEST_SKIN", [](Engine::App&) {
        RequireOwnDataFolder();
        // A fresh profile's first full bar: the first character skin.
        PlayerLocalData::SetIsFirstPlay(false);
        PlayerLocalData::SetPlayerFinishBoxCount(0);
        PlayerLocalData::SetPlayerFinishSongCount(3);
        ShowSample({SampleSong(0, 0), 48210, 3, 0, 12});
    });
    ScreenPreviews::Register("CHEST_COINS", [](Engine::App&) {
        RequireOwnDataFolder();
        // Every skin unlocked: a full bar holds coins.
        PlayerLocalData::SetIsFirstPlay(false);
        PlayerLocalData::SetPlayerFinishBoxCount(1);
        PlayerLocalData::SetPlayerFinishSongCount(3);
        for (int id = GameOverChest::kFirstSkin + 1; id <= GameOverChest::kLastSkin; ++id)
            PlayerLocalData::SetThemeUnlock(id, 1);
        ShowSample({SampleSong(0, 0), 48210, 3, 0, 12});
    });
}
