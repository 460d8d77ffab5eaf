/*
 * Runs the opening and closing of a panel. OnShow and OnHide first cut whatever animation is still
 * running, then choose by what the template supplied: a card and a group pop, a group alone fades,
 * and anything else changes at once. Running tweens are held in animation_, and FadeDecorations
 * adds those of the 3D decorations to the same list. A closing panel is deactivated by Close, at
 * once or when its main tween completes.
 */
#include "Panel/UIBase.h"

#include "Engine/Render/Material.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Tween/Tween.h"
#include "Engine/UI/CanvasGroup.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::Color;
using Engine::Ease;
using Engine::Tween;

namespace {

constexpr Color kOpaqueWhite{1, 1, 1, 1};
constexpr Color kClearWhite{1, 1, 1, 0};

// The colour a decoration shows besides a model's material: a skeletal-animation graphic, or
// any other colour owner on the object that is not an interface group.
Engine::IColorOwner* DecorationGraphic(Engine::SceneObject* o) {
    for (auto& c : o->components()) {
        // Groups are skipped because they own a colour too, and fading one here would compete with
        // the panel's own opacity tween.
        if (!c->alive() || dynamic_cast<Engine::CanvasGroup*>(c.get())) continue;
        if (auto* owner = dynamic_cast<Engine::IColorOwner*>(c.get())) return owner;
    }
    return nullptr;
}

}  // namespace

void UIBase::Keep(std::shared_ptr<Tween> t) {
    if (t) animation_.push_back(std::move(t));
}

void UIBase::CutAnimation() {
    // The list also holds tweens that have finished, until the next cut; that is why animating()
    // asks each one whether it is playing.
    for (auto& t : animation_) t->Kill();
    animation_.clear();
}

bool UIBase::animating() const {
    for (auto& t : animation_)
        if (t->IsPlaying()) return true;
    return false;
}

void UIBase::Close() {
    gameObject()->SetActive(false);
    // Drawn first, beneath its siblings, the reverse of what OnShow does.
    transform()->SetAsFirstSibling();
}

void UIBase::FadeDecorations(Color target, float modelSeconds, float graphicSeconds, bool stopParticles) {
    for (auto& ref : objs3D) {
        Engine::SceneObject* o = ref.get();
        if (!o) continue;
        // Each decoration is handled by the first kind that matches: particle system, then
        // renderer, then other colour owner. Particles are never tinted, only stopped and cleared
        // on an animated close.
        if (auto* ps = o->GetComponent<Engine::ParticleSystem>()) {
            if (stopParticles) {
                ps->Stop(true, Engine::ParticleSystem::StopBehavior::StopEmittingAndClear);
                ps->Clear(true);
            }
            continue;
        }
        if (auto* r = o->GetComponent<Engine::Renderer>()) {
            std::shared_ptr<Engine::Material> m = r->material();
            if (!m) continue;
            if (modelSeconds <= 0) {
                m->setColor(target);
                continue;
            }
            // The lambdas hold the material by shared pointer, so it stays alive as long as the
            // tween does.
            Keep(Tween::To<Color>([m] { return m->color(); }, [m](Color c) { m->setColor(c); }, target,
                                  modelSeconds)
                     ->SetTarget(r)
                     ->SetUpdate(true));
            continue;
        }
        if (auto* g = DecorationGraphic(o)) {
            if (graphicSeconds <= 0)
                g->setColor(target);
            else
                Keep(Tween::DOColor(g, target, graphicSeconds)->SetUpdate(true));
        }
    }
}

void UIBase::OnShow(bool animation) {
    // A close still under way must be cut before anything else, or its completion would call Close
    // on the panel just opened.
    CutAnimation();
    gameObject()->SetActive(true);
    transform()->SetAsLastSibling();  // drawn above the other panels
    RefreshUI();
    AudioManager::Instance()->PlaySound(MusicName::popIn, true, false);

    Engine::Transform* card = bgform.get();
    Engine::CanvasGroup* group = canvasGroup.get();
    if (animation && card && group) {
        // The start values are set outright, so an opening that interrupts a close begins from
        // alpha 0 and half scale, not from wherever the close had got to.
        group->setAlpha(0);
        Keep(Tween::DOFade(group, 1, kPopInFadeSeconds)->SetUpdate(true));
        card->setLocalScale({kPopInStartScale, kPopInStartScale, kPopInStartScale});
        Keep(Tween::DOScale(card, 1.0f, kPopInScaleSeconds)->SetEase(Ease::OutBack)->SetUpdate(true));
        FadeDecorations(kOpaqueWhite, kDecorationPopSeconds, kDecorationPopSeconds, false);
    } else if (animation && group) {
        group->setAlpha(0);
        Keep(Tween::DOFade(group, 1, kFadeInSeconds)->SetUpdate(true));
        FadeDecorations(kOpaqueWhite, kFadeInSeconds, kFadeInSeconds, false);
    } else {
        // An interrupted animation can leave the card small and the group half transparent, so
        // both are put back to full.
        if (card) card->setLocalScale({1, 1, 1});
        if (group) group->setAlpha(1);
        FadeDecorations(kOpaqueWhite, 0, 0, false);
    }
}

void UIBase::OnHide(bool animation) {
    CutAnimation();
    AudioManager::Instance()->PlaySound(MusicName::popOut, true, false);

    Engine::Transform* card = bgform.get();
    Engine::CanvasGroup* group = canvasGroup.get();
    // The completion callbacks test this reference, so a panel destroyed during its animation is
    // not touched.
    Engine::Ref<UIBase> self(this);
    if (animation && card && group) {
        Keep(Tween::DOFade(group, 0, kPopOutSeconds)->SetUpdate(true));
        // Fade and scale last equally long, 0.35 s, and only the scale carries the completion, so
        // Close runs once. The decorations need 0.3 s and are done before it.
        Keep(Tween::DOScale(card, kPopOutEndScale, kPopOutSeconds)
                 ->SetEase(Ease::InBack)
                 ->SetUpdate(true)
                 ->OnComplete([self] {
                     if (self) self->Close();
                 }));
        FadeDecorations(kClearWhite, kDecorationPopSeconds, kDecorationGraphicFadeOutSeconds, true);
    } else if (animation && group) {
        // With no card to scale, the fade itself has to end in Close.
        Keep(Tween::DOFade(group, 0, kFadeOutSeconds)->SetUpdate(true)->OnComplete([self] {
            if (self) self->Close();
        }));
        FadeDecorations(kClearWhite, kFadeOutSeconds, kDecorationGraphicFadeOutSeconds, true);
    } else {
        Close();
    }
}

void UIBase::OnPause() {
    // Input is blocked through the group, so a panel without one is left unchanged by pause and
    // resume.
    if (!canvasGroup) return;
    canvasGroup->blocksRaycasts = false;
    canvasGroup->interactable = false;
}

void UIBase::OnResume() {
    if (!canvasGroup) return;
    canvasGroup->blocksRaycasts = true;
    canvasGroup->interactable = true;
}
