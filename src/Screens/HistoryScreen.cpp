/*
 * Shows the run history one song at a time: the song's best run, a list of its recent runs, and a
 * bar chart of how early or late the landings of one run were. RefreshUI rereads the list of
 * songs, ShowSong picks one and fills the lines and rows, and ShowRun loads a single run and draws
 * it; a tap on a row goes straight to ShowRun. Rows hold run ids rather than runs, so charting
 * looks the run up again and copes with not finding it. The template has to be registered before
 * it is instantiated, which Open sees to, and Close destroys the screen instead of keeping it for
 * reuse.
 */
#include "Screens/HistoryScreen.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Art/UIIcons.h"
#include "Catalogue/DataManager.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/DateTime.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIButtons.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Records/Judgement.h"
#include "Records/SongData.h"
#include "Records/TextFormat.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

constexpr float kInner = UIStyle::kColumnWidth - 2 * UIStyle::kScreenPadding;  // 656
constexpr float kChartHeight = 360;
// The zero line halves this, so a bar has at most 110 units above or below it.
constexpr float kPlotHeight = 220;
constexpr float kRowHeight = 104;
constexpr float kRowGap = UIStyle::Space::s;

// Both anchors meet in one point, so the element keeps its own size instead of stretching with its
// parent; pos is the way from that point to the pivot, with negative y going down.
void Pin(RectTransform* rt, Vector2 anchor, Vector2 pivot, Vector2 pos) {
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setPivot(pivot);
    rt->setAnchoredPosition(pos);
}

// Takes a time in whole seconds and keeps the first 16 characters of its text form.
std::string When(int64_t playedAt) {
    return Engine::DateTime::FromTimeT(static_cast<std::time_t>(playedAt)).ToString().substr(0, 16);
}

// Filled stars come first, then hollow ones, three in all: 2 gives two filled and one hollow. A
// count above 3 still gives three filled, and one below 0 gives none.
std::string Stars(int n) {
    std::string s;
    for (int i = 0; i < 3; ++i) s += i < n ? "\u2605" : "\u2606";
    return s;
}

// Empties a container before it is filled again; null is accepted. Counting down keeps the indices
// still to visit valid even if a child leaves the list on the way.
void Clear(Engine::Transform* t) {
    if (!t) return;
    // Hidden at once, gone at the end of the frame.
    for (int i = t->childCount() - 1; i >= 0; --i) {
        t->GetChild(i)->gameObject()->SetActive(false);
        Engine::Destroy(t->GetChild(i)->gameObject());
    }
}

}  // namespace

// The position in the list outlives the reread; if the list has become shorter, ShowSong wraps it
// back into range.
void HistoryScreen::RefreshUI() {
    songs_ = RunHistory::Shared().Songs();
    ShowSong(songIndex_);
}

// Takes any index and wraps it, so the caller can ask for the current one plus one without knowing
// how many songs there are. An empty history must return early, since the wrap below divides by
// the number of songs.
void HistoryScreen::ShowSong(int index) {
    const bool any = !songs_.empty();
    if (emptyNote) emptyNote->SetActive(!any);
    if (songButton) songButton->SetActive(songs_.size() > 1);
    if (!any) {
        if (songTitle) songTitle->setText("No runs yet");
        if (bestLine) bestLine->setText("");
        if (chartTitle) chartTitle->setText("");
        Clear(chartPlot.get());
        Clear(runList.get());
        barHeights_.clear();
        chartedRun_ = 0;
        return;
    }
    const int n = static_cast<int>(songs_.size());
    // The second modulo brings negative values into range: with 3 songs, 3 becomes 0, and -1
    // becomes -1 + 3 = 2.
    songIndex_ = ((index % n) + n) % n;
    const std::string& song = songs_[static_cast<size_t>(songIndex_)];
    if (songTitle) songTitle->setText(song);
    if (bestLine) {
        const auto best = RunHistory::Shared().Best(song);
        bestLine->setText(best ? "Best " + TextFormat::FormatN0(best->score) + "   " + Stars(best->stars) +
                                     "   " + When(best->playedAt)
                               : "");
    }
    const auto runs = RunHistory::Shared().Recent(song, kRunsShown);
    BuildRows(runs);
    // The chart opens on the first run of the list; id 0 stands for no run and leaves the chart
    // blank.
    ShowRun(runs.empty() ? 0 : runs.front().id);
}

