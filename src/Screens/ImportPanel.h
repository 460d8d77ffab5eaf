#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "Engine/Core/Ref.h"
#include "Panel/UIBase.h"
#include "Records/OwnSongProgress.h"

class MyButton;
class UIProgressBar;
namespace Engine {
class CanvasGroup;
class SceneObject;
class Text;
class Transform;
}  // namespace Engine

// The dialog that follows the making of a level from a player's own song (panel IMPORT). While
// the import works it shows the file, what is being done and a bar with a percentage that only
// climbs; then either the new song with "Play" and "OK", or what went wrong with "OK".
//
//   ImportPanel::Open([importer] { return importer->Progress(); },
//                     [](const std::string& song) { /* start a run of it */ });
//
// The panel asks the poller for the import's state every frame. Once the import is done or has
// failed it stops asking: the outcome stays until the player closes it. While the import works
// the back key leaves the panel open (the import goes on and there is nothing to go back to);
// on the outcome it does what "OK" does.
class ImportPanel : public UIBase {
public:
    using Poll = std::function<OwnSongProgress()>;
    using PlayAction = std::function<void(const std::string& songName)>;
    enum class View { Working, Done, Failed };

    static constexpr const char* kTemplatePath = "UIPanel/ImportPanel";
    static constexpr const char* kWorkingTitle = "Making your song";
    static constexpr const char* kDoneTitle = "Added to My songs";
    static constexpr const char* kFailedTitle = "Could not make a level";
    static constexpr const char* kWhereText = "Find it in the song list under My songs";
    // Shown for a failure that came without words of its own.
    static constexpr const char* kNoReason = "Something went wrong while making the level.";
    // Longer file names lose their middle, so the name keeps its start and its extension.
    static constexpr size_t kMaxFileNameChars = 44;
    // How fast the shown fraction closes on the poll's: this share of the gap per second, and at
    // least kMinClimbPerSecond, never past the highest fraction seen.
    static constexpr float kCatchUpPerSecond = 6.0f;
    static constexpr float kMinClimbPerSecond = 0.25f;

    // Set by the template.
    Engine::Ref<Engine::Text> titleText;
    Engine::Ref<Engine::Text> fileText;
    Engine::Ref<Engine::Text> stageText;
    Engine::Ref<Engine::Text> percentText;
    Engine::Ref<UIProgressBar> progressBar;
    Engine::Ref<Engine::Text> songText;
    Engine::Ref<Engine::Text> errorText;
    Engine::Ref<Engine::Text> failedFileText;
    Engine::Ref<MyButton> playBtn;
    Engine::Ref<MyButton> doneOkBtn;
    Engine::Ref<MyButton> failedOkBtn;
    Engine::Ref<Engine::SceneObject> workNode;
    Engine::Ref<Engine::SceneObject> doneNode;
    Engine::Ref<Engine::SceneObject> failNode;
    Engine::Ref<Engine::SceneObject> doneBadge;
    Engine::Ref<Engine::SceneObject> failBadge;

    // Opens the panel over whatever is on screen and follows the import `poll` reports; "Play"
    // closes it and calls `onPlay` with the new song's name. Returns the panel (null when it
    // could not be made).
    static ImportPanel* Open(Poll poll, PlayAction onPlay);

    // Every opening starts on the working view at 0 %.
    void RefreshUI() override;
    void Update() override;

    // The buttons and the back key.
    void PlayClick();
    void OkClick();
    void BackKey();

    View view() const { return view_; }
    // The fraction the bar shows (0..1).
    float shownFraction() const { return shown_; }

    // The percentage shown for a fraction: whole percent, rounded down, so 100 % is only shown
    // for a finished import.
    static std::string PercentText(float fraction);
    // `name` cut to at most `maxChars` characters by taking out its middle ("Long na...me.mp3").
    static std::string ShortFileName(const std::string& name, size_t maxChars = kMaxFileNameChars);

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();
    // `--show IMPORT` (working, at about 40 %), `--show IMPORT_DONE`, `--show IMPORT_FAILED`.
    static void RegisterPreview();

private:
    // Shows what the poll says; the bar moves `dt` seconds' worth towards it (0: straight there).
    void Follow(const OwnSongProgress& p, float dt, bool animate);
    void ShowView(View v, bool animate);
    void Close();

    Poll poll_;
    PlayAction onPlay_;
    View view_ = View::Working;
    bool settled_ = false;  // Done or Failed reached: no more polling
    float target_ = 0;      // the highest fraction the poll has reported
    float shown_ = 0;
    std::string song_;
};
