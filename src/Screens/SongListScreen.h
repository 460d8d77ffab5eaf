#pragma once
#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"
#include "Panel/UIBase.h"
#include "Screens/IMenuMusic.h"

class SongListView;
class UITabBar;
namespace Engine {
class SceneObject;
class Transform;
}  // namespace Engine

// The song list on a screen of its own: a header, the five tabs and the list, with the menu music
// behind it. The main menu holds the same list in its own layout; this screen shows the list
// without the menu, for a look at it and for tests.
class SongListScreen : public UIBase, public IMenuMusic {
public:
    static constexpr const char* kTemplatePath = "UIPanel/SongListScreen";

    Engine::Ref<SongListView> songListView;
    Engine::Ref<UITabBar> tabs;
    int curSongType = 1;

    void Start() override;
    // Every showing: the music plays and the rows' grades are redrawn.
    void RefreshUI() override;
    // Shows a tab (0 new, 1 all, 2 hot, 3 favourite); the tab shown already is not reloaded.
    void ShowSongList(int index);

    void PlayMusic() override;
    void StopMusic() override;

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();
    // Builds the screen on the panel manager's canvas and shows it.
    static SongListScreen* Open();
    // Opens it on `tab`; with `preview`, the first song's preview starts once the rows are in.
    static SongListScreen* ShowPreview(int tab, bool preview);
    // `--show SONGLIST` (the all-songs tab) and `--show SONGLIST_PREVIEW` (the first song's
    // preview playing, fetched from the content server).
    static void RegisterPreview();

private:
    Engine::Routine PreviewFirstSong();
    bool isInit_ = false;
};
