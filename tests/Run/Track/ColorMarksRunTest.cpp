// Colour-blind mode as a run takes it: read from the profile at the run's set-up, it puts the
// marked textures on every tile the run lays (start, lead-in, notes, decoys, colour-change
// tiles) and on the ball; the next run set up with the mode off goes back to the plain ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Render/Material.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Profile/PlayerLocalData.h"
#include "Records/PrefKeys.h"
#include "Run/GameResources.h"
#include "TrackTestSupport.h"

using tracktest::Note;
using tracktest::ScriptedRandom;
using tracktest::TrackTest;

namespace {

bool Marked(const std::shared_ptr<Engine::Texture>& t) {
    return t && t->name.size() > 7 && t->name.compare(t->name.size() - 7, 7, "_marked") == 0;
}

class ColorMarksRunTest : public TrackTest {
protected:
    void TearDown() override {
        PlayerLocalData::SetColorBlindMode(false);
        GameResources::Shared()->UseColorMarks(false);
        TrackTest::TearDown();
    }

    // Sets a run up as the song list does and lays a colour segment with decoys.
    void SetUpAndLay() {
        ScriptedRandom random;
        // The first segment: 15 notes, yellow, second texture set, decoys beside the tiles.
        random.Queue(13, 19, {15});
        random.Queue(0, 3, {2});
        random.Queue(0, 2, {1});
        random.Queue(0, 10, {7, 3});
        std::vector<std::string> notes;
        for (int i = 0; i < 8; ++i) notes.push_back(Note(1000 + 500 * i, "0"));
        WriteChart(tracktest::Chart(notes));
        gm->SetUpRun(&song, nullptr, 0, "normal");
        for (int i = 0; i < 6; ++i) PlaceNext();
    }

    // Every texture the run has put on: what is on the track and on the ball.
    std::vector<std::pair<std::string, std::shared_ptr<Engine::Texture>>> Worn() const {
        std::vector<std::pair<std::string, std::shared_ptr<Engine::Texture>>> out;
        auto add = [&](const std::string& what, Block* b) {
            if (b && b->blockRenderer) out.emplace_back(what, b->blockRenderer->material()->mainTexture());
        };
        add("start tile", gm->track.startBlock.get());
        for (const auto& b : gm->track.normalBlocks)
            add(b->IsChangeColorBlock ? "colour-change tile" : "tile", b.get());
        for (const auto& b : gm->track.fakeBlockList) add("decoy", b.get());
        if (gm->BallObj && gm->BallObj->material)
            out.emplace_back("ball", gm->BallObj->material->mainTexture());
        return out;
    }
};

}  // namespace

TEST_F(ColorMarksRunTest, TheRunTakesTheModeAtItsSetUp) {
    struct Case {
        bool on;
    };
    for (Case c : {Case{true}, Case{false}, Case{true}}) {
        SCOPED_TRACE(c.on ? "mode on" : "mode off");
        PlayerLocalData::SetColorBlindMode(c.on);
        SetUpAndLay();
        EXPECT_EQ(GameResources::Shared()->colorMarks(), c.on);
        const auto worn = Worn();
        int decoys = 0, wide = 0;
        for (const auto& [what, texture] : worn) {
            ASSERT_TRUE(texture) << what;
            EXPECT_EQ(Marked(texture), c.on) << what << " wears " << texture->name;
            decoys += what == "decoy";
            wide += what == "colour-change tile";
        }
        EXPECT_GT(decoys, 0) << "decoys were laid";
        EXPECT_EQ(wide, 1) << "the segment began with its colour-change tile";
        EXPECT_EQ(worn.back().first, "ball");
        gm->ClearNote();
    }
}

// The setting itself: off for a new player, kept in the profile, told to whoever binds to it.
TEST_F(ColorMarksRunTest, TheSettingIsOffByDefaultAndTellsItsReaders) {
    PlayerLocalData::InitData();
    EXPECT_FALSE(PlayerLocalData::ColorBlindMode());
    std::vector<bool> heard;
    PlayerLocalData::ColorBlindModeValue().Subscribe(Engine::Ref<Engine::Component>(gm),
                                                     [&](const bool& on) { heard.push_back(on); });
    PlayerLocalData::SetColorBlindMode(true);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(PrefKeys::ColorBlindMode), 1);
    PlayerLocalData::InitData();  // a later launch reads it back
    EXPECT_TRUE(PlayerLocalData::ColorBlindMode());
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    PlayerLocalData::ColorBlindModeValue().Unsubscribe(gm);  // `heard` ends here; the controller lives on
}
