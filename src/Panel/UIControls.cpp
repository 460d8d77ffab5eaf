#include "Panel/UIControls.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Art/PanelArt.h"
#include "Art/UIIcons.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIKit.h"
#include "Panel/UIPressScale.h"
#include "Panel/UIProgressBar.h"
#include "Panel/UISlider.h"
#include "Panel/UISpinner.h"
#include "Panel/UITabBar.h"
#include "Panel/UIToggle.h"

using Engine::Color;
using Engine::Image;
using Engine::RectTransform;
using Engine::Transform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

// A white disc with a soft shadow: the knob of sliders and switches.
RectTransform* Knob(Transform* parent, float size) {
    auto* knob = UIKit::Node("knob", parent, {0.5f, 0.5f}, {}, {size, size});
    UIKit::Shadow(knob, UIStyle::kFloatShadow, UIStyle::PillRadius(size));
    UIKit::Rounded(UIKit::Stretch("face", knob), Pal::textPrimary, UIStyle::PillRadius(size))->raycastTarget =
        false;
    return knob;
}

// An element that catches touches over its whole rectangle without showing anything.
void TouchArea(RectTransform* rt) {
    rt->gameObject()->AddComponent<Image>()->setColor(Color::clear());
}

}  // namespace

UITabBar* UIControls::TabBar(Transform* parent, const std::vector<std::string>& captions, float width,
                             float height, const std::string& name) {
    auto* root = UIKit::Node(name, parent, {0.5f, 0.5f}, {}, {width, height});
    auto* bar = root->gameObject()->AddComponent<UITabBar>();
    auto* line = UIKit::BottomStrip("baseline", root, 2);
    auto* lineImg = line->gameObject()->AddComponent<Image>();
    lineImg->setColor(Color{1, 1, 1, 0.08f});
    lineImg->raycastTarget = false;

    const int n = std::max(static_cast<int>(captions.size()), 1);
    const float w = width / n;
    const float pad = 2 * UIStyle::Space::xs;
    std::vector<RectTransform*> tabRects;
    std::vector<Engine::Text*> labels;
    std::vector<float> naturals;
    float total = 0;
    for (int i = 0; i < static_cast<int>(captions.size()); ++i) {
        auto* tab = UIKit::Node("tab" + std::to_string(i), root, {0.5f, 0.5f}, {}, {w, height});
        TouchArea(tab);
        auto* button = tab->gameObject()->AddComponent<MyButton>();
        button->transition = Engine::Button::Transition::None;
        tab->gameObject()->AddComponent<UIPressScale>()->pressedScale = 0.97f;
        auto* caption = UIKit::Label(tab, "Text", captions[i], TextStyle::Body, bar->normalColor);
        // Measured in the bold face, which runs wider.
        caption->setFont(UIStyle::BoldFont());
        const float natural = std::ceil(caption->preferredWidth()) + 4;
        naturals.push_back(natural);
        total += natural + pad;
        tabRects.push_back(tab);
        labels.push_back(caption);
        bar->tabs.push_back(button);
    }
    // Each tab is as wide as its caption and an equal share of the room left, so long and short
    // captions keep one size. When they cannot all fit, every caption takes the one smaller size
    // the row needs (never below three fifths of the body size): tabs in two sizes look broken.
    if (total > width && !labels.empty()) {
        // From the size the share suggests down, until the row fits (widths do not scale exactly
        // with the size: rounding, kerning).
        const int body = labels.front()->fontSize();
        for (int size = static_cast<int>(std::floor(body * width / total)); size >= body * 3 / 5; --size) {
            total = 0;
            for (size_t i = 0; i < labels.size(); ++i) {
                labels[i]->setFontSize(size);
                naturals[i] = std::ceil(labels[i]->preferredWidth()) + 4;
                total += naturals[i] + pad;
            }
            if (total <= width) break;
        }
    }
    const float squeeze = total > width ? width / total : 1.0f;  // only at the smallest size
    const float spare = total < width ? (width - total) / n : 0.0f;
    float x = -width / 2;
    for (size_t i = 0; i < labels.size(); ++i) {
        Engine::Text* caption = labels[i];
        const float tabWidth = (naturals[i] + pad) * squeeze + spare;
        tabRects[i]->setSizeDelta({tabWidth, height});
        tabRects[i]->setAnchoredPosition({x + tabWidth / 2, 0});
        x += tabWidth;
        const float room = tabWidth - pad;
        caption->rectTransform()->setSizeDelta(
            {std::min(naturals[i], room), caption->rectTransform()->sizeDelta().y});
        if (naturals[i] > room) {
            // Even at the smallest size this one is too wide: it shrinks further by itself.
            caption->setResizeTextForBestFit(true);
            caption->setResizeTextMaxSize(caption->fontSize());
            caption->setResizeTextMinSize(std::max(1, caption->fontSize() * 3 / 5));
        }
    }
    // Under the tabs, the same anchor as theirs so it can take a tab's x as it is.
    auto* underline = UIKit::Node("underline", root, {0.5f, 0.5f}, {0, -height / 2 + 5}, {w * 0.46f, 6});
    UIKit::Rounded(underline, Pal::accent, 3)->raycastTarget = false;
    bar->underline = underline;
    underline->setLocalScale({0, 1, 1});
    bar->BindTabs();
    return bar;
}