// Rebuilds the list from nothing. Rows are placed by hand from the top down, the row i at -i times
// the row height plus the gap.
void HistoryScreen::BuildRows(const std::vector<RunHistory::Summary>& runs) {
    Clear(runList.get());
    if (!runList) return;
    float y = 0;
    for (const RunHistory::Summary& r : runs) {
        auto row = UIKit::ListRow(runList.get(), "run" + std::to_string(r.id), y, kRowHeight);
        row.thumb->gameObject()->SetActive(false);
        // No picture: the texts take its place, and a failed run's line has the room it needs.
        for (Engine::Text* t : {row.title, row.subtitle}) {
            // Only the left edge moves; the vertical offset is written back as it was.
            RectTransform* rt = t->rectTransform();
            rt->setOffsetMin({UIStyle::Space::l, rt->offsetMin().y});
        }
        row.title->setText(When(r.playedAt));
        // The mode only where it is not the plain one.
        std::string mode = r.mode == "normal" ? "" : r.mode + "  ";
        if (!r.cleared) mode += "failed  ";
        row.subtitle->setText(Stars(r.stars) + "  " + mode + std::to_string(r.perfect) + " perfect, " +
                              std::to_string(r.cool) + " cool");
        auto* score = UIKit::Label(row.trailing, "score", TextFormat::FormatN0(r.score), TextStyle::Number,
                                   Pal::textPrimary, Engine::TextAnchor::MiddleRight, {200, 50});
        Pin(score->rectTransform(), {1, 0.5f}, {1, 0.5f}, {0, 0});
        auto* button = row.root->gameObject()->AddComponent<MyButton>();
        // The listener outlives the vector that r refers to, so it captures a copy of the id.
        const int64_t id = r.id;
        button->onClick.AddListener([this, id] {
            if (auto* audio = AudioManager::Instance()) audio->PlaySound(MusicName::btn);
            ShowRun(id);
        });
        y -= kRowHeight + kRowGap;
    }
}

