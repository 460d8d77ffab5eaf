#pragma once
#include <array>
#include <string>
#include <vector>

#include "Art/ColorGradient.h"
#include "Art/SoundBarObj.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Color.h"

// A row of bars following the music's spectrum. The lowest frequencies stand in the middle: the
// left half shows channel 0 mirrored outwards, the right half channel 1. Bars rise fast and fall
// slowly back toward scale 1.
class SoundBarList : public Engine::Component {
public:
    std::string bar;  // SoundBarObj template
    Engine::Ref<Engine::AudioSource> audioSource;
    int barNum = 48;
    int maxSamples = 512;
    std::vector<Engine::Ref<SoundBarObj>> soundBarObjs;
    int halfBarsValue = 0;
    std::vector<float> spectrumLeftData;
    std::vector<float> spectrumRightData;
    std::array<Engine::Color, 9> colors{};
    ColorGradient gradient;
    bool useGradient = false;
    bool lerpColor = false;
    float colorIntervalTime = 3.0f;
    float colorLerpTime = 2.0f;
    float timeChange = 0.0f;
    int posColor = 0;

    // A bar aims at value x 120, capped here.
    static constexpr float kMaxBarScale = 17.0f;

    void Start() override;
    void LateUpdate() override;
    void NextColor();
    void ChangeColor();

    // Moves every bar's height one frame toward the spectra (what the late step does after
    // reading them); exposed so the rules can be driven with chosen spectra.
    void ApplySpectrum(float deltaTime);
    // The next y scale of a bar at `current` aiming at spectrum value `value`.
    static float NextScale(float current, float value, float deltaTime);
    // Which spectrum entry bar i shows: channel (0 or 1) and bin.
    struct BarSource {
        int channel;
        int bin;
    };
    BarSource SourceOfBar(int i) const;
};
