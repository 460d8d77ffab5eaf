#pragma once
#include <string>

#include "Engine/Core/Ref.h"
#include "Engine/Math/Vector2.h"
#include "Panel/UIBase.h"

class CalibrationView;
class UISlider;
class UIToggle;
namespace Engine {
class SceneObject;
class Text;
class Transform;
}  // namespace Engine

// The settings (panel SETTING, "SetPanel"), opened from the main menu and from the run's pause
// button: music and sound volumes, vibration strength and steering sensitivity, each set by
// touching or dragging along its track, the audio offset with its calibration, and, during a run,
// restart and home. Every change is stored in the profile at once. Closing it during a run gives
// touch control back to the run.
class SettingPanel : public UIBase {
public:
    static constexpr const char* kTemplatePath = "UIPanel/SetPanel";
    // A touch this close to an end of a track is taken as that end.
    static constexpr float kSnapLow = 0.001f;
    static constexpr float kSnapHigh = 0.999f;
    // Vibration drags that move the value less than this are ignored, so the device does not buzz
    // on every drag step.
    static constexpr float kVibrationDeadBand = 0.1f;
    static constexpr float kGoHomeDelay = 0.2f;  // seconds of game time before the menu opens
    static constexpr int kOffsetStep = 5;        // milliseconds per press of the - and + buttons

    // Set by the template.
    Engine::Ref<UISlider> bgmSlider, soundSlider, shakeSlider;
    Engine::Ref<Engine::SceneObject> bgmTouch, soundTouch, vibrTouch, sensiTouch;
    Engine::Ref<Engine::SceneObject> sensitivityBtn;  // the sensitivity knob, moved along sensiTouch
    Engine::Ref<UISlider> sensiSlider;
    Engine::Ref<UIToggle> colorBlindToggle;  // colour-blind mode, bound to the profile's value
    Engine::Ref<Engine::SceneObject> restartBtn, homeBtn;
    Engine::Ref<UISlider> offsetSlider;
    Engine::Ref<Engine::Text> offsetText;
    Engine::Ref<Engine::SceneObject> settingsCard;  // the card of the controls
    Engine::Ref<CalibrationView> calibration;       // the calibration page, over the card

    float sensitivity = 0;
    bool isGameing = false;
    Engine::Vector2 touchPoint;

    // Opened from a run (true) or from the menu (false): shows or hides restart and home.
    void SetIsGameing(bool value);
    void RefreshUI() override;
    void KeyBackAction() override;

    // The tracks' handlers, each with the value under the finger (0 at the track's left end, 1
    // at its right end).
    void BgmOnBeginDrag(float value);
    void BgmOnDrag(float value);
    void SoundOnBeginDrag(float value);
    void SoundOnDrag(float value);
    void VibrOnBeginDrag(float value);
    void VibrOnDrag(float value);
    void SensiOnBeginDrag(float value);
    void SensiOnDrag(float value);
    // Apply a slider's value to the audio manager, the profile and the device.
    void SetBGMValue();
    void SetSoundsValue();
    void SetShakeValue();

    // The audio offset, milliseconds, kept in the profile's range.
    void SetAudioOffset(int milliseconds);
    void OpenCalibration();
    void CloseCalibration();

    void CloseClick();
    void RestartGame();
    void GoHome();
    void GoToMain();
    void RateForUs();

    // A touch's value on a track: the ends snap, values between are kept.
    static float TouchValue(float value);
    // Vibration milliseconds of a slider value: value x 100 rounded to the nearest, halves to even.
    static int VibrationMilliseconds(float value);
    static std::string OffsetText(int milliseconds);

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();
    // `--show SETTING` (from the menu), `--show SETTING_RUN` (the pause menu of a run) and
    // `--show CALIBRATION`.
    static void RegisterPreview();

private:
    void ShowOffset(int milliseconds);
    void TellRunTouchIsBack();
    bool closing_ = false;  // asked to close once already: a second press must not post again
    bool listening_ = false;
};
