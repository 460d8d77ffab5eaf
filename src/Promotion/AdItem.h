#pragma once
#include <string>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

namespace Engine {
class RectTransform;
class Text;
class Transform;
}  // namespace Engine
class AppIcon;

// A list row showing one promoted app: its icon (taking turns with its GIF), name and
// description, and a "GET" chip. The song list and the results screen give it the next app of
// the catalogue's rotation with RereshData; a tap anywhere on it opens the app's store page.
class AdItem : public Engine::Component {
public:
    static constexpr const char* kTemplate = "Prefabs/AdItem";

    Engine::Ref<Engine::Text> nameText;
    Engine::Ref<Engine::Text> descripText;
    Engine::Ref<AppIcon> appIcon;

    // The icon loads its next app; the texts follow the app it now shows.
    void RereshData();
    void LinkToAppStore();

    // The row, filling `parent` (a list row's slot, kRowHeight high at the reference).
    static AdItem* Build(Engine::Transform* parent, const std::string& name = "AdItem");
    // "Prefabs/AdItem": a row 656 x 140, the width of a screen's column less its padding.
    static void RegisterTemplate();

private:
    static AdItem* Fill(Engine::RectTransform* root);
};
