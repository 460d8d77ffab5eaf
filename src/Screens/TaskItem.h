#pragma once
#include <array>
#include <memory>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Color.h"

class MyButton;
class TaskData;
class UIProgressBar;
namespace Engine {
class Image;
class SceneObject;
class Text;
class Transform;
struct Sprite;
}  // namespace Engine

// One row of the task list: what the task counts, its description with the current target, a
// progress bar with "value/target", the reward, and the claim button (or, for a daily task
// claimed today, the completed mark).
class TaskItem : public Engine::Component {
public:
    static constexpr const char* kTemplatePath = "Prefabs/TaskItem";
    static constexpr float kRowHeight = 164;
    static constexpr float kTipSeconds = 1.5f;

    // The two looks of the claim button and of the bar: [0] target not met, [1] met.
    struct ButtonLook {
        Engine::Color face;
        Engine::Color lip;
        Engine::Color text;
    };

    // Set by the template.
    Engine::Ref<Engine::Image> icon;
    std::array<std::shared_ptr<Engine::Sprite>, 6> iconSp;  // by task type 1 .. 6
    Engine::Ref<UIProgressBar> progress;
    std::array<Engine::Color, 2> progressSp{};  // the bar's fill
    Engine::Ref<Engine::Image> rewardIcon;
    std::array<std::shared_ptr<Engine::Sprite>, 2> rewardSp;  // coins, energy
    Engine::Ref<Engine::SceneObject> compeletIcon;
    Engine::Ref<Engine::Text> desText;
    Engine::Ref<Engine::Text> progressText;
    Engine::Ref<Engine::Text> valueText;
    Engine::Ref<MyButton> getBtn;
    std::array<ButtonLook, 2> btnSp{};

    TaskData* curData = nullptr;

    void InitData(TaskData* data, int index);
    void RefreshData();
    // The claim button: pays a reached task, else only the tap.
    void BtnGetClick();

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();
};
