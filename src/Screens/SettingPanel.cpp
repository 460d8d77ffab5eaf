/*
 * Builds the settings dialog and carries each touch on it to the audio manager, the profile and
 * the device. BuildTemplate makes the controls and ties their events to the handlers, and
 * RefreshUI loads the stored values into them. A volume or vibration touch is snapped, written to
 * its slider, then read back from the slider by the matching Set method, so the slider has to be
 * set first. Leaving through the close button or the back key ends in TellRunTouchIsBack, whose
 * closing_ flag allows one ResumeTouch until RefreshUI clears it.
 */
#include "Screens/SettingPanel.h"

#include <cmath>

#include "Art/ColorMarks.h"
#include "Art/UIIcons.h"
#include "BrindleTools/PlatformTool.h"
#include "BrindleTools/Vibration.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIButtons.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UISlider.h"
#include "Panel/UIStack.h"
#include "Panel/UIToggle.h"
#include "Profile/PlayerLocalData.h"
#include "Records/GameConfig.h"
#include "Records/GameSceneEvent.h"
#include "Records/MainSceneEvent.h"
#include "Records/RunEvent.h"
#include "Screens/CalibrationView.h"
#include "Screens/MenuLinks.h"
#include "Screens/ScreenSamples.h"
#include "Sound/AudioManager.h"
#include "Sound/DelayToInvoke.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

// The offsets of 288 and the widths of 576 used below belong to a content width of 576, which
// leaves 32 on each side of the 640 card. The calibration page is built at this same size so that
// it can stand in for the card.
constexpr Vector2 kCardSize{640, 1094};
constexpr float kRowHeight = 84;
constexpr float kSliderWidth = 300;

void Tap() {
    AudioManager::Instance()->PlaySound(MusicName::btn, true, false);
}

// A row of the card: glyph, caption on the left, the control on the right.
RectTransform* Row(UIStack& stack, const std::string& name, const std::string& icon,
                   const std::string& caption) {
    RectTransform* row = stack.Next(name, kRowHeight);
    UIKit::Icon(UIKit::Node("icon", row, {0, 0.5f}, {24, 0}, {48, 48}), "glyph", icon, 44,
                Pal::textSecondary);
    // The caption is 220 wide and placed by its centre: -288 + 64 + 110 = -114 puts its left edge
    // at -224, which is 64 in from the row's left end and clear of the 48-wide icon.
    UIKit::Label(row, "caption", caption, TextStyle::Body, Pal::textPrimary, Engine::TextAnchor::MiddleLeft,
                 {220, 48})
        ->rectTransform()
        ->setAnchoredPosition({-288 + 64 + 110, 0});
    return row;
}

// Holds the slider against the row's right end, whatever the row's width: the anchor is the right
// edge and the offset is half the slider's own width, so a 300-wide slider sits at -150.
UISlider* RowSlider(RectTransform* row, const std::string& name) {
    UISlider* slider = UIControls::Slider(row, kSliderWidth, name);
    auto* rt = static_cast<RectTransform*>(slider->transform());
    rt->setAnchorMin({1, 0.5f});
    rt->setAnchorMax({1, 0.5f});
    rt->setAnchoredPosition({-rt->sizeDelta().x / 2, 0});
    // The panel applies each touch itself: the ends snap before the value is taken.
    slider->followPointer = false;
    return slider;
}

}  // namespace

// Both tests are strict, so exactly kSnapLow or kSnapHigh is kept as it is. 0.9995 becomes 1 and
// 0.0005 becomes 0, which lets a finger reach true silence and full volume. Values beyond the
// track's ends are brought back to 0 or 1 as well.
float SettingPanel::TouchValue(float value) {
    if (value > kSnapHigh) return 1.0f;
    if (value < kSnapLow) return 0.0f;
    return value;
}

// The product is taken in double, where a float times 100 is exact, so only real halves count as
// ties: 0.375 gives 37.5 and rounds to 38.
int SettingPanel::VibrationMilliseconds(float value) {
    // nearbyint rounds halves to even under the default rounding mode: 12.5 ms is 12.
    return static_cast<int>(std::nearbyint(static_cast<double>(value) * 100.0));
}

