/*
 * Finds the parts of the in-run interface and changes them on request. Bind has to run first,
 * unless the parts were set by hand: it fills the empty references, and the other methods work
 * through those. A part that was not found stays empty and the calls that need it do nothing, so
 * an interface with fewer parts still works. Two effects run on after their call returns: the
 * score's pop, held by the tween manager, and the hiding of the loop banner, held by the host's
 * routine.
 */
#include "Run/RunHud.h"

#include "Art/RunInterface.h"
#include "Engine/Anim/Animator.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/TweenManager.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Text.h"
#include "Records/TextFormat.h"
#include "Sound/DelayToInvoke.h"

bool RunHud::Bind(Engine::Transform* parent) {
    // An interface given beforehand is used as it is, and then no template is needed. Calling Bind
    // again reuses the one made the first time.
    if (!canvas) {
        Engine::SceneObject* root = Engine::Resources::Instantiate(RunInterface::kCanvasTemplate, parent);
        if (!root) {
            Engine::Log::Error("GameManager", "in-run interface template missing");
            return false;
        }
        canvas = root;
    }
    Engine::Transform* root = canvas->transform();
    // Gives null for a name that is not there, which comp passes on, so a missing part leaves its
    // reference empty instead of failing Bind.
    auto find = [root](const char* name) -> Engine::SceneObject* {
        Engine::Transform* t = root->FindDeep(name);
        return t ? t->gameObject() : nullptr;
    };
    // The second argument is a null pointer that only carries the type T for deduction; its value
    // is not used.
    auto comp = []<class T>(Engine::SceneObject* o, T*) -> T* { return o ? o->GetComponent<T>() : nullptr; };
    if (!gameCanvas) gameCanvas = canvas->GetComponent<Engine::Canvas>();
    if (!scoreText) scoreText = comp(find("scoreText"), static_cast<Engine::Text*>(nullptr));
    if (!progressImg) progressImg = comp(find("progressImg"), static_cast<Engine::Image*>(nullptr));
    // The names are built from the index: starImage0, starImage1 and starImage2.
    for (int i = 0; i < 3; ++i)
        if (!starImages[i])
            starImages[i] =
                comp(find(("starImage" + std::to_string(i)).c_str()), static_cast<Engine::Image*>(nullptr));
    if (!feverProgressBar)
        feverProgressBar = comp(find("feverProgressBar"), static_cast<Engine::Image*>(nullptr));
    if (!feverParticle)
        feverParticle = comp(find("feverParticle"), static_cast<Engine::ParticleSystem*>(nullptr));
    if (!feverStatusObj) feverStatusObj = find("feverStatusObj");
    if (!startTips) startTips = find("startTips");
    if (!pauseButton) pauseButton = comp(find("pauseButton"), static_cast<Engine::Button*>(nullptr));
    if (!endlessSpeed) endlessSpeed = find("endlessSpeed");
    if (!skinViewBtn) skinViewBtn = comp(find("skinViewBtn"), static_cast<Engine::Button*>(nullptr));
    if (!skinView) skinView = find("skinView");
    // Filled only while empty, so a second Bind adds no duplicates. Names that are not found are
    // left out, and the list may be shorter than five.
    if (skinUis.empty())
        for (const char* n : {"scoreText", "progress", "stars", "pauseButton", "fever"})
            if (Engine::SceneObject* o = find(n)) skinUis.push_back(o);
    for (int i = 0; i < 2; ++i)
        if (!collectParticle[i])
            collectParticle[i] = comp(find(("collectParticle" + std::to_string(i)).c_str()),
                                      static_cast<Engine::ParticleSystem*>(nullptr));
    if (!starBrightSprite) starBrightSprite = RunInterface::StarSprite(true);
    if (!starDarkSprite) starDarkSprite = RunInterface::StarSprite(false);
    if (!crownBrightSprite) crownBrightSprite = RunInterface::CrownSprite(true);
    if (!crownDarkSprite) crownDarkSprite = RunInterface::CrownSprite(false);
    return true;
}

void RunHud::SetStarIcon(int index, const std::shared_ptr<Engine::Sprite>& sprite) {
    // An index outside 0 to 2 is ignored, as is an icon that was not bound.
    if (index < 0 || index >= 3 || !starImages[index]) return;
    starImages[index]->setSprite(sprite);
    // Sizes the image to the sprite it has just been given, so it must come after setSprite.
    starImages[index]->SetNativeSize();
}

void RunHud::SetAllStarIcons(const std::shared_ptr<Engine::Sprite>& sprite) {
    for (int i = 0; i < 3; ++i) SetStarIcon(i, sprite);
}

void RunHud::ResetUi() {
    if (feverProgressBar) feverProgressBar->setFillAmount(0.0f);
    if (progressImg) progressImg->setFillAmount(0.0f);
    if (scoreText) scoreText->setText("0");
    if (gameCanvas) gameCanvas->setEnabled(true);
    // Puts dark stars back even where crowns were showing.
    SetAllStarIcons(starDarkSprite);
}

void RunHud::ShowScore(int score) {
    if (!scoreText) return;
    scoreText->setText(TextFormat::FormatN0(score));
    Engine::Transform* t = scoreText->transform();
    // A new score can arrive while the last pop is still running. That pop is ended first, so two
    // sequences do not pull at the same scale; the new one starts from whatever size was reached
    // and still ends at 1.0.
    Engine::TweenManager::Kill(t);
    auto seq = Engine::Tween::NewSequence();
    seq->Append(Engine::Tween::DOScale(t, 1.2f, 0.05f));
    seq->Append(Engine::Tween::DOScale(t, 1.0f, 0.05f));
    // Kill finds tweens by their target, so without this the next call could not stop this
    // sequence.
    seq->SetTarget(t);
}

void RunHud::SetFeverFill(float fill) {
    if (feverProgressBar) feverProgressBar->setFillAmount(fill);
}

void RunHud::SetProgress(float fill) {
    if (progressImg) progressImg->setFillAmount(fill);
}

void RunHud::ShowEndlessBanner(Engine::Component& host, int loop) {
    if (!endlessSpeed) return;
    // The number is optional: without the text object the banner still shows.
    if (Engine::Transform* t = endlessSpeed->transform()->Find("Endless/Text"))
        if (auto* text = t->gameObject()->GetComponent<Engine::Text>()) text->setText(std::to_string(loop));
    endlessSpeed->SetActive(true);
    // An animator without a "show" state is left alone, and the banner is simply switched on.
    if (auto* anim = endlessSpeed->GetComponent<Engine::Animator>(); anim && anim->HasState("show"))
        anim->Play("show");
    // The callback keeps its own copy of the reference, so it does not need this object when it
    // fires.
    host.StartRoutine(DelayToInvoke::DelayToInvokeDo(
        [o = endlessSpeed] {
            if (o) o->SetActive(false);
        },
        2.0f));
}

void RunHud::SwitchSkinUi(bool isShow) {
    for (auto& o : skinUis)
        if (o) o->SetActive(isShow);
}

void RunHud::ShowStartTips(bool show) {
    if (startTips) startTips->SetActive(show);
}

void RunHud::SetPauseVisible(bool visible) {
    if (pauseButton) pauseButton->gameObject()->SetActive(visible);
}

void RunHud::SetPauseInteractable(bool interactable) {
    if (pauseButton) pauseButton->setInteractable(interactable);
}

void RunHud::SetCanvasEnabled(bool enabled) {
    if (gameCanvas) gameCanvas->setEnabled(enabled);
}

bool RunHud::CanvasEnabled() const {
    return gameCanvas && gameCanvas->enabled();
}
