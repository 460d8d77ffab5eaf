// What the build made of the real content source: bin/Resources (the app package) and the
// content server folder. Everything is read back through the game's own loaders.
#include <aubio/aubio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <thread>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "BrindleTools/MD5Utils.h"
#include "Catalogue/DataManager.h"
#include "ContentTestSupport.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Net/Url.h"
#include "Records/PathData.h"
#include "Records/SongData.h"
#include "Songmaking/Analysis/AttackEnvelope.h"
#include "Songmaking/Analysis/ScoreVariety.h"
#include "Songmaking/Analysis/TimbreProfile.h"
#include "Songmaking/Charts/ChartGenerator.h"
#include "Songmaking/Charts/ScoreEvents.h"
#include "Songmaking/Synth/Arranger.h"
#include "Songmaking/Synth/Mp3Reader.h"
#include "Songmaking/Synth/MusicTheory.h"
#include "Sound/MusicName.h"
#include "Support/TestSupport.h"
#include "build/ContentBuilder.h"
#include "build/ContentSource.h"
#include "build/CoverArt.h"
#include "build/TaskTable.h"

namespace {

using namespace ContentTools;
using namespace contenttest;

// Both paths are fixed at compile time, and the tests read whatever the folders hold when they
// run, so the content has to be built first.
const std::string kServer = RH_CONTENT_SERVER;
const std::string kResources = std::string(RH_BIN_DIR) + "/Resources";

// Loads the catalogue on the first call and shares it between the tests. A load error is reported
// in whichever test asks first. It uses EXPECT because ASSERT returns without a value, which this
// lambda cannot do. A test that wants to change something must work on a copy.
const ContentSource& Source() {
    static const ContentSource src = [] {
        ContentSource s;
        std::string err;
        EXPECT_TRUE(ContentSource::Load(RH_CONTENT_SOURCE, s, err)) << err;
        return s;
    }();
    return src;
}

// Keeps the order of the file, which the song list test relies on to match records with songs by
// index.
std::vector<SongData> ReadSongList(const std::string& file) {
    std::vector<SongData> out;
    DataManager::ReadEncryptedElements(ReadFile(file), [&](const JsonElement& e) { out.emplace_back(e); });
    return out;
}

// Fixture for the tests that go through the engine's resource or audio loading. Tests that open
// files by path use plain TEST under other suite names, because googletest does not allow TEST and
// TEST_F to share a suite.
class ContentOutput : public rhtest::EngineTest {};

TEST(ContentSourceCatalogue, HasTheSongsTheGameNeeds) {
    const auto& songs = Source().songs;
    ASSERT_GE(songs.size(), 12u);
    std::set<Style> styles;
    // The limits start outside any real tempo, so the first song sets both.
    double lo = 1e9, hi = 0;
    bool trial = false;
    for (const auto& s : songs) {
        SCOPED_TRACE(s.title);
        ASSERT_FALSE(s.imported);
        styles.insert(s.recipe.style);
        lo = std::min(lo, s.recipe.bpm);
        hi = std::max(hi, s.recipe.bpm);
        trial = trial || s.title == "Say Were Sorry";
        // The length is taken from a freshly composed score, so a change to the arranger can fail
        // this test even when the catalogue stays the same.
        const Score score = Arranger::Compose(s.recipe);
        EXPECT_GE(score.LengthSeconds(), 60.0);
        EXPECT_LE(score.LengthSeconds(), 180.0);
    }
    EXPECT_GE(styles.size(), 4u);
    EXPECT_LE(lo, 92.0);
    EXPECT_GE(hi, 165.0);
    EXPECT_TRUE(trial);  // the trial theme offer is tied to this title
}

// What the catalogue must hold to keep a player for a hundred runs: many songs that do not sound
// alike in their styles, keys, modes, forms, grooves and colour (the figures `report` prints,
// with the same definitions), and no hop on a sound the mix buries. All from the built music.
TEST(ContentCatalogueVariety, SongsDifferAndEveryNoteIsHeard) {
    // What is known of one song: the score comes from the recipe, the rest from listening to the
    // built MP3. The entry pointer stays valid because it points into the shared catalogue, which
    // lives until the program ends. A song whose audio cannot be read keeps decoded at false.
    struct Song {
        const SongEntry* entry;
        Score score;
        TimbreProfile timbre;
        std::vector<int> buriedNotes;
        bool decoded = false;
    };
    std::vector<Song> songs;
    for (const auto& s : Source().songs)
        if (!s.imported) songs.push_back({&s, Arranger::Compose(s.recipe), {}, {}});
    ASSERT_GE(songs.size(), 20u);
    // Hands out song indexes to the threads. The increment is atomic, so no two threads take the
    // same song, and each writes to its own element of a vector that no longer grows. A thread
    // stops once its index passes the end.
    std::atomic<size_t> next{0};
    auto listen = [&] {
        for (size_t i = next++; i < songs.size(); i = next++) {
            Song& s = songs[i];
            StereoBuffer audio;
            std::string err;
            // A failed decode is not asserted here but left for the main thread, which checks the
            // flag after the join and names the song.
            if (!Mp3Reader::Decode(ReadFile(kServer + "/music/songs/" + s.entry->title + ".mp3"), audio, err))
                continue;
            s.decoded = true;
            s.timbre = TimbreProfile::Of(audio);
            const AttackEnvelope env = AttackEnvelope::Of(audio);
            // A Boom is not hopped on, so it needs no audible attack. The other notes are
            // collected by time when the attack under them is too weak.
            for (const auto& n : GameNotes(kServer + "/Rhythmora/level/" +
                                           ContentBuilder::ChartStem(s.entry->title) + ".json"))
                if (n.Type != NoteType::Boom && env.StrengthAt(n.Time) < AttackEnvelope::kAudible)
                    s.buriedNotes.push_back(n.Time);
        }
    };
    // The main thread listens too, so one thread fewer is started: with 8 cores, 7 join it.
    // hardware_concurrency may return 0, and the minimum of 2 then still gives one helper. All of
    // them must be joined before the results are read.
    std::vector<std::thread> pool;
    for (unsigned j = 1; j < std::max(2u, std::thread::hardware_concurrency()); ++j)
        pool.emplace_back(listen);
    listen();
    for (auto& t : pool) t.join();

    std::set<Style> styles, swung, straight;
    std::set<int> modes, forms;
    std::set<double> tempos;
    for (const auto& s : songs) {
        SCOPED_TRACE(s.entry->title);
        ASSERT_TRUE(s.decoded);
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(s.buriedNotes.empty())
            << s.buriedNotes.size() << " notes on no audible attack, the first at " << s.buriedNotes.front()
            << " ms";
        const Style st = s.entry->recipe.style;
        styles.insert(st);
        (StyleProfile::For(st).swing > 0.1 ? swung : straight).insert(st);
        modes.insert(s.score.mode);
        // Packs a form into one number: the count of sections times 100 plus the bars of the third
        // section. Nine sections with 16 bars in the third give 916. This needs at least three
        // sections, and fewer than 100 bars in the third to stay unambiguous.
        forms.insert(static_cast<int>(s.score.sections.size()) * 100 + s.score.sections[2].bars);
        tempos.insert(s.score.bpm);
        // No more phrase repetition than real tracks show, give or take.
        EXPECT_LE(ScoreVariety::PhraseRepetition(s.score), 0.2);
        // Compares the song with every other one of its style. Each pair is met twice, once from
        // either side, so a failure shows up under both titles.
        for (const auto& o : songs) {
            if (&o == &s || o.entry->recipe.style != st) continue;
            SCOPED_TRACE(o.entry->title);
            // Drums of one style correlate no more than different outside tracks do, and every
            // two songs of a style are apart in colour.
            EXPECT_LE(
                ScoreVariety::Correlation(ScoreVariety::DrumGrid(s.score), ScoreVariety::DrumGrid(o.score)),
                0.84);
            EXPECT_GE(TimbreProfile::Distance(s.timbre, o.timbre), 0.39);
        }
    }
    EXPECT_GE(styles.size(), 8u);
    EXPECT_GE(swung.size(), 3u);
    EXPECT_GE(straight.size(), 3u);
    EXPECT_TRUE(modes.count(MusicTheory::kMajor) && modes.count(MusicTheory::kMinor));
    EXPECT_GE(modes.size(), 5u);
    EXPECT_GE(forms.size(), 6u);
    EXPECT_GE(tempos.size(), 20u);
}

TEST(ContentSourceCatalogue, UnsafeTitlesAndBrokenReferencesAreRefused) {
    // Titles become file names and parts of web addresses. The refused ones hold path separators,
    // leading dots, a trailing space, nothing at all, a line break, or characters with a meaning
    // of their own in an address.
    for (const char* bad :
         {"../x", "a/b", "a\\b", "..", ".hidden", "trailing ", "", "per%cent", "line\nbreak", "q?"})
        EXPECT_FALSE(ContentSource::IsSafeName(bad)) << bad;
    for (const char* good :
         {"Say Were Sorry", "Neon Harbor", "Track 7 (Live)", "Cafe-Noir_2", "Ünïcödé Söng"})
        EXPECT_TRUE(ContentSource::IsSafeName(good)) << good;
    // Works on a copy so that the other tests keep a valid catalogue.
    ContentSource s = Source();
    s.songs[0].pattern = "no such pattern";
    std::string err;
    EXPECT_FALSE(s.Validate(err));
    EXPECT_NE(err.find("no such pattern"), std::string::npos);
    // Starts again from a good catalogue, so the doubled id is the one thing left to refuse.
    s = Source();
    s.songs[1].id = s.songs[0].id;
    EXPECT_FALSE(s.Validate(err));
}

TEST_F(ContentOutput, EveryChartDecryptsParsesAndFollowsTheRules) {
    // Counted over all songs: a single chart may lack a kind, but the catalogue as a whole must
    // show each of them.
    std::map<std::string, int> kinds;
    for (const auto& song : Source().songs) {
        SCOPED_TRACE(song.title);
        const auto notes =
            GameNotes(kServer + "/Rhythmora/level/" + ContentBuilder::ChartStem(song.title) + ".json");
        ASSERT_GT(notes.size(), 50u);
        const Score score = Arranger::Compose(song.recipe);
        const double beatMs = 60000.0 / score.bpm;
        // The times at which the score really sounds, including each event's small nudge off the
        // grid.
        std::vector<double> moments;
        for (const auto& e : score.events)
            moments.push_back(ScoreEvents::BeatToMs(e.beat + e.nudgeBeats, score.bpm));
        // A swung style moves every off sixteenth late by its swing.
        const StyleProfile& prof = StyleProfile::For(song.recipe.style);
        // The swing is a fraction of a sixteenth. At 120 bpm a sixteenth is 125 ms, so a swing of
        // 0.2 delays every second one by 25 ms. Styles that do not swing all parts are held to the
        // straight grid.
        const double swingMs = prof.swingAll ? prof.swing * beatMs / 4 : 0.0;
        std::sort(moments.begin(), moments.end());
        const double gap = ChartGenerator::MinGapMs(score.bpm, song.difficulty);
        // The last tile starts far in the past so that the first one passes the gap check, yet not
        // so far that the subtraction could overflow an int.
        int stars = 0, lastTile = -1000000;
        bool lane = false, offset = false, moving = false;
        for (const auto& n : notes) {
            // On the sixteenth grid of the song where its swing puts it, and on a note of its
            // score, to the millisecond.
            const long long k = std::llround(n.Time / (beatMs / 4));
            double off = 1e9;
            for (long long j : {k - 1, k})
                off = std::min(off, std::fabs(n.Time - (j * beatMs / 4 + (j % 2 ? swingMs : 0.0))));
            EXPECT_LE(off, 1.0) << n.Time;
            auto it = std::lower_bound(moments.begin(), moments.end(), n.Time - 1.0);
            EXPECT_TRUE(it != moments.end() && *it <= n.Time + 1.0) << n.Time;
            ++kinds[std::to_string(static_cast<int>(n.Type))];
            // A Boom has passed the grid and score checks above, but it must not count towards the
            // gap between tiles, so it is skipped before the last tile is updated.
            if (n.Type == NoteType::Boom) continue;  // dropped by the loader, never a tile
            EXPECT_GE(n.Time - lastTile, gap - 1.0) << "gap before " << n.Time;
            EXPECT_GE(n.Time, 3 * beatMs) << "inside the lead-in";
            lastTile = n.Time;
            stars += n.Type == NoteType::Star;
            lane = lane || (!n.Path.empty() && n.Path != "0");
            offset = offset || !n.Offset.empty();
            moving = moving || n.MoveSpeed > 0;
            if (!n.Path.empty()) {
                EXPECT_TRUE(n.Path >= "1" && n.Path <= "4") << n.Path;
            }
        }
        EXPECT_EQ(stars, 3);
        EXPECT_TRUE(lane && offset && moving);
        EXPECT_LE(lastTile, std::lround(score.lengthBeats * beatMs));
        // The shipped ones are in the package, through the packaged-file loader.
        if (song.ship) {
            // The loader takes a resource name without an extension. An equal count shows that the
            // packaged copy decrypts and holds as many notes as the served one.
            size_t packaged = 0;
            DataManager::LoadResourDataDecrypt("Level/" + ContentBuilder::ChartStem(song.title),
                                               [&](const JsonElement&) { ++packaged; });
            EXPECT_EQ(packaged, notes.size());
        }
    }
    // A kind that never occurred is created here with a count of 0 and fails.
    for (NoteType t : {NoteType::Normal, NoteType::Star, NoteType::Slider, NoteType::MoreHit, NoteType::Boom,
                       NoteType::Coin})
        EXPECT_GT(kinds[std::to_string(static_cast<int>(t))], 0) << "kind " << static_cast<int>(t);
}

TEST_F(ContentOutput, SongListsParseAndPointAtRealFiles) {
    // These are the patterns a song record may name, so they are read first and their titles kept
    // for the checks below.
    std::vector<PathData> patterns;
    DataManager::LoadConfigData("GameData/PathWeight",
                                [&](const JsonElement& e) { patterns.emplace_back(e); });
    ASSERT_GE(patterns.size(), 2u);
    std::set<std::string> titles;
    for (const auto& p : patterns) {
        titles.insert(p.Title);
        // From every lane some step must stay on the track.
        EXPECT_TRUE(p.CountWeight[0] > 0 || p.CountWeight[1] > 0) << p.Title;
    }
    const auto served = ReadSongList(kServer + "/Rhythmora/conf/SongList_v2.json");
    EXPECT_EQ(ReadFile(kServer + "/Rhythmora/conf/SongList_v2.json"),
              ReadFile(kResources + "/GameData/SongList_v2.json"));
    // Each song has two records in a row, normal then hard, so record i belongs to song i / 2. The
    // loop indexes the catalogue by this, hence the hard stop on a wrong size.
    ASSERT_EQ(served.size(), Source().songs.size() * 2);
    std::set<int> levelIds;
    int hot = 0, fresh = 0;
    for (size_t i = 0; i < served.size(); ++i) {
        const SongData& r = served[i];
        const SongEntry& song = Source().songs[i / 2];
        SCOPED_TRACE(r.SongName);
        // The insert reports false for an id seen before, so a repeated level id fails.
        EXPECT_TRUE(levelIds.insert(r.LevelID).second);
        EXPECT_EQ(r.SongID, song.id);
        // The last three digits of a level id are the song id: a level 1007 would belong to song
        // 7. Song ids must therefore stay below 1000.
        EXPECT_EQ(r.LevelID % 1000, song.id);
        EXPECT_EQ(r.Difficulty, i % 2 == 0 ? "normal" : "hard");
        EXPECT_EQ(r.SongName, song.title);
        EXPECT_TRUE(titles.count(r.RandomPath)) << r.RandomPath;
        EXPECT_FLOAT_EQ(r.SongBPM, static_cast<float>(song.recipe.bpm));
        const Score score = Arranger::Compose(song.recipe);
        EXPECT_EQ(r.StartTime, 0);
        // Rounded down, so that the end never lies past the score: 93.4567 s gives 93456 ms.
        EXPECT_EQ(r.EndTime, static_cast<int>(std::floor(score.LengthSeconds() * 1000)));
        hot += r.IsHotSong;
        fresh += r.IsNewSong;
        // The music and cover the record names exist where it says.
        EXPECT_EQ(r.SongUrl.empty(), song.ship);
        const std::string base = "http://127.0.0.1:8750";
        EXPECT_EQ(r.ImgUrl, base + "/pictures/" + std::to_string(song.id) + ".png");
        EXPECT_TRUE(fs::exists(kServer + "/pictures/" + std::to_string(song.id) + ".png"));
        if (!song.ship) {
            EXPECT_EQ(r.SongUrl, Engine::Url::Join(base, {"music", "songs", song.title + ".mp3"}));
        } else {
            EXPECT_TRUE(fs::exists(kResources + "/Musics/" + song.title + ".mp3"));
            EXPECT_TRUE(fs::exists(kResources + "/Pictures/" + std::to_string(song.id) + ".png"));
        }
        // The server holds the full song and its preview for shipped songs as well.
        EXPECT_TRUE(fs::exists(kServer + "/music/songs/" + song.title + ".mp3"));
        EXPECT_TRUE(fs::exists(kServer + "/music/audition/" + song.title + ".mp3"));
    }
    EXPECT_GT(hot, 0);
    EXPECT_GT(fresh, 0);
    // If every record were hot, the mark would tell the player nothing apart.
    EXPECT_LT(hot, static_cast<int>(served.size()));

    const auto daily = ReadSongList(kServer + "/Rhythmora/conf/DailySongList.json");
    ASSERT_GE(daily.size(), 3u);
    for (const auto& d : daily) {
        EXPECT_EQ(d.Difficulty, "normal");
        // The set holds the ids of the main list, so a daily record must not reuse any of them
        // even when it plays the same song.
        EXPECT_FALSE(levelIds.count(d.LevelID)) << "a daily level keeps its own bests";
        EXPECT_TRUE(titles.count(d.RandomPath));
    }
}

TEST(ContentOutputFiles, VersionFileHoldsTheMd5sOfTheServedLists) {
    const std::string text = ReadFile(kServer + "/Rhythmora/conf/version_v2.json");
    const auto md5 = BrindleTools::MD5Utils::GetMD5HashFromFile(kServer + "/Rhythmora/conf/SongList_v2.json");
    const auto daily =
        BrindleTools::MD5Utils::GetMD5HashFromFile(kServer + "/Rhythmora/conf/DailySongList.json");
    // An MD5 is 32 hex digits. Stopping here keeps an empty result from matching an empty value in
    // the text below.
    ASSERT_EQ(md5.size(), 32u);
    // Searches for the exact text, so the version file must be written without spaces around the
    // colon. The quote before the key keeps it from matching inside the daily key.
    EXPECT_NE(text.find("\"md5\":\"" + md5 + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"dailysongmd5\":\"" + daily + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"version\":\""), std::string::npos);
    EXPECT_NE(text.find("\"update\":\"false\""), std::string::npos);
}

TEST(ContentOutputFiles, TaskTableCoversEveryKindWithBothRewards) {
    std::vector<TaskTable::Task> tasks;
    std::string err;
    ASSERT_TRUE(TaskTable::Parse(ReadFile(kResources + "/GameData/task.json"), tasks, err)) << err;
    std::set<int> achievementTypes, rewards;
    int daily = 0;
    for (const auto& t : tasks) {
        // In the line after this one the comma gives both branches an int, so a single expression
        // either records an achievement's type or counts a daily task.
        EXPECT_NE(t.describe.find("{0}"), std::string::npos) << t.describe;
        (t.isAchievement ? achievementTypes.insert(t.type), 0 : ++daily);
        rewards.insert(t.rewardType);
    }
    // Compares whole sets, so an unknown type fails just as a missing one does.
    EXPECT_EQ(achievementTypes, (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_GE(daily, 3);
    EXPECT_EQ(rewards, (std::set<int>{1, 2}));
    // The checker refuses what the game would choke on.
    for (const char* bad : {"{}", "[{\"id\":1}]",
                            "[{\"id\":1,\"sec\":\"x\",\"taskNum\":1,\"rewardNum\":1,\"isAchievement\":\"0\","
                            "\"type\":7,\"rewardType\":1}]",
                            "[{\"id\":1,\"sec\":\"x\",\"taskNum\":\"ten\",\"rewardNum\":1,\"isAchievement\":"
                            "\"0\",\"type\":1,\"rewardType\":1}]"})
        EXPECT_FALSE(TaskTable::Check(bad, err)) << bad;
}

TEST_F(ContentOutput, EverySoundTheGameNamesLoads) {
    // Done before the first Load, which names the clips by resource path without an extension.
    Engine::AudioClip::RegisterResourceLoader();
    for (const char* name : {MusicName::bgm,       MusicName::btn,
                             MusicName::start,     MusicName::unlock,
                             MusicName::popIn,     MusicName::popOut,
                             MusicName::getStar,   MusicName::fullCombo,
                             MusicName::complete,  MusicName::completeEndless,
                             MusicName::error,     MusicName::getgold,
                             MusicName::getEnergy, MusicName::star_01,
                             MusicName::star_02,   MusicName::star_03,
                             MusicName::miss,      MusicName::pay,
                             MusicName::fever,     MusicName::hit}) {
        auto clip = Engine::AudioClip::Load(std::string("Sounds/") + name);
        ASSERT_TRUE(clip) << name;
        EXPECT_GT(clip->length(), 0.03) << name;
        // The name is turned into a string because comparing two char pointers would compare
        // addresses. The background music may last up to two minutes, every other sound less than
        // three seconds.
        EXPECT_LT(clip->length(), std::string(name) == "mainBGM" ? 120.0 : 3.0) << name;
    }
}

TEST(ContentOutputFiles, CoversAndPreviews) {
    std::set<std::string> distinct;
    for (const auto& song : Source().songs) {
        SCOPED_TRACE(song.title);
        const std::string png = ReadFile(kServer + "/pictures/" + std::to_string(song.id) + ".png");
        int w = 0, h = 0, n = 0;
        // The final 3 asks for three bytes per pixel whatever the file holds, so covers can be
        // compared byte by byte.
        unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                                  static_cast<int>(png.size()), &w, &h, &n, 3);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(w, 256);
        EXPECT_EQ(h, 256);
        // The length is given explicitly because pixel bytes can be zero. The copy is made before
        // the image is freed.
        distinct.insert(std::string(reinterpret_cast<char*>(px), 256 * 256 * 3));
        stbi_image_free(px);
        StereoBuffer clip;
        std::string err;
        ASSERT_TRUE(
            Mp3Reader::Decode(ReadFile(kServer + "/music/audition/" + song.title + ".mp3"), clip, err))
            << err;
        // MP3 audio comes in whole frames of about 26 ms at 44.1 kHz, so the length cannot be
        // exactly 30 seconds.
        EXPECT_NEAR(clip.seconds(), 30.0, 0.1);
    }
    EXPECT_EQ(distinct.size(), Source().songs.size());  // a cover of its own for every song
}

// Each style's covers carry a motif of their own: the shapes (where the picture changes), not
// only the colours, differ between styles.
TEST(ContentOutputFiles, EveryStyleHasItsOwnCoverMotif) {
    const int n = 96;
    // Makes a map of 1 where the brightness changes and 0 elsewhere. The strength of an edge is
    // dropped, so two covers match by the place of their shapes and not by their contrast. The
    // first row and column stay 0, having no neighbour to compare with.
    auto edges = [&](Style st, uint64_t seed) {
        const std::string px = CoverArt::Pixels(st, seed, n);
        std::vector<double> e(static_cast<size_t>(n * n), 0.0);
        auto lum = [&](int x, int y) {
            // Three bytes per pixel, row by row. The casts matter because char may be signed,
            // which would turn 200 into -56. Dividing by 765, three times 255, gives a brightness
            // from 0 to 1.
            const size_t i = (static_cast<size_t>(y) * n + x) * 3;
            return (static_cast<unsigned char>(px[i]) + static_cast<unsigned char>(px[i + 1]) +
                    static_cast<unsigned char>(px[i + 2])) /
                   765.0;
        };
        for (int y = 1; y < n; ++y)
            for (int x = 1; x < n; ++x)
                e[static_cast<size_t>(y * n + x)] =
                    std::fabs(lum(x, y) - lum(x - 1, y)) + std::fabs(lum(x, y) - lum(x, y - 1)) > 0.08 ? 1
                                                                                                       : 0;
        return e;
    };
    const auto& all = StyleProfile::All();
    // Visits each pair of styles once. Both covers use the same seed, so what differs comes from
    // the style.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            SCOPED_TRACE(std::string(StyleProfile::For(all[i]).name) + " and " +
                         StyleProfile::For(all[j]).name);
            EXPECT_LT(ScoreVariety::Correlation(edges(all[i], 7), edges(all[j], 7)), 0.5);
        }
}