// Only the plus sign has to be added by hand, since to_string writes the minus itself: 15 gives
// "+15 ms", 0 gives "0 ms" and -20 gives "-20 ms".
std::string SettingPanel::OffsetText(int milliseconds) {
    return (milliseconds > 0 ? "+" : "") + std::to_string(milliseconds) + " ms";
}

// The flag does more than show the two buttons: TellRunTouchIsBack reads it to decide whether a
// run is waiting for its touch control.
void SettingPanel::SetIsGameing(bool value) {
    isGameing = value;
    if (restartBtn) restartBtn->SetActive(value);
    if (homeBtn) homeBtn->SetActive(value);
}

void SettingPanel::RefreshUI() {
    // A fresh opening may post ResumeTouch again; without this reset the close button would do
    // nothing after the first close.
    closing_ = false;
    // Guarded by a flag because this method runs again on later refreshes, and each further
    // AddListener would add one more listener for the same event.
    if (!listening_) {
        // The run says when its pause button opened us; the menu says so itself.
        listening_ = true;
        RunNoticeBus::AddListener(RunEvent::SettingShown, Engine::Ref<Engine::Component>(this),
                                  [this](Engine::Component*) { SetIsGameing(true); });
    }
    // Applies the flag as last set to the buttons; it is not worked out here, so whoever opens the
    // panel has to set it.
    SetIsGameing(isGameing);
    if (bgmSlider) bgmSlider->setValue(PlayerLocalData::BgmVolume());
    if (soundSlider) soundSlider->setValue(PlayerLocalData::SoundsVolume());
    // The profile keeps whole milliseconds and the slider a fraction: 40 is shown as 0.4, the
    // reverse of VibrationMilliseconds.
    if (shakeSlider) shakeSlider->setValue(static_cast<float>(PlayerLocalData::Vibration()) / 100.0f);
    sensitivity = PlayerLocalData::Sensitivity();
    // The knob sits at sensitivity x width - width / 2 along its track.
    if (sensiSlider) sensiSlider->setValue(sensitivity);
    ShowOffset(PlayerLocalData::GetAudioOffset());
    // A calibration page left over from the last opening is put away, so the panel comes up with
    // its card showing.
    if (calibration) CloseCalibration();
}

// The back key's counterpart of CloseClick. It ends a calibration and hands touch back, but does
// not hide the panel itself.
void SettingPanel::KeyBackAction() {
    if (calibration) calibration->Stop();
    TellRunTouchIsBack();
}

void SettingPanel::TellRunTouchIsBack() {
    if (closing_) return;
    // Set before the post, so a listener that leads back here finds the close already under way.
    // It is set for the menu as well, where nothing is posted.
    closing_ = true;
    if (isGameing) GameSceneBus::PostNotification(GameSceneEvent::ResumeTouch, this);
}

// ---- the tracks

void SettingPanel::BgmOnBeginDrag(float value) {
    if (bgmSlider) touchPoint = bgmSlider->pointerPosition();
    // With followPointer off the slider does not move by itself, so this line is what moves the
    // knob. It has to come before SetBGMValue, which takes its value from the slider.
    if (bgmSlider) bgmSlider->setValue(TouchValue(value));
    SetBGMValue();
}

// A drag step is handled just like a first touch, so the volume is heard and stored all along the
// drag.
void SettingPanel::BgmOnDrag(float value) {
    BgmOnBeginDrag(value);
}

void SettingPanel::SoundOnBeginDrag(float value) {
    if (soundSlider) touchPoint = soundSlider->pointerPosition();
    if (soundSlider) soundSlider->setValue(TouchValue(value));
    SetSoundsValue();
}

void SettingPanel::SoundOnDrag(float value) {
    SoundOnBeginDrag(value);
}

// A first touch skips the dead band: even a small change is applied and felt, while VibrOnDrag
// holds small moves back.
void SettingPanel::VibrOnBeginDrag(float value) {
    if (!shakeSlider) return;
    touchPoint = shakeSlider->pointerPosition();
    shakeSlider->setValue(TouchValue(value));
    SetShakeValue();
}

void SettingPanel::VibrOnDrag(float value) {
    if (!shakeSlider) return;
    touchPoint = shakeSlider->pointerPosition();
    const float v = TouchValue(value);
    // The distance is measured from the last value applied, not from the last finger position.
    // With the slider at 0.5, a finger at 0.55 changes nothing, while 0.65 is applied and becomes
    // the value to measure from. The knob therefore moves in steps during a drag.
    if (std::fabs(v - shakeSlider->value()) <= kVibrationDeadBand) return;
    shakeSlider->setValue(v);
    SetShakeValue();
}

