#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/Ref.h"
#include "Panel/UIBase.h"
#include "Profile/RunHistory.h"

namespace Engine {
class RectTransform;
class SceneObject;
class Text;
class Transform;
}  // namespace Engine

// The run history on a screen of its own: for one song (the most recently played first; the
// song button steps through the others) its best run, its last runs, and the timing of the
// chosen run drawn as a chart: one bar per landing, up for late, down for early, in the colour of
// its judgement. Tapping a run shows its timing.
class HistoryScreen : public UIBase {
public:
    static constexpr const char* kTemplatePath = "UIPanel/HistoryScreen";
    static constexpr int kRunsShown = 6;
    // The chart's vertical reach, in ms either way: at least this, more when a landing was further off.
    static constexpr double kChartMinRangeMs = 5;

    Engine::Ref<Engine::Text> songTitle;
    Engine::Ref<Engine::Text> bestLine;
    Engine::Ref<Engine::Text> chartTitle;
    Engine::Ref<Engine::SceneObject> emptyNote;
    Engine::Ref<Engine::RectTransform> chartPlot;
    Engine::Ref<Engine::RectTransform> runList;
    Engine::Ref<Engine::SceneObject> songButton;

    // Every showing reads the history anew.
    void RefreshUI() override;
    // Shows song `index` of the songs with runs (wraps around), its latest run in the chart.
    void ShowSong(int index);
    // Draws run `id`'s timing in the chart.
    void ShowRun(int64_t id);

    int songIndex() const { return songIndex_; }
    int64_t chartedRun() const { return chartedRun_; }
    // The songs shown, and the bars of the chart (landing by landing: signed height, units).
    const std::vector<std::string>& songs() const { return songs_; }
    const std::vector<float>& barHeights() const { return barHeights_; }

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();
    // Builds the screen on the panel manager's canvas and shows it. Its back button and the back
    // key close it and open the menu.
    static HistoryScreen* Open();
    void Close();
    // `--show HISTORY`: the screen over the data folder's history, with sample runs recorded into
    // it (it wants a data folder of its own, --data-dir).
    static void RegisterPreview();

private:
    void BuildRows(const std::vector<RunHistory::Summary>& runs);

    std::vector<std::string> songs_;
    std::vector<float> barHeights_;
    int songIndex_ = 0;
    int64_t chartedRun_ = 0;
};