// The listening check: two songs decoded by the game's own audio code, heard for clipping, for
// a quiet break against a full drop, and for sound at the moment of every hop.
TEST_F(ContentOutput, TwoSongsPlayedThroughTheGameSoundRight) {
    Engine::AudioClip::RegisterResourceLoader();
    for (const char* title : {"Say Were Sorry", "Midnight Ferry"}) {
        SCOPED_TRACE(title);
        const SongEntry* song = nullptr;
        for (const auto& s : Source().songs)
            if (s.title == title) song = &s;
        ASSERT_NE(song, nullptr);
        // Reads the packaged file, so both titles have to be shipped songs. The samples are needed
        // in memory for the sums below, hence decompression at load.
        auto clip = Engine::AudioClip::FromFile(kResources + "/Musics/" + title + ".mp3",
                                                Engine::AudioClipLoadType::DecompressOnLoad);
        ASSERT_TRUE(clip);
        // The code below takes the samples as left and right in turn at 44100 per second; any
        // other format would make its positions wrong.
        ASSERT_EQ(clip->channels(), 2);
        ASSERT_EQ(clip->frequency(), 44100);
        const auto& pcm = clip->pcm();
        const Score score = Arranger::Compose(song->recipe);
        EXPECT_GE(clip->length() * 1000.0, score.LengthSeconds() * 1000.0);  // not shorter than EndTime

        float peak = 0;
        std::vector<float> mono(pcm.size() / 2);
        for (size_t i = 0; i < mono.size(); ++i) {
            peak = std::max({peak, std::fabs(pcm[2 * i]), std::fabs(pcm[2 * i + 1])});
            mono[i] = 0.5f * (pcm[2 * i] + pcm[2 * i + 1]);
        }
        EXPECT_LT(peak, 0.98f);  // no clipping after the MP3 coder
        // Mean power of a section in decibels below full scale. Bars become beats, seconds and
        // then samples: at 120 bpm bar 8 is beat 32, 16 s, sample 705600. The section must end
        // within the clip, which holds because the clip is not shorter than the score.
        auto rms = [&](const Section& s) {
            const size_t a = static_cast<size_t>(score.BeatToSeconds(s.startBar * 4.0) * 44100);
            const size_t b = static_cast<size_t>(score.BeatToSeconds((s.startBar + s.bars) * 4.0) * 44100);
            double sum = 0;
            for (size_t i = a; i < b; ++i) sum += static_cast<double>(mono[i]) * mono[i];
            return 10 * std::log10(sum / (b - a));
        };
        // The starting values make a missing part fail: without a drop the level stays at -100,
        // and without a break the difference is far below 3.
        double dropDb = -100, breakDb = 100;
        for (const auto& s : score.sections) {
            if (s.kind == SectionKind::Drop) dropDb = std::max(dropDb, rms(s));
            if (s.kind == SectionKind::Break) breakDb = std::min(breakDb, rms(s));
        }
        EXPECT_GT(dropDb, -16.0);
        // Takes the loudest drop against the quietest break; 3 dB is about twice the power.
        EXPECT_GT(dropDb - breakDb, 3.0);

        // aubio's ears: an onset heard near (almost) every hop.
        aubio_onset_t* o = new_aubio_onset("hfc", 1024, 256, 44100);
        // The detector moves on by 256 samples, about 6 ms, for each call, so its input must have
        // that size. The output is one value.
        fvec_t* in = new_fvec(256);
        fvec_t* out = new_fvec(1);
        std::vector<double> heard;
        // Feeds whole blocks; a remainder shorter than 256 samples at the end is not heard.
        for (size_t pos = 0; pos + 256 <= mono.size(); pos += 256) {
            std::copy(mono.begin() + pos, mono.begin() + pos + 256, in->data);
            aubio_onset_do(o, in, out);
            // A value other than 0 means an onset was found. Its time is asked from the detector,
            // which places it more finely than the start of the block.
            if (out->data[0] != 0) heard.push_back(aubio_onset_get_last_ms(o));
        }
        // These are C objects and must be freed by hand. No ASSERT stands between their creation
        // and this point, since its early return would leak them.
        del_aubio_onset(o);
        del_fvec(in);
        del_fvec(out);
        std::sort(heard.begin(), heard.end());
        int tiles = 0, onSound = 0;
        for (const auto& n :
             GameNotes(kServer + "/Rhythmora/level/" + ContentBuilder::ChartStem(title) + ".json")) {
            if (n.Type == NoteType::Boom) continue;
            ++tiles;
            // A hop is on a sound if an onset lies within 30 ms on either side of it.
            auto it = std::lower_bound(heard.begin(), heard.end(), n.Time - 30.0);
            if (it != heard.end() && *it <= n.Time + 30.0) ++onSound;
        }
        // Whole number division rounds the limit down: for 201 tiles it is 170, so 171 must be
        // heard. The strict comparison also fails a chart without tiles.
        EXPECT_GT(onSound, tiles * 85 / 100) << onSound << " of " << tiles;
    }
}

}  // namespace