void SettingPanel::SensiOnBeginDrag(float value) {
    if (sensiSlider) touchPoint = sensiSlider->pointerPosition();
    const float v = TouchValue(value);
    if (sensiSlider) sensiSlider->setValue(v);
    // The snapped value goes to the member and the profile directly, not by way of the slider, so
    // both are updated even without a slider.
    sensitivity = v;
    PlayerLocalData::SetSensitivity(v);
}

void SettingPanel::SensiOnDrag(float value) {
    SensiOnBeginDrag(value);
}

void SettingPanel::SetBGMValue() {
    if (!bgmSlider) return;
    const float v = bgmSlider->value();
    AudioManager::Instance()->SetBgmVolume(v);
    // Stored before the notification goes out, so a listener that reads the volume from the
    // profile finds the new one.
    PlayerLocalData::SetBgmVolume(v);
    MainSceneBus::PostNotification(MainSceneEvent::BgmVolume, this);
}

// Same path as the music volume, except that no notification is posted.
void SettingPanel::SetSoundsValue() {
    if (!soundSlider) return;
    const float v = soundSlider->value();
    AudioManager::Instance()->SetSoundVolume(v);
    PlayerLocalData::SetSoundsVolume(v);
}

void SettingPanel::SetShakeValue() {
    if (!shakeSlider) return;
    // The rounded number is both stored and played, so what the player feels is the strength that
    // will be kept.
    const int ms = VibrationMilliseconds(shakeSlider->value());
    PlayerLocalData::SetVibration(ms);
    // The new strength, felt at once.
    BrindleTools::Vibration::Vibrate(ms);
}

// ---- the audio offset

void SettingPanel::ShowOffset(int milliseconds) {
    // The span is a float so that the division below keeps its fraction. The lowest offset maps to
    // 0 and the highest to 1; were the range -200 to 200, an offset of 50 would give 250 / 400 =
    // 0.625.
    const float span =
        static_cast<float>(PlayerLocalData::kMaxAudioOffset - PlayerLocalData::kMinAudioOffset);
    if (offsetSlider)
        offsetSlider->setValue(static_cast<float>(milliseconds - PlayerLocalData::kMinAudioOffset) / span);
    if (offsetText) offsetText->setText(OffsetText(milliseconds));
}

void SettingPanel::SetAudioOffset(int milliseconds) {
    PlayerLocalData::SetAudioOffset(milliseconds);
    // Shows what the profile kept, not what was asked for, so a press beyond the end of the range
    // leaves the text and the knob at the limit.
    ShowOffset(PlayerLocalData::GetAudioOffset());
}

void SettingPanel::OpenCalibration() {
    Tap();
    if (!calibration) return;
    if (settingsCard) settingsCard->SetActive(false);
    // The page is made active before Begin, so that whatever Begin starts runs on an active
    // object.
    calibration->gameObject()->SetActive(true);
    calibration->Begin();
}

// RefreshUI calls this whether or not the page was open, so Stop may come without a Begin before
// it. The offset is read again at the end because a calibration can have stored a new one.
void SettingPanel::CloseCalibration() {
    if (!calibration) return;
    calibration->Stop();
    calibration->gameObject()->SetActive(false);
    if (settingsCard) settingsCard->SetActive(true);
    ShowOffset(PlayerLocalData::GetAudioOffset());
}

// ---- the buttons

void SettingPanel::CloseClick() {
    Tap();
    // A second press during the close still clicks, but goes no further.
    if (closing_) return;
    if (calibration) calibration->Stop();
    UIManager::Instance()->HidePanel(UIManager::UIType::SETTING, true);
    // closing_ is left for this call to set. Setting it earlier in this method would make the call
    // return without giving touch back to the run.
    TellRunTouchIsBack();
}

// Posts Restart in place of ResumeTouch and closes every panel, not just this one.
void SettingPanel::RestartGame() {
    Tap();
    MenuLinks::ShowInterstitial();
    GameSceneBus::PostNotification(GameSceneEvent::Restart, this);
    UIManager::Instance()->HideAllPanel(false);
}