// Draws one run's landings. The old chart and its state are dropped before the lookup, so a run
// that can't be found leaves no bars of the previous one behind. An id of 0 clears the title
// silently, while a positive id without a run says so there.
void HistoryScreen::ShowRun(int64_t id) {
    Clear(chartPlot.get());
    barHeights_.clear();
    chartedRun_ = 0;
    const auto run = id > 0 ? RunHistory::Shared().Find(id) : std::nullopt;
    if (!run || !chartPlot) {
        if (chartTitle) chartTitle->setText(id > 0 ? "This run could not be read" : "");
        return;
    }
    chartedRun_ = id;
    // The scale grows with the worst landing but does not shrink below the minimum range, so a
    // very even run isn't blown up to look erratic.
    double reach = kChartMinRangeMs;
    double sum = 0;
    for (const auto& l : run->landings) {
        reach = std::max(reach, std::fabs(l.errorMs));
        sum += l.errorMs;
    }
    // Rounded up to a multiple of 5 so that the edge labels are whole numbers: a worst error of
    // 12.3 ms gives ceil(2.46) x 5 = 15.
    reach = std::ceil(reach / 5.0) * 5.0;
    const size_t count = run->landings.size();
    if (chartTitle) {
        // The sum is signed, so early and late landings cancel out: -10 and +4 average to 3.0 ms
        // early. The sign is shown as a word, and a run without landings gets 0 instead of a
        // division by zero.
        const double mean = count ? sum / static_cast<double>(count) : 0.0;
        char line[96];
        std::snprintf(line, sizeof line, "Timing: %zu landings, on average %.1f ms %s", count,
                      std::fabs(mean), mean < 0 ? "early" : "late");
        chartTitle->setText(line);
    }
    // The plot: a zero line across the middle, ±reach at the edges, one bar per landing.
    auto* zero = UIKit::Node("zero", chartPlot.get(), {0.5f, 0.5f}, {}, {kInner - 48, 2});
    UIKit::Rounded(zero, Pal::textSecondary, 1)->raycastTarget = false;
    const float plotWidth = kInner - 48;
    // Landings share the width evenly by their order, not by their time in the song. With 64
    // landings each gets 608 / 64 = 9.5 units and a bar 6.65 wide; above 425 landings the bars
    // stay at the minimum width of 1.
    const float step = count ? plotWidth / static_cast<float>(count) : plotWidth;
    const float barWidth = std::max(1.0f, step * 0.7f);
    for (size_t i = 0; i < count; ++i) {
        const auto& l = run->landings[i];
        // Signed height, late upwards and early downwards: 7.5 ms late at a reach of 15 gives 0.5
        // x 110 = 55.
        const float h = static_cast<float>(std::clamp(l.errorMs / reach, -1.0, 1.0)) * (kPlotHeight / 2);
        // A landing right on time would have no height, so it is drawn at least 2 units tall to
        // stay visible.
        const float shown = std::max(2.0f, std::fabs(h));
        const float x = -plotWidth / 2 + step * (static_cast<float>(i) + 0.5f);
        // The node is placed by its centre, so half its height away from the middle makes it grow
        // out of the zero line.
        auto* bar = UIKit::Node("bar" + std::to_string(i), chartPlot.get(), {0.5f, 0.5f},
                                {x, (h >= 0 ? shown : -shown) / 2}, {barWidth, shown});
        UIKit::Rounded(bar, l.judgement == 0 ? Pal::accent : Pal::warn,
                       std::min(3, static_cast<int>(barWidth / 2)))
            ->raycastTarget = false;
        // Keeps the true height, not the drawn minimum, in the order of the landings.
        barHeights_.push_back(h);
    }
    auto* top =
        UIKit::Label(chartPlot.get(), "late", "late +" + std::to_string(static_cast<int>(reach)) + " ms",
                     TextStyle::Caption, Pal::textSecondary, Engine::TextAnchor::UpperLeft, {300, 32});
    // The pivots put the two labels just outside the plot, this one above its top edge and the
    // other under its bottom edge, so they don't cover bars. The inset of 24 lines them up with
    // the left end of the bars, (656 - 608) / 2.
    Pin(top->rectTransform(), {0, 1}, {0, 0}, {24, 2});
    auto* bottom =
        UIKit::Label(chartPlot.get(), "early", "early -" + std::to_string(static_cast<int>(reach)) + " ms",
                     TextStyle::Caption, Pal::textSecondary, Engine::TextAnchor::LowerLeft, {300, 32});
    Pin(bottom->rectTransform(), {0, 0}, {0, 1}, {24, -4});
}

