#pragma once
#include <memory>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"
#include "Engine/Math/Vector2.h"
#include "Engine/UI/EventInterfaces.h"
#include "Screens/OffsetCalibration.h"

class MyButton;
class SettingPanel;
class UIProgressBar;
namespace Engine {
class AudioClip;
class AudioSource;
class Image;
class MusicClock;
class RectTransform;
class SceneObject;
class Text;
class Transform;
}  // namespace Engine

// The audio offset calibration, a page of the settings: a click track plays (our "metronome",
// one bar of four clicks, looping) while a ball hops along four tiles, landing on each click as
// the device plays it. The player taps anywhere on the page along with the clicks; after the
// first bar every tap counts, set against the click nearest to it. From 16 taps the median of
// tap minus click is offered as the offset, with the spread of the taps beside it, so an uneven
// round can be redone; the round ends at 32 taps. The device's output latency is shown, and is
// already taken off: the offset is only what the player hears beyond it.
//
// A tap's moment is the track's clock when the frame reads the tap, less the time since the
// device saw it where the platform says (InputEvent::time), less the output latency.
class CalibrationView : public Engine::Component, public Engine::IPointerDownHandler {
public:
    static constexpr const char* kClickTrack = "Sounds/metronome";
    static constexpr int kTiles = 4;
    static constexpr float kHopHeight = 120;   // canvas units at the top of a hop
    static constexpr float kTimelineMs = 150;  // the tap strip shows taps this far either side
    static constexpr const char* kMissingTrackText = "The click track is missing.";

    // Set by the template.
    Engine::Ref<SettingPanel> owner;
    Engine::Ref<Engine::AudioSource> track;
    Engine::Ref<Engine::RectTransform> ball;
    std::vector<Engine::Ref<Engine::Image>> tiles;
    Engine::Ref<Engine::Text> instructionText, countText, resultText, spreadText, latencyText;
    Engine::Ref<UIProgressBar> tapBar;
    Engine::Ref<Engine::RectTransform> timeline;  // the strip the taps are marked on
    Engine::Ref<MyButton> useButton, againButton, backButton;

    OffsetCalibration calibration;

    // Starts a round: the track from its start, no taps.
    void Begin();
    // Stops the track (the page stays as it is).
    void Stop();
    bool running() const { return running_; }
    // The offset offered, on the page's button.
    void UseOffset();
    void Again();
    void Back();

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    // Counts a tap made `secondsAgo` before now (what the device reported, or 0).
    void Tap(double secondsAgo);
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The moment on the track's clock (loops unwrapped) that the player hears now, and what was
    // heard at a moment of the platform's clock.
    double HeardTime();
    double HeardAt(double platformTime);
    // The device's output latency in seconds, as the audio system reports it.
    static double OutputLatency();
    // Where the clicks of a click track start, seconds from its beginning: each sound that rises
    // out of silence.
    static std::vector<double> FindClicks(const Engine::AudioClip& clip);

    // For `--show CALIBRATION`: taps along by itself, a little late and unevenly, through the
    // platform's input, so the page shows a round in progress.
    void AutoTapForPreview();

    // The page as a card under `parent` (the settings dialog's root), `size` like the card.
    static CalibrationView* Build(Engine::Transform* parent, SettingPanel* owner, Engine::Vector2 size);

private:
    void ShowResult();
    void MarkTap(double deltaMs);
    void PlaceBall(double heard);
    Engine::Routine AutoTap();

    std::unique_ptr<Engine::MusicClock> clock_;
    bool running_ = false;
    bool sampled_ = false;  // the last frame's reading: platform time and what was heard then
    double sampleNow_ = 0, sampleHeard_ = 0;
    std::vector<Engine::Ref<Engine::RectTransform>> marks_;
    Engine::Ref<Engine::RectTransform> medianMark_;
    Engine::RoutineHandle autoTap_;
};
