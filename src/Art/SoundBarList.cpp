/*
 * Builds a centred row of bars from a template and stretches them with an audio source's spectrum.
 * Start sizes the two channel buffers and fills the row; after that LateUpdate settles the
 * colours, refills the buffers and lets ApplySpectrum turn them into heights. Start has to come
 * first, since the half count that splits the row between the channels is set there.
 */
#include "Art/SoundBarList.h"

#include <algorithm>

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"
#include "Engine/Math/Mathf.h"
#include "Engine/Resources/Resources.h"

void SoundBarList::Start() {
    // The clamp keeps a negative sample count from turning into a huge size.
    spectrumLeftData.assign(static_cast<size_t>(std::max(maxSamples, 0)), 0.0f);
    spectrumRightData.assign(static_cast<size_t>(std::max(maxSamples, 0)), 0.0f);
    soundBarObjs.clear();
    for (int i = 0; i < barNum; ++i) {
        Engine::SceneObject* o = Engine::Resources::Instantiate(bar, transform());
        SoundBarObj* obj = o ? o->GetComponent<SoundBarObj>() : nullptr;
        if (!obj) {
            Engine::Log::Error("SoundBarList", "bar template missing or without SoundBarObj: ", bar);
            if (o) Engine::Destroy(o);
            // The row ends at the first failure, so it can be shorter than barNum; ApplySpectrum
            // checks its indices for that.
            break;
        }
        // Spacing is 0.8 and the row is centred on 0: with 48 bars the first stands at -18.8 and
        // the last at 18.8.
        o->transform()->setLocalPosition(
            {0.8f * static_cast<float>(i) - 0.4f * static_cast<float>(barNum) + 0.4f, 0, 0});
        if (auto* cube = obj->Cube())
            cube->color = useGradient
                              ? gradient.Evaluate(static_cast<float>(i + 1) / static_cast<float>(barNum))
                              : colors[5];
        soundBarObjs.push_back(obj);
    }
    halfBarsValue = barNum / 2;
}

void SoundBarList::LateUpdate() {
    const float dt = Engine::Time::deltaTime;
    if (lerpColor) {
        timeChange -= dt;
        if (timeChange < 0.0f) NextColor();
        ChangeColor();
    } else if (!useGradient) {
        for (auto& b : soundBarObjs)
            if (b && b->Cube()) b->Cube()->color = colors[5];
    }
    // Only powers of two from 64 up are read: 512 & 511 is 0, while 500 & 499 is not. Otherwise
    // the zeroed buffers let the bars sink to rest.
    if (audioSource && (maxSamples & (maxSamples - 1)) == 0 && maxSamples >= 64) {
        audioSource->GetSpectrumData(spectrumLeftData, 0, Engine::FFTWindow::Blackman);
        audioSource->GetSpectrumData(spectrumRightData, 1, Engine::FFTWindow::Blackman);
    } else {
        std::fill(spectrumLeftData.begin(), spectrumLeftData.end(), 0.0f);
        std::fill(spectrumRightData.begin(), spectrumRightData.end(), 0.0f);
    }
    ApplySpectrum(dt);
}

float SoundBarList::NextScale(float current, float value, float deltaTime) {
    float target = std::min(value * 120.0f, kMaxBarScale);
    float candidate = Engine::Mathf::Lerp(current, target, deltaTime * 50.0f);
    // Rising: value 0.1 aims at 12, so at 0.016 s a bar at 1 goes 0.8 of the way, to 9.8. When the
    // aim is lower, the bar eases toward 1 instead of the aim, so silence does not flatten it to
    // 0.
    if (candidate >= current) return candidate;
    return Engine::Mathf::Lerp(current, 1.0f, deltaTime * 3.0f);
}

SoundBarList::BarSource SoundBarList::SourceOfBar(int i) const {
    if (i < halfBarsValue) return {0, halfBarsValue - 1 - i};
    return {1, i - halfBarsValue};
}

void SoundBarList::ApplySpectrum(float deltaTime) {
    const int n = static_cast<int>(soundBarObjs.size());
    auto apply = [&](int barIndex, const std::vector<float>& data, int bin) {
        if (barIndex < 0 || barIndex >= n || bin >= static_cast<int>(data.size())) return;
        SoundBarObj* b = soundBarObjs[static_cast<size_t>(barIndex)].get();
        if (!b) return;
        Engine::Transform* t = b->transform();
        Engine::Vector3 s = t->localScale();
        s.y = NextScale(s.y, data[static_cast<size_t>(bin)], deltaTime);
        t->setLocalScale(s);
    };
    for (int j = 0; j < halfBarsValue; ++j) {
        apply(halfBarsValue - 1 - j, spectrumLeftData, j);
        apply(halfBarsValue + j, spectrumRightData, j);
    }
}

void SoundBarList::NextColor() {
    timeChange = colorIntervalTime;
    lerpColor = true;
    // Wraps from the last colour to the first.
    posColor = (posColor + 1) % static_cast<int>(colors.size());
}

void SoundBarList::ChangeColor() {
    if (soundBarObjs.empty() || !soundBarObjs[0] || !soundBarObjs[0]->Cube()) return;
    // A share of what is left, so the change slows as it nears the colour; a time of 0 jumps there
    // at once.
    float f = colorLerpTime > 0.0f ? Engine::Time::deltaTime / colorLerpTime : 1.0f;
    Engine::Color c =
        Engine::Color::Lerp(soundBarObjs[0]->Cube()->color, colors[static_cast<size_t>(posColor)], f);
    c.a = 1.0f;
    for (auto& b : soundBarObjs)
        if (b && b->Cube()) b->Cube()->color = c;
}