// Lays the column out from the top down: y is the top edge of the next block and drops by that
// block's height and gap, so changing a height moves what follows it. The texts start empty and
// are filled by ShowSong and ShowRun.
Engine::SceneObject* HistoryScreen::BuildTemplate(Engine::Transform* parent) {
    auto screen = UIKit::Screen(parent, "HistoryScreen");
    auto* host = screen.root->gameObject()->AddComponent<HistoryScreen>();
    screen.Wire(host);
    // Back to the menu, by the header's button or the back key.
    host->backAction = [host] {
        if (auto* audio = AudioManager::Instance()) audio->PlaySound(MusicName::btn);
        host->Close();
    };
    UIKit::HeaderParts header = UIKit::HeaderBar(screen, "History");
    if (header.back) header.back->onClick.AddListener(host->backAction);

    float y = -UIStyle::kHeaderHeight - UIStyle::Space::m;
    // The 220 left free holds the 200 wide song button and a gap of 20, so a title stays clear of
    // the button.
    auto* title = UIKit::Label(screen.column, "songTitle", "", TextStyle::Heading, Pal::textPrimary,
                               Engine::TextAnchor::MiddleLeft, {kInner - 220, 56});
    Pin(title->rectTransform(), {0.5f, 1}, {0, 1}, {-kInner / 2, y});
    host->songTitle = title;
    auto next = UIButtons::Secondary(screen.column, "Next song", {200, 64});
    next.root->gameObject()->setName("btnNextSong");
    Pin(next.root, {0.5f, 1}, {1, 1}, {kInner / 2, y + 4});
    next.button->onClick.AddListener([host] {
        if (auto* audio = AudioManager::Instance()) audio->PlaySound(MusicName::btn);
        host->ShowSong(host->songIndex() + 1);
    });
    host->songButton = next.root->gameObject();
    y -= 56;
    auto* best = UIKit::Label(screen.column, "best", "", TextStyle::Body, Pal::coinGold,
                              Engine::TextAnchor::MiddleLeft, {kInner, 44});
    Pin(best->rectTransform(), {0.5f, 1}, {0, 1}, {-kInner / 2, y});
    host->bestLine = best;
    y -= 44 + UIStyle::Space::m;

    auto chart = UIKit::Card(screen.column, "timingChart", {kInner, kChartHeight});
    Pin(chart.root, {0.5f, 1}, {0.5f, 1}, {0, y});
    auto* chartLine = UIKit::Label(chart.root, "chartTitle", "", TextStyle::Caption, Pal::textSecondary,
                                   Engine::TextAnchor::MiddleLeft, {kInner - 48, 40});
    Pin(chartLine->rectTransform(), {0.5f, 1}, {0.5f, 1}, {0, -UIStyle::Space::m});
    host->chartTitle = chartLine;
    // Sitting 22 below the card's centre, the plot leaves 92 units above it for the chart title
    // and the late label, and 48 below it for the early label.
    auto* plot = UIKit::Node("plot", chart.root, {0.5f, 0.5f}, {0, -22}, {kInner, kPlotHeight});
    host->chartPlot = plot;
    // A child of the card and not of the plot, because clearing the plot destroys all of its
    // children and this note is switched on and off instead.
    auto* empty =
        UIKit::Label(chart.root, "emptyNote", "Finish a song and its run shows up here.", TextStyle::Body,
                     Pal::textSecondary, Engine::TextAnchor::MiddleCenter, {kInner - 48, 60});
    host->emptyNote = empty->gameObject();
    y -= kChartHeight + UIStyle::Space::l;

    auto* heading = UIKit::Label(screen.column, "lastRuns", "Last runs", TextStyle::Heading, Pal::textPrimary,
                                 Engine::TextAnchor::MiddleLeft, {kInner, 52});
    Pin(heading->rectTransform(), {0.5f, 1}, {0, 1}, {-kInner / 2, y});
    y -= 52 + UIStyle::Space::s;
    // Tall enough for six rows with their gaps.
    auto* list = UIKit::Node("runList", screen.column, {0.5f, 1}, {}, {kInner, 6 * (kRowHeight + kRowGap)});
    Pin(list, {0.5f, 1}, {0.5f, 1}, {0, y});
    host->runList = list;
    return screen.root->gameObject();
}

void HistoryScreen::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}

// Builds a new screen on each call and shows it without animation. Returns null if the template
// gives no object or the object lacks this component.
HistoryScreen* HistoryScreen::Open() {
    if (!Engine::Resources::HasTemplate(kTemplatePath)) RegisterTemplate();
    Engine::SceneObject* made =
        Engine::Resources::Instantiate(kTemplatePath, UIManager::Instance()->transform());
    auto* screen = made ? made->GetComponent<HistoryScreen>() : nullptr;
    if (screen) screen->OnShow(false);
    return screen;
}

