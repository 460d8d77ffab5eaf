/*
 * Chooses the size and face for each kind of text and sets up canvases to the reference layout.
 * FontFor picks between two faces through IsBold, and BoldFont keeps its loaded face in a static
 * that all callers share. MakeCanvas leaves the scaling rule to ExpandScaler.
 */
#include "Panel/UIStyle.h"

#include <string>

#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/Font.h"

int UIStyle::FontSize(TextStyle style) {
    switch (style) {
        case TextStyle::Title:
            return kTitleSize;
        case TextStyle::Heading:
            return kHeadingSize;
        case TextStyle::Body:
            return kBodySize;
        case TextStyle::Caption:
            return kCaptionSize;
        case TextStyle::Number:
            return kNumberSize;
        case TextStyle::Button:
            return kButtonSize;
        case TextStyle::Badge:
            return kBadgeSize;
    }
    // Reached only by a value outside the enum.
    return kBodySize;
}

bool UIStyle::IsBold(TextStyle style) {
    // Named by exception, so a new kind of text is bold unless it is added here.
    return style != TextStyle::Body && style != TextStyle::Caption;
}

std::shared_ptr<Engine::Font> UIStyle::RegularFont() {
    return Engine::Font::Default();
}

std::shared_ptr<Engine::Font> UIStyle::BoldFont() {
    static std::shared_ptr<Engine::Font> bold;
    static std::string triedRoot;
    if (bold) return bold;
    // A miss is tried again only once the resource folder has changed (tests switch it).
    if (triedRoot != Engine::Resources::Root()) {
        // Noted before the search, so a missing file is not looked for on every call.
        triedRoot = Engine::Resources::Root();
        if (Engine::Resources::FindFile(kBoldFontPath, {".ttf", ".otf"}))
            bold = Engine::Font::Load(kBoldFontPath);
    }
    // The regular face is not stored in bold, which leaves a later call free to load the real one.
    return bold ? bold : RegularFont();
}

std::shared_ptr<Engine::Font> UIStyle::FontFor(TextStyle style) {
    return IsBold(style) ? BoldFont() : RegularFont();
}

void UIStyle::ExpandScaler(Engine::CanvasScaler& scaler) {
    scaler.uiScaleMode = Engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {kReferenceWidth, kReferenceHeight};
    // Expand takes the smaller of the two ratios: a 1080 x 2400 screen gives 1.5 and 1.875, so the
    // scale is 1.5 and the canvas 720 x 1600.
    scaler.screenMatchMode = Engine::CanvasScaler::ScreenMatchMode::Expand;
}

void UIStyle::MakeCanvas(Engine::SceneObject* object, int sortingOrder) {
    if (!object) return;
    // Existing components are reused, so a second call on the same object only sets their values
    // again.
    auto* canvas = object->GetComponent<Engine::Canvas>();
    if (!canvas) canvas = object->AddComponent<Engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    auto* scaler = object->GetComponent<Engine::CanvasScaler>();
    if (!scaler) scaler = object->AddComponent<Engine::CanvasScaler>();
    ExpandScaler(*scaler);
}