UISlider* UIControls::Slider(Transform* parent, float width, const std::string& name, Color fillColour) {
    const float knobSize = UIStyle::kSliderKnob;
    // The touch area reaches half a knob past both ends, so the knob is easy to catch there.
    auto* root = UIKit::Node(name, parent, {0.5f, 0.5f}, {}, {width + knobSize, UIStyle::kSliderHeight});
    TouchArea(root);
    auto* slider = root->gameObject()->AddComponent<UISlider>();
    auto* track = UIKit::Node("track", root, {0.5f, 0.5f}, {}, {width, UIStyle::kSliderTrack});
    UIKit::Rounded(track, Pal::well, UIStyle::PillRadius(UIStyle::kSliderTrack))->raycastTarget = false;
    auto* fill = UIKit::Stretch("fill", track);
    UIKit::Rounded(fill, fillColour, UIStyle::PillRadius(UIStyle::kSliderTrack))->raycastTarget = false;
    auto* knob = Knob(track, knobSize);
    slider->track = track;
    slider->fill = fill;
    slider->knob = knob;
    slider->setValue(0);
    return slider;
}

UIToggle* UIControls::Toggle(Transform* parent, const std::string& name) {
    const Vector2 size = UIStyle::kToggleSize;
    auto* root = UIKit::Node(name, parent, {0.5f, 0.5f}, {}, size);
    auto* toggle = root->gameObject()->AddComponent<UIToggle>();
    auto* button = root->gameObject()->AddComponent<MyButton>();
    root->gameObject()->AddComponent<UIPressScale>();
    auto* track =
        UIKit::Rounded(UIKit::Stretch("track", root), toggle->offColor, UIStyle::PillRadius(size.y));
    button->setTargetGraphic(track);
    const float knobSize = size.y - 12;
    auto* knob = Knob(root, knobSize);
    toggle->button = button;
    toggle->track = track;
    toggle->knob = knob;
    toggle->knobTravel = (size.x - size.y) / 2;
    toggle->BindButton();
    toggle->setIsOn(false);
    return toggle;
}