void SettingPanel::GoHome() {
    Tap();
    MenuLinks::ShowInterstitial();
    UIManager* ui = UIManager::Instance();
    ui->HideAllPanel(false);
    // This panel is hidden now, and a hidden panel's routines stop: the manager waits instead.
    Engine::Ref<SettingPanel> self(this);
    ui->StartRoutine(DelayToInvoke::DelayToInvokeDo(
        [self] {
            // The panel can be destroyed during the wait, so the reference is tested again here;
            // if it is gone, neither the OverGame post nor the menu follows.
            if (self) self->GoToMain();
        },
        kGoHomeDelay));
    // Runs at once, without waiting for the delayed step above.
    if (PlayerLocalData::IsFirstPlay()) PlayerLocalData::SetIsFirstPlay(false);
}

void SettingPanel::GoToMain() {
    // The run is told it is over before the main menu is asked for.
    GameSceneBus::PostNotification(GameSceneEvent::OverGame, this);
    UIManager::Instance()->ShowPanel(UIManager::UIType::MAIN, true);
}

void SettingPanel::RateForUs() {
    Tap();
    BrindleTools::PlatformTool::RateForUs(GameConfig::appPackageId);
}

// ---- the template

void SettingPanel::RegisterTemplate() {
    // Only the function is handed over here; no dialog is built until it is called.
    Engine::Resources::RegisterTemplate(kTemplatePath, &SettingPanel::BuildTemplate);
}

