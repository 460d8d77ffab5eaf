#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Render/Texture.h"
#include "Engine/UI/UIEvent.h"
#include "Engine/Video/GifAnimation.h"
#include "Engine/Video/GifCanvas.h"

namespace Engine {

class Image;
class RawImage;

// Plays an animated GIF into a texture shown by a RawImage or an Image: by default the one on
// the same object, or the one given with setTarget. Frames advance in real (unscaled) time by
// their own delays; the file's repeat count is kept. A GIF that does not decode leaves the
// player empty (no texture, the target shows nothing), with the reason in the log.
class GifPlayer : public Component {
public:
    // False (logged) when the bytes do not decode; the player is empty then.
    bool Load(std::string_view bytes, const std::string& name = "gif");
    bool LoadFile(const std::string& path);
    // By resource path, trying .gif and .bytes.
    bool LoadResource(const std::string& resourcePath);
    void SetAnimation(std::shared_ptr<const GifAnimation> animation, const std::string& name = "gif");
    // Stops and empties the player and its target.
    void Clear();

    void Play();
    void Pause();
    // Back to the first picture, not playing.
    void Stop();
    bool isPlaying() const { return playing_; }
    bool isLoaded() const { return animation_ != nullptr; }
    // Start playing as soon as something is loaded.
    bool playOnLoad = true;

    const std::shared_ptr<const GifAnimation>& animation() const { return animation_; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    int frameIndex() const { return canvas_ ? canvas_->current() : -1; }
    int frameCount() const;
    // Passes through the whole animation completed since Play.
    int loopsCompleted() const { return loops_; }

    void setTarget(RawImage* target);
    void setTarget(Image* target);

    // Raised when the file's repeats are used up (never for one that loops forever).
    UIEvent<GifPlayer*> finished;

    void Update() override;
    void OnDestroy() override;

private:
    void Show();
    void Attach();
    void Detach();
    void Step();

    std::shared_ptr<const GifAnimation> animation_;
    std::unique_ptr<GifCanvas> canvas_;
    std::shared_ptr<Texture> texture_;
    Ref<RawImage> rawTarget_;
    Ref<Image> imageTarget_;
    bool targetChosen_ = false;
    bool playing_ = false;
    double elapsed_ = 0.0;
    int loops_ = 0;
};

}  // namespace Engine
