/*
 * Drives the import panel through a fake importer: the panel polls a progress record owned by the
 * fixture, and tests change that record and step frames to see the panel follow. Pressing Play
 * hands a song name to a second callback, which collects it in a list, so a test can tell closing
 * from playing. The cases cover the working, done and failed views, the ways out of each, a
 * percentage that must not fall, and the shortening of long file names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Core/SceneObject.h"
#include "Engine/UI/LayoutCheck.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/StyleFixture.h"
#include "Panel/UIManager.h"
#include "Panel/UIProgressBar.h"
#include "Screens/ImportPanel.h"

namespace {

using State = OwnSongProgress::State;
using T = UIManager::UIType;

// The panel on the style's 720 x 1280 canvas, following `progress` as an importer would report it.
class ImportPanelTest : public styletest::StyleTest {
protected:
    void SetUp() override {
        StyleTest::SetUp();
        // The template is registered before the manager is added and before a test opens the
        // panel.
        ImportPanel::RegisterTemplate();
        ui = canvasObject->AddComponent<UIManager>();
        Step();
    }

    ImportPanel* Open() {
        // Both callbacks capture the fixture, so a later write to the progress member is what the
        // next poll returns, with no further call to the panel.
        return ImportPanel::Open([this] { return progress; },
                                 [this](const std::string& song) { played.push_back(song); });
    }
    void Settle() { StepSeconds(0.6); }
    bool IsOpen() const { return ui->IsActive(T::IMPORT); }
    // A null reference counts as not shown, and an object under a hidden parent does too, since
    // activity is asked for through the whole hierarchy.
    static bool Shown(const Engine::Ref<Engine::SceneObject>& o) { return o && o->activeInHierarchy(); }
    static bool Shown(const Engine::Ref<MyButton>& b) { return b && b->gameObject()->activeInHierarchy(); }
    void PressEscape() {
        platform().InjectKeyPress(Engine::KeyCode::Escape);
        Step(2);
    }
    // Every fault the layout check finds on the screen as it is, one a line.
    static std::string LayoutFaults() {
        int texts = 0;
        std::string faults;
        for (const auto& f : Engine::LayoutCheck::Run(&texts)) faults += f.message + "\n";
        // A check that met no text proves nothing, so it reports a fault of its own instead of an
        // empty, passing result.
        return texts > 0 ? faults : "no text was shown";
    }

    UIManager* ui = nullptr;
    OwnSongProgress progress;
    std::vector<std::string> played;
};

TEST_F(ImportPanelTest, FollowsTheImportToItsSongAndPlayHandsOverTheSongName) {
    progress.state = State::Working;
    progress.file = "Night Drive.mp3";
    progress.stage = "Reading";
    progress.fraction = 0.1;
    ImportPanel* panel = Open();
    ASSERT_TRUE(panel);
    Settle();
    EXPECT_EQ(panel->view(), ImportPanel::View::Working);
    EXPECT_EQ(panel->titleText->text(), "Making your song");
    EXPECT_EQ(panel->fileText->text(), "Night Drive.mp3");
    EXPECT_EQ(panel->stageText->text(), "Reading");
    EXPECT_EQ(panel->percentText->text(), "10%");
    EXPECT_FALSE(Shown(panel->playBtn) || Shown(panel->doneOkBtn) || Shown(panel->failedOkBtn))
        << "no way out while the level is being made";
    EXPECT_EQ(LayoutFaults(), "");

    // The back key leaves it up while the import goes on.
    PressEscape();
    Settle();
    EXPECT_TRUE(IsOpen());

    progress.stage = "Finding the beat";
    progress.fraction = 0.6;
    // The wait is longer than the usual settling time because the bar has to climb from 0.1 and
    // land on 0.6 exactly enough for the float comparison.
    StepSeconds(1.5);
    EXPECT_EQ(panel->stageText->text(), "Finding the beat");
    EXPECT_EQ(panel->percentText->text(), "60%");
    EXPECT_FLOAT_EQ(panel->progressBar->value(), 0.6f);

    progress.state = State::Done;
    progress.songName = "Night Drive";
    Settle();
    EXPECT_EQ(panel->view(), ImportPanel::View::Done);
    EXPECT_EQ(panel->titleText->text(), "Added to My songs");
    EXPECT_EQ(panel->songText->text(), "Night Drive");
    EXPECT_FALSE(Shown(panel->workNode));
    EXPECT_EQ(LayoutFaults(), "");
    // Finishing the import does not start the song by itself; the name is handed over when Play is
    // tapped.
    EXPECT_TRUE(played.empty());

    Tap(panel->playBtn->transform());
    Settle();
    EXPECT_EQ(played, std::vector<std::string>{"Night Drive"});
    EXPECT_FALSE(IsOpen());
}

TEST_F(ImportPanelTest, TheOutcomeClosesByOkOrTheBackKeyWithoutPlaying) {
    struct Case {
        const char* what;
        State state;
        const char* error;
        bool byBackKey;
    };
    // The longest message the import gives, and then some: it has to fit the card whole.
    const char* kLong =
        "This file is not a song the game can play: the music is shorter than thirty seconds, so there "
        "is not enough of it to make a level from";
    // The cases pair both outcomes with both ways out. The long message leaves through the back
    // key, so its layout is checked as well.
    for (const Case& c :
         {Case{"done, OK", State::Done, "", false}, Case{"done, back key", State::Done, "", true},
          Case{"not audio, OK", State::Failed,
               "This file is not a song the game can play (not an audio file)", false},
          Case{"long error, back key", State::Failed, kLong, true}}) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so the played list and the progress record are cleared
        // before each opening; a leftover outcome would otherwise reach the new panel.
        played.clear();
        progress = {};
        progress.state = State::Working;
        progress.file = "notes.mp3";
        progress.fraction = 0.3;
        ImportPanel* panel = Open();
        ASSERT_TRUE(panel);
        Settle();
        // The outcome arrives after the panel has settled in its working view, as a change seen by
        // polling and not as its opening state.
        progress.state = c.state;
        progress.error = c.error;
        progress.songName = c.state == State::Done ? "notes" : "";
        Settle();
        if (c.state == State::Failed) {
            EXPECT_EQ(panel->view(), ImportPanel::View::Failed);
            EXPECT_EQ(panel->titleText->text(), "Could not make a level");
            EXPECT_EQ(panel->errorText->text(), c.error);
            EXPECT_EQ(panel->failedFileText->text(), "notes.mp3");
            EXPECT_FALSE(Shown(panel->playBtn));
        }
        EXPECT_EQ(LayoutFaults(), "");
        // What the poll says after the outcome no longer changes what is shown.
        progress = {};
        // The poll now returns a default record. The panel must stay on its outcome, or the
        // buttons tapped below would be gone.
        Step(3);
        EXPECT_NE(panel->view(), ImportPanel::View::Working);

        if (c.byBackKey)
            PressEscape();
        else
            Tap((c.state == State::Done ? panel->doneOkBtn : panel->failedOkBtn)->transform());
        Settle();
        EXPECT_FALSE(IsOpen());
        EXPECT_TRUE(played.empty());
    }
}

TEST_F(ImportPanelTest, ThePercentageOnlyClimbsWhenTheFractionWobbles) {
    progress.state = State::Working;
    progress.file = "wobble.mp3";
    ImportPanel* panel = Open();
    ASSERT_TRUE(panel);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    float lastBar = 0;
    int lastPercent = 0;
    // The sequence mixes rises with drops, a NaN, a negative and a value above one. After 0.5, for
    // instance, the bar must hold through 0.45, NaN, 0.1 and -1.0 until 0.8 lifts it again, and
    // 2.0 must end at 100%.
    for (double f : {0.05, 0.3, 0.22, 0.5, 0.45, nan, 0.1, -1.0, 0.8, 0.79, 2.0}) {
        progress.fraction = f;
        // Checking every frame, not just the settled value, catches a bar that dips briefly while
        // it moves towards its target.
        for (int frame = 0; frame < 20; ++frame) {
            Step();
            const float bar = panel->progressBar->value();
            const int percent = std::stoi(panel->percentText->text());
            ASSERT_GE(bar, lastBar) << "at a fraction of " << f;
            ASSERT_GE(percent, lastPercent) << "at a fraction of " << f;
            lastBar = bar;
            lastPercent = percent;
        }
    }
    // The loop may end while the bar is still moving, so it gets time to arrive before the final
    // figure is read.
    StepSeconds(2);
    EXPECT_EQ(panel->percentText->text(), "100%");
    // The next opening starts from nothing again.
    ui->HidePanel(T::IMPORT, false);
    progress.fraction = 0;
    panel = Open();
    // No frame is stepped after opening, so the reset has to happen within the opening itself; the
    // highest fraction of the previous import must not carry over.
    EXPECT_EQ(panel->percentText->text(), "0%");
    EXPECT_EQ(panel->progressBar->value(), 0.0f);
}

TEST(ImportPanelText, LongFileNamesLoseTheirMiddleAndKeepWholeCharacters) {
    struct Case {
        std::string name;
        size_t max;
        std::string shown;
    };
    // The limit counts the dots and the extension. The 30-character alphabet name becomes 12
    // leading characters, 3 dots and the 5 of "z.mp3", 20 in all. The accented name has 17 letters
    // plus ".mp3", 21 characters in 38 bytes, and is cut to 12 letters, the dots and one letter
    // before the extension, never inside a two-byte letter.
    for (const Case& c : {
             Case{"Short.mp3", 20, "Short.mp3"},
             Case{"abcdefghijklmnopqrstuvwxyz.mp3", 20, "abcdefghijkl...z.mp3"},
             // Twenty-one characters, most of them two bytes long: cut by characters.
             Case{"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                  "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.mp3",
                  20,
                  "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                  "\xc3\xa9...\xc3\xa9.mp3"},
         }) {
        EXPECT_EQ(ImportPanel::ShortFileName(c.name, c.max), c.shown) << c.name;
    }
}

}  // namespace