UIProgressBar* UIControls::ProgressBar(Transform* parent, float width, float height, Color fillColour,
                                       const std::string& name) {
    auto* root = UIKit::Node(name, parent, {0.5f, 0.5f}, {}, {width, height});
    auto* bar = root->gameObject()->AddComponent<UIProgressBar>();
    UIKit::Rounded(root, Pal::well, UIStyle::PillRadius(height))->raycastTarget = false;
    bar->inset = std::max(2.0f, std::round(height * 0.12f));
    auto* fill = UIKit::Stretch("fill", root);
    UIKit::Rounded(fill, fillColour, UIStyle::PillRadius(height - 2 * bar->inset))->raycastTarget = false;
    // A light line along the fill's top: it reads as a rounded, lit tube.
    auto* sheen = UIKit::TopStrip("sheen", fill, std::max(2.0f, std::round(height * 0.18f)), height * 0.14f,
                                  height * 0.3f);
    UIKit::Rounded(sheen, Color{1, 1, 1, 0.35f}, 2)->raycastTarget = false;
    bar->track = root;
    bar->fill = fill;
    bar->setValue(0);
    return bar;
}

UIProgressBar* UIControls::ChestBar(Transform* parent, float width, const std::string& name) {
    constexpr int kSteps = 4;
    const float height = 30;
    UIProgressBar* bar = ProgressBar(parent, width, height, Pal::coinGold, name);
    bar->steps = kSteps;
    auto* root = static_cast<RectTransform*>(bar->transform());
    for (int i = 1; i < kSteps; ++i) {
        auto* tick = UIKit::Node("tick" + std::to_string(i), root, {static_cast<float>(i) / kSteps, 0.5f}, {},
                                 {12, 12});
        auto* img = UIKit::Rounded(tick, Color{1, 1, 1, 0.28f}, 6);
        img->raycastTarget = false;
        bar->ticks.push_back(img);
    }
    // The chest waits at the end of the bar, over its rounded end.
    auto* chest = UIKit::Icon(root, "chest", UIIcons::kChest, 104);
    auto* crt = chest->rectTransform();
    crt->setAnchorMin({1, 0.5f});
    crt->setAnchorMax({1, 0.5f});
    crt->setAnchoredPosition({20, 6});
    // The percentage bubble above the fill's end.
    auto* marker = UIKit::Node("percent", root, {0, 1}, {0, 34}, {88, 42});
    UIKit::Shadow(marker, UIStyle::kFloatShadow, UIStyle::PillRadius(42));
    UIKit::Rounded(UIKit::Stretch("bubble", marker), Pal::textPrimary, UIStyle::PillRadius(42))
        ->raycastTarget = false;
    // As big as the bubble, so "100%" fits as well as "0%".
    auto* pct = UIKit::Label(marker, "Text", "0%", TextStyle::Badge, Pal::textOnLight,
                             Engine::TextAnchor::MiddleCenter, {88, 42});
    pct->setFontSize(22);
    bar->marker = marker;
    bar->setValue(0);
    return bar;
}

Image* UIControls::CountdownRing(Transform* parent, float diameter, float thickness, Color colour,
                                 const std::string& name) {
    auto* root = UIKit::Node(name, parent, {0.5f, 0.5f}, {}, {diameter, diameter});
    const int r = static_cast<int>(std::round(diameter / 2));
    const int w = static_cast<int>(std::round(thickness));
    auto* back = root->gameObject()->AddComponent<Image>();
    back->setSprite(PanelArt::Ring(r, w));
    back->setColor(Color{1, 1, 1, 0.14f});
    back->raycastTarget = false;
    auto* front = UIKit::Stretch("fill", root)->gameObject()->AddComponent<Image>();
    front->setSprite(PanelArt::Ring(r, w));
    front->setType(Image::Type::Filled);
    front->setFillMethod(Image::FillMethod::Radial360);
    front->setFillOrigin(static_cast<int>(Image::Origin360::Top));
    front->setFillClockwise(true);
    front->setColor(colour);
    front->raycastTarget = false;
    return front;
}

Image* UIControls::Spinner(Transform* parent, float size, Color colour, const std::string& name) {
    auto* img = UIKit::Icon(parent, name, UIIcons::kSpinner, size, colour);
    img->gameObject()->AddComponent<UISpinner>();
    return img;
}
