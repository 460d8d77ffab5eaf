/*
 * Plays a GIF against the clock and shows it on a UI target. The loaders all end in SetAnimation,
 * which builds the canvas and texture, draws the first picture and attaches the texture. Update
 * then spends elapsed time on picture delays, Step moves the canvas on or ends playback, and Show
 * copies the canvas into the texture.
 */
#include "Engine/Video/GifPlayer.h"

#include <algorithm>
#include <cstring>

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RawImage.h"

namespace Engine {

bool GifPlayer::Load(std::string_view bytes, const std::string& name) {
    std::string error;
    auto a = GifAnimation::Decode(bytes, &error);
    if (!a) {
        Clear();
        Log::Error("Video", "GIF '", name, "' does not play: ", error);
        return false;
    }
    SetAnimation(std::move(a), name);
    return true;
}

bool GifPlayer::LoadFile(const std::string& path) {
    std::string error;
    auto a = GifAnimation::FromFile(path, &error);
    if (!a) {
        Clear();
        Log::Error("Video", "GIF '", path, "' does not play: ", error);
        return false;
    }
    SetAnimation(std::move(a), path);
    return true;
}

bool GifPlayer::LoadResource(const std::string& resourcePath) {
    auto file = Resources::FindFile(resourcePath, {".gif", ".bytes", ""});
    if (!file) {
        Clear();
        Log::Error("Video", "no GIF at resource path '", resourcePath, "'");
        return false;
    }
    return LoadFile(*file);
}

// The animation is taken by value, so Clear cannot free it even if it is the one already playing.
// The first picture is drawn before Attach, so the target gets a texture that is already filled.
void GifPlayer::SetAnimation(std::shared_ptr<const GifAnimation> animation, const std::string& name) {
    Clear();
    if (!animation) return;
    animation_ = std::move(animation);
    canvas_ = std::make_unique<GifCanvas>(animation_);
    texture_ = std::make_shared<Texture>(animation_->width(), animation_->height());
    texture_->name = name;
    canvas_->Advance();
    Show();
    Attach();
    if (playOnLoad) Play();
}

void GifPlayer::Clear() {
    playing_ = false;
    // Must run before texture_ is reset, because Detach needs the texture to recognise what it put
    // on the target.
    Detach();
    animation_.reset();
    canvas_.reset();
    texture_.reset();
    elapsed_ = 0.0;
    loops_ = 0;
}

int GifPlayer::frameCount() const {
    return animation_ ? static_cast<int>(animation_->frames().size()) : 0;
}

void GifPlayer::setTarget(RawImage* target) {
    Detach();
    rawTarget_ = target;
    imageTarget_.reset();
    targetChosen_ = true;
    Attach();
}

void GifPlayer::setTarget(Image* target) {
    Detach();
    imageTarget_ = target;
    rawTarget_.reset();
    targetChosen_ = true;
    Attach();
}

// Unless setTarget has chosen, the component is looked up again on each load, and a RawImage wins
// over an Image.
void GifPlayer::Attach() {
    if (!texture_) return;
    if (!targetChosen_) {
        rawTarget_ = GetComponent<RawImage>();
        imageTarget_ = rawTarget_ ? nullptr : GetComponent<Image>();
    }
    if (auto* r = rawTarget_.get()) r->setTexture(texture_);
    if (auto* i = imageTarget_.get()) i->setSprite(Sprite::Create(texture_, texture_->name));
}

// Clears the target only if it still shows this player's texture, so a picture set by other code
// stays.
void GifPlayer::Detach() {
    if (!texture_) return;
    if (auto* r = rawTarget_.get(); r && r->texture() == texture_) r->setTexture(nullptr);
    if (auto* i = imageTarget_.get(); i && i->sprite() && i->sprite()->texture == texture_)
        i->setSprite(nullptr);
}

void GifPlayer::Show() {
    std::memcpy(texture_->pixels().data(), canvas_->pixels().data(), canvas_->pixels().size());
    texture_->Apply();
}

void GifPlayer::Play() {
    if (!animation_ || playing_) return;
    if (loops_ > 0 && canvas_->current() == frameCount() - 1) {
        // Finished earlier: start again from the top.
        loops_ = 0;
        canvas_->Reset();
        canvas_->Advance();
        Show();
    }
    playing_ = true;
}

void GifPlayer::Pause() {
    // elapsed_ is kept, so a later Play carries on with the time already spent on this picture.
    playing_ = false;
}

void GifPlayer::Stop() {
    playing_ = false;
    elapsed_ = 0.0;
    loops_ = 0;
    if (!canvas_) return;
    canvas_->Reset();
    canvas_->Advance();
    Show();
}

void GifPlayer::Step() {
    const int last = frameCount() - 1;
    if (canvas_->current() == last) {
        ++loops_;
        const int repeats = animation_->loopCount();
        // With loopCount -1 the limit is 0, so the first completed pass ends playback; with 2 the
        // third does; 0 goes on forever. Returning before Advance leaves the last picture showing.
        if (repeats != 0 && loops_ > std::max(repeats, 0)) {
            playing_ = false;
            elapsed_ = 0.0;
            // The state is settled before the handlers run, so one of them can call Play to start
            // over.
            finished.Invoke(this);
            return;
        }
    }
    canvas_->Advance();
}

void GifPlayer::Update() {
    if (!playing_ || !animation_ || frameCount() < 2) return;
    elapsed_ += Time::unscaledDeltaTime;
    bool changed = false;
    // At most one pass per frame: after a long stall the animation resumes instead of racing.
    for (int steps = 0; playing_ && steps < frameCount(); ++steps) {
        const double delay = animation_->frames()[canvas_->current()].delay;
        if (elapsed_ < delay) break;
        // With delays of 0.1 s and 0.25 s elapsed, two steps are made and about 0.05 s carries
        // over.
        elapsed_ -= delay;
        Step();
        changed = true;
    }
    // Drops the backlog after a stall, keeping at most one delay.
    if (playing_) elapsed_ = std::min(elapsed_, animation_->frames()[canvas_->current()].delay);
    // A finished handler may have called Clear during Step, so canvas_ is tested again.
    if (changed && canvas_) Show();
}

void GifPlayer::OnDestroy() {
    Clear();
}

}  // namespace Engine