void HistoryScreen::Close() {
    // Gone for good: the next opening builds the screen anew and reads the history again.
    gameObject()->SetActive(false);
    // The back action that leads here is held by the screen itself, so this relies on the object
    // staying alive until the end of the frame.
    Engine::Destroy(gameObject());
    if (UIManager* ui = UIManager::Current()) ui->ShowPanel(UIManager::UIType::MAIN, true);
}

namespace {

// The run history's preview records its sample runs as finished runs are recorded, so it wants a
// data folder of its own.
void RequireOwnDataFolder() {
    if (Engine::Application::persistentDataPath() == Engine::Application::DefaultPersistentDataPath())
        throw std::runtime_error(
            "the history preview records sample runs: give it a data folder of its own (--data-dir DIR)");
}

// A run of `landings` notes half a second apart, played with a player's spread of timing:
// `drift` ms late on average, swaying either way, the far ones judged cool.
RunHistory::Run SampleRun(const std::string& song, int score, int stars, bool cleared, int landings,
                          double drift, int64_t endedAgo) {
    // The same arguments give the same landings on each call; only playedAt follows the clock,
    // endedAgo seconds before now.
    RunHistory::Run run;
    run.song = song;
    run.mode = "normal";
    run.playedAt = static_cast<int64_t>(Engine::DateTime::Now().ToTimeT()) - endedAgo;
    run.score = score;
    run.stars = stars;
    run.cleared = cleared;
    // Seeded from the score, so runs with different scores get different patterns. The unsigned
    // arithmetic below wraps around by design.
    uint32_t noise = static_cast<uint32_t>(score) | 1u;
    for (int i = 0; i < landings; ++i) {
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits become a fraction from 0 up to but not including 1, which is then
        // centred and widened to -9 .. 9 ms.
        const double jitter = (static_cast<double>(noise >> 8) / static_cast<double>(1u << 24) - 0.5) * 18.0;
        // Drift, a slow sway of up to 7 ms and the jitter add up: a drift of 2.5 keeps errors
        // between -13.5 and 18.5 ms, so some pass the 11 ms limit below and count as cool.
        const double error = drift + 7.0 * std::sin(i * 0.45) + jitter;
        RunHistory::Landing l;
        l.tile = i + 1;
        l.judgement = std::fabs(error) > 11.0 ? Judgement::Cool : Judgement::Perfect;
        l.lateral = static_cast<float>(std::fabs(jitter) / 40.0);
        l.noteTimeMs = 1000.0 + 500.0 * i;
        l.errorMs = error;
        run.landings.push_back(l);
    }
    return run;
}

}  // namespace

void HistoryScreen::RegisterPreview() {
    ScreenPreviews::Register("HISTORY", [](Engine::App&) {
        RequireOwnDataFolder();
        const auto& songs = DataManager::Instance()->GetAllSongList("normal");
        if (songs.empty()) throw std::runtime_error("the catalogue has no song to show runs of");
        const std::string first = songs.front()->SongName;
        // With a single song in the catalogue all three runs go to that song.
        const std::string second = songs.size() > 1 ? songs[1]->SongName : first;
        // Oldest first, as they were played: a failed try, a clear, then the latest and best.
        RunHistory& history = RunHistory::Shared();
        // The last argument is the age in seconds: two hours, one hour and ten minutes. Add
        // answers 0 when a run was not kept, and the preview then stops instead of opening on
        // partial data.
        for (const RunHistory::Run& run : {SampleRun(second, 22840, 2, true, 48, -3.0, 7200),
                                           SampleRun(first, 9120, 1, false, 21, 5.0, 3600),
                                           SampleRun(first, 48210, 3, true, 64, 2.5, 600)})
            if (history.Add(run) == 0) throw std::runtime_error("the sample runs could not be kept");
        Open();
    });
}