// The component is added first because the listeners below capture it. They hold it as a plain
// pointer, which works because the panel sits on the dialog's root, above the controls that own
// the listeners. Rows come in the order of the stack.Next calls, so moving a block moves its row.
Engine::SceneObject* SettingPanel::BuildTemplate(Engine::Transform* parent) {
    auto d = UIKit::Dialog(parent, "SetPanel", kCardSize, "Settings");
    auto* panel = d.root->gameObject()->AddComponent<SettingPanel>();
    d.Wire(panel);
    panel->settingsCard = d.card->gameObject();
    d.close->onClick.AddListener([panel] { panel->CloseClick(); });

    UIStack stack(d.body, 0, UIStyle::Space::xs);
    RectTransform* music = Row(stack, "musicRow", UIIcons::kMusic, "Music");
    panel->bgmSlider = RowSlider(music, "bgmTouch");
    RectTransform* sounds = Row(stack, "soundRow", UIIcons::kVolume, "Sounds");
    panel->soundSlider = RowSlider(sounds, "soundTouch");
    RectTransform* vibration = Row(stack, "vibrationRow", UIIcons::kVibration, "Vibration");
    panel->shakeSlider = RowSlider(vibration, "vibrTouch");
    RectTransform* sensi = Row(stack, "sensitivityRow", UIIcons::kSensitivity, "Sensitivity");
    panel->sensiSlider = RowSlider(sensi, "sensiTouch");
    // Colour-blind mode: each track colour also carries its pattern; the swatches show which.
    RectTransform* marks = Row(stack, "colorBlindRow", UIIcons::kSkin, "Colour-blind");
    const char* swatches[] = {ColorMarks::kSwatchBlue, ColorMarks::kSwatchRed, ColorMarks::kSwatchYellow};
    // The swatches are centred at 52, 96 and 140 right of the row's middle; at 40 wide each, that
    // leaves 4 between them.
    for (int i = 0; i < 3; ++i)
        UIKit::Icon(
            UIKit::Node("mark" + std::to_string(i), marks, {0.5f, 0.5f}, {52.0f + 44.0f * i, 0}, {40, 40}),
            "swatch", swatches[i], 36);
    panel->colorBlindToggle = UIControls::Toggle(marks, "colorBlindToggle");
    auto* crt = static_cast<RectTransform*>(panel->colorBlindToggle->transform());
    crt->setAnchorMin({1, 0.5f});
    crt->setAnchorMax({1, 0.5f});
    crt->setAnchoredPosition({-crt->sizeDelta().x / 2 - UIStyle::Space::xs, 0});
    // The toggle and the profile keep each other up to date: this listener writes the player's
    // choice, and the subscription below brings changes made elsewhere back to the toggle.
    panel->colorBlindToggle->onValueChanged.AddListener([](bool on) {
        Tap();
        PlayerLocalData::SetColorBlindMode(on);
    });
    PlayerLocalData::ColorBlindModeValue().Subscribe(
        Engine::Ref<Engine::Component>(panel), [panel](const bool& on) {
            // The comparison breaks the circle: a value that came from this toggle finds it
            // already right and does not set it again.
            if (panel->colorBlindToggle && panel->colorBlindToggle->isOn() != on)
                panel->colorBlindToggle->setIsOn(on);
        });
    // These four are the sliders' own objects under a second name, not separate touch areas.
    panel->bgmTouch = panel->bgmSlider->gameObject();
    panel->soundTouch = panel->soundSlider->gameObject();
    panel->vibrTouch = panel->shakeSlider->gameObject();
    panel->sensiTouch = panel->sensiSlider->gameObject();
    panel->sensitivityBtn = panel->sensiSlider->knob->gameObject();
    panel->sensitivityBtn->setName("sensitivityBtn");
    // The sensitivity knob stands alone on its track: no fill from the left.
    if (panel->sensiSlider->fill) panel->sensiSlider->fill->gameObject()->SetActive(false);
    // A generic lambda, since each handler passed in has a closure type of its own. Both events
    // are needed: with followPointer off, a slider missing either one would ignore that part of a
    // touch.
    auto bind = [](UISlider* s, auto begin, auto drag) {
        s->onBeginDrag.AddListener(begin);
        s->onDrag.AddListener(drag);
    };
    bind(
        panel->bgmSlider.get(), [panel](float v) { panel->BgmOnBeginDrag(v); },
        [panel](float v) { panel->BgmOnDrag(v); });
    bind(
        panel->soundSlider.get(), [panel](float v) { panel->SoundOnBeginDrag(v); },
        [panel](float v) { panel->SoundOnDrag(v); });
    bind(
        panel->shakeSlider.get(), [panel](float v) { panel->VibrOnBeginDrag(v); },
        [panel](float v) { panel->VibrOnDrag(v); });
    bind(
        panel->sensiSlider.get(), [panel](float v) { panel->SensiOnBeginDrag(v); },
        [panel](float v) { panel->SensiOnDrag(v); });

    // The audio offset: how late the player hears the music, set by hand or by calibration.
    UIKit::Divider(stack.Next("divider", 2), 576);
    RectTransform* offset = Row(stack, "offsetRow", UIIcons::kMusic, "Audio offset");
    panel->offsetText = UIKit::Label(offset, "offsetText", OffsetText(0), TextStyle::Number, Pal::accent,
                                     Engine::TextAnchor::MiddleRight, {200, 48});
    auto* ort = panel->offsetText->rectTransform();
    ort->setAnchorMin({1, 0.5f});
    ort->setAnchorMax({1, 0.5f});
    // Half the label's width of 200, so the right-aligned figure ends at the row's right end.
    ort->setAnchoredPosition({-100, 0});
    RectTransform* offsetControl = stack.Next("offsetControl", kRowHeight);
    auto minus = UIButtons::Icon(offsetControl, UIIcons::kBack, 64, Pal::surfaceRaised, "offsetMinus");
    // Half the 64-wide button in from each end, so the outer edges of the two buttons line up with
    // the rows above.
    minus.root->setAnchoredPosition({-288 + 32, 0});
    auto plus = UIButtons::Icon(offsetControl, UIIcons::kPlay, 64, Pal::surfaceRaised, "offsetPlus");
    plus.root->setAnchoredPosition({288 - 32, 0});
    // Made without RowSlider, so followPointer is left alone and the offset is taken from
    // onValueChanged, with no snapping at the ends. Between the buttons, 576 - 128 - 360 leaves
    // 88, or 44 a side when centred.
    panel->offsetSlider = UIControls::Slider(offsetControl, 360, "offsetTouch");
    panel->offsetSlider->onValueChanged.AddListener([panel](float v) {
        const int span = PlayerLocalData::kMaxAudioOffset - PlayerLocalData::kMinAudioOffset;
        // The reverse of ShowOffset's mapping. It rounds instead of cutting off, because a
        // fraction held in a float can come back slightly below the whole millisecond it stands
        // for.
        panel->SetAudioOffset(PlayerLocalData::kMinAudioOffset +
                              static_cast<int>(std::lround(static_cast<double>(v) * span)));
    });
    minus.button->onClick.AddListener([panel] {
        Tap();
        // Steps from the stored offset, not from the knob, so presses add up exactly: 12 goes to
        // 7, then to 2.
        panel->SetAudioOffset(PlayerLocalData::GetAudioOffset() - kOffsetStep);
    });
    plus.button->onClick.AddListener([panel] {
        Tap();
        panel->SetAudioOffset(PlayerLocalData::GetAudioOffset() + kOffsetStep);
    });
    RectTransform* calibrateRow = stack.Next("calibrateRow", UIStyle::kButtonSmallHeight);
    auto calibrate = UIButtons::Make(calibrateRow, UIButtons::Kind::Secondary, "Calibrate",
                                     {300, UIStyle::kButtonSmallHeight}, UIIcons::kMusic, "calibrateBtn");
    // The 300-wide button spans -288 to 12 and the 250-wide hint, centred at 163, spans 38 to 288,
    // so together they fill the row with 26 between them.
    calibrate.root->setAnchoredPosition({-138, 0});
    UIKit::Label(calibrateRow, "calibrateHint", "Tap along\nto the clicks", TextStyle::Caption,
                 Pal::textSecondary, Engine::TextAnchor::MiddleLeft, {250, 64})
        ->rectTransform()
        ->setAnchoredPosition({163, 0});
    calibrate.button->onClick.AddListener([panel] { panel->OpenCalibration(); });

    // During a run: back to the start, or home.
    UIKit::Divider(stack.Next("divider2", 2), 576);
    RectTransform* runRow = stack.Next("runRow", UIStyle::kButtonHeight);
    auto restart = UIButtons::Make(runRow, UIButtons::Kind::Secondary, "Restart",
                                   {272, UIStyle::kButtonHeight}, UIIcons::kRestart, "restartBtn");
    // At 272 wide and 146 from the middle, the two buttons leave a gap of 20 between them.
    restart.root->setAnchoredPosition({-146, 0});
    restart.button->onClick.AddListener([panel] { panel->RestartGame(); });
    auto home = UIButtons::Make(runRow, UIButtons::Kind::Secondary, "Home", {272, UIStyle::kButtonHeight},
                                UIIcons::kHome, "homeBtn");
    home.root->setAnchoredPosition({146, 0});
    home.button->onClick.AddListener([panel] { panel->GoHome(); });
    // SetIsGameing hides these two objects, not runRow, so the rows below stay where they are when
    // the panel opens from the menu.
    panel->restartBtn = restart.root->gameObject();
    panel->homeBtn = home.root->gameObject();
    RectTransform* rateRow = stack.Next("rateRow", UIStyle::kButtonSmallHeight);
    auto rate = UIButtons::Ghost(rateRow, "Rate us", {300, UIStyle::kButtonSmallHeight});
    rate.button->onClick.AddListener([panel] { panel->RateForUs(); });

    // The calibration page takes the card's place while it is open.
    panel->calibration = CalibrationView::Build(d.root, panel, kCardSize);
    // Starts hidden while the card is shown; OpenCalibration and CloseCalibration then swap the
    // two.
    panel->calibration->gameObject()->SetActive(false);
    return d.root->gameObject();
}

void SettingPanel::RegisterPreview() {
    ScreenPreviews::Register("SETTING", [](Engine::App&) {
        ScreenSamples::MenuBehind();
        // As the main menu's settings button opens it.
        auto* panel =
            dynamic_cast<SettingPanel*>(UIManager::Instance()->ShowPanel(UIManager::UIType::SETTING, true));
        // Set after ShowPanel, as the instance is only known then; it hides restart and home.
        if (panel) panel->SetIsGameing(false);
    });
    ScreenPreviews::Register("SETTING_RUN", [](Engine::App&) {
        // A run under way, paused by its pause button.
        ScreenSamples::RunPausedBySettings();
    });
    ScreenPreviews::Register("CALIBRATION", [](Engine::App&) {
        ScreenSamples::MenuBehind();
        auto* panel =
            dynamic_cast<SettingPanel*>(UIManager::Instance()->ShowPanel(UIManager::UIType::SETTING, true));
        if (!panel) return;
        panel->SetIsGameing(false);
        panel->OpenCalibration();
        // Comes after OpenCalibration, which has to begin the calibration before taps can be made
        // for it.
        if (panel->calibration) panel->calibration->AutoTapForPreview();
    });
}
