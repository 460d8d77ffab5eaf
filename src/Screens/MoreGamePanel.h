#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Ref.h"
#include "Panel/UIBase.h"
#include "Promotion/AppData.h"

namespace Engine {
class RectTransform;
class SceneObject;
class Transform;
}  // namespace Engine

// The more-games dialog (MOREGAME): a scrolling grid of the maker's other apps, `col` to a row,
// built once on the first opening from the catalogue as it stands then. The icons appear one
// by one, one every 0.2 s. Closing it tells the main menu to redraw its red dots, since tapping
// an app there clears its new-app mark.
class MoreGamePanel : public UIBase {
public:
    static constexpr const char* kTemplate = "UIPanel/MoreGamePanel";
    static constexpr float kAddInterval = 0.2f;

    std::vector<std::shared_ptr<AppData>> appList;
    std::string iconPrefab;                      // template of one icon with its AppIcon
    Engine::Ref<Engine::RectTransform> content;  // the scrolling grid
    float iconHeight = 136;                      // one grid row
    int col = 3;                                 // icons per row
    int index = 0;                               // the next app to add
    float delayTime = 0;                         // since the last icon was added

    void Start() override;
    void Update() override;
    void OnHide(bool animation) override;
    void CloseClick();

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();
    // `--show MOREGAME`: the grid, opened once the catalogue has been fetched, as the main menu's
    // button opens it.
    static void RegisterPreview();

private:
    void AddIcon();

    Engine::Ref<Engine::SceneObject> empty_;  // said when there is no app to show
};
