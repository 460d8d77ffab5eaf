#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Vector3.h"
#include "Run/BallColor.h"
#include "Run/BlockColor.h"
#include "Run/NoteData.h"
#include "Run/PathData.h"

class Ball;
class Block;
class GameResources;
class SongData;
class SoundBarList;

// The run controller: owns a run's state, its track of tiles and their pool, and the ball.
//
// This file holds the controller's shared state and, in its own section, the track builder:
// turning the chart into placed tiles (SetNoteList once per run, CreateNote once per frame while
// tiles are due), decoys, colour segments, clearing and reusing tiles. The run's life around it
// (set-up, start, landing reactions, scoring, fever, endless loops, death and revive) lives in
// the same class and shares the same fields.
//
// Track coordinates: everything the run shows sits under `noteVector`; the track runs along +z,
// tiles stand in the columns x = -0.6, 0 and +0.6, and one beat of music is 3.5 units long.
class GameManager : public Engine::Component {
public:
    // Colour of tiles and ball; colour tables are indexed by colour + 3 x texture set.
    enum class ColorType : int32_t { Blue = 0, Red = 1, Yellow = 2 };

    // Column and colour of one decoy beside the tile being placed.
    struct FakeBlockInfo {
        float x = 0.0f;
        ColorType color = ColorType::Blue;
    };

    // The controller of the loaded game scene, or null.
    static GameManager* Instance();

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // ---------------------------------------------------------------- run state
    static constexpr int StandardBpm = 120;

    SongData* CurrentSong = nullptr;
    bool IsPlay = false;
    bool IsEndlessMode = false;
    bool isAutoPlay = false;  // scene setting: landings are never misses while on
    float songSpeed = 1.0f;   // ball, camera and music speed factor; rises in endless loops
    int jumpIndex = 0;        // index in normalBlocks of the tile the ball flies to
    int endlessLoopCount = 0;
    int Star = 0;  // stars collected in the run, over all loops
    int ballSkinId = 0;
    Engine::Ref<Ball> BallObj;
    Engine::Ref<Ball> kidObj;
    Engine::Ref<Ball> sphereObj;
    std::string ballPrefab;
    std::string kidPrefab;
    std::shared_ptr<GameResources> GameAssets;
    const BlockColor* CurrentBlockColor = nullptr;
    const BallColor* CurrentBallColor = nullptr;
    // The dressing's "ground" node and its sound-bar rows (absent in most dressings).
    Engine::Ref<Engine::Transform> ground;
    SoundBarList* soundBarList = nullptr;
    SoundBarList* soundBarListMirror = nullptr;

    // Seconds the run advances this frame: what the ball's flight and the tiles' sliding use.
    float PlayDeltaTime() const;

    // Shows the kid for the character skins and the plain ball otherwise, at the start tile,
    // with the skin's colours.
    void ChangeBall(int id);
    // Sends the ball to normalBlocks[jumpIndex].
    void JumpNext();
    // The ball landed on `obj`: 0 perfect, 1 cool.
    void JumpEnd(Block* obj, int result);

    // ---------------------------------------------------------------- track builder
    static constexpr int preNoteNum = 3;      // lead-in tiles
    static constexpr int recycleNum = 3;      // how far behind the ball a tile is reused
    static constexpr float ballHigh = 0.15f;  // ball above the start tile

    std::vector<NoteData> noteList;
    int noteTimeIndex = 0;                         // next note to place
    std::vector<Engine::Ref<Block>> normalBlocks;  // lead-in tiles, then one per note, landing order
    std::deque<Engine::Ref<Block>> notePool;       // tiles behind the ball, ready for reuse
    std::vector<Engine::Ref<Block>> fakeBlockList;
    std::vector<Engine::Ref<Block>> longBlockList;
    Engine::Ref<Block> startBlock;
    std::vector<int> pathList;  // step bag of the level's lane pattern
    int lastNotePath = 2;       // current lane, 1 to 4; carries over between runs
    NoteData lastNote;
    int createNoteCount = 20;  // notes since the last colour change
    int colorChangeNum = 18;   // length of the current colour segment
    ColorType currentColor = ColorType::Blue;
    int currentGroupIndex = 0;  // texture set of the segment
    TextureGroup currentTextureGroup{};
    TextureGroup currentBallTextureGroup{};
    int currentBrokenNum = 2;  // decoys beside each tile of the segment
    FakeBlockInfo fake1Block;
    FakeBlockInfo fake2Block;
    float GameSpeed = 7.0f;  // units per second of music at normal speed
    float standardSpeed = 7.0f;
    float cameraDis = 0.0f;  // z added to chart positions; moves on at each endless loop
    int songTime = 0;        // EndTime - StartTime, ms
    Engine::Vector3 noteInitialPos{0.0f, -0.45f, 0.0f};
    Engine::Vector3 noteInitialScale{1.0f, 1.0f, 1.0f};
    std::string blockPrefab;
    std::string longBlockPrefab;
    Engine::Ref<Engine::Transform> noteVector;

    // How the builder finds a lane pattern by title; the catalogue's lookup unless replaced.
    std::function<std::optional<PathData>(const std::string& title)> pathLookup;

    // Loads the level's chart and lays out the start of the track (start tile, lead-in tiles
    // and, on a first pass, the ball).
    void SetNoteList(SongData* songData, int endlessLoopCount);
    // The chart file stem of a level: SongName + "-hard".
    static std::string GetLvFileName(const SongData* songData);
    // Adds the pattern's steps to pathList: i and -i, CountWeight[i] times each, for i 0 to 3.
    void PathInit(const PathData& pathData);
    // Same, into the given list from the given weights (pathData is not read).
    void PathInit(const PathData& pathData, std::tuple<std::vector<int>&, const std::array<int, 4>&> tuple);
    // A uniformly drawn element of the list (pathList when none is given); 0 for an empty list.
    int CalcPath(const std::vector<int>* list = nullptr);
    // Places the tile of noteList[noteTimeIndex]; the caller advances noteTimeIndex.
    void CreateNote();
    // Places the decoys of a just-placed tile.
    void CreateFakeNote(Block* block);
    // Removes the whole track, and the ball outside endless loops.
    void ClearNote();
    // The ball landed on normalBlocks[landedIndex]: the tile recycleNum places behind goes back
    // to the pool, unless it is a colour-change tile.
    void RecycleBlock(int landedIndex);
    // After an accepted revive: every tile to the middle column, still, without decoys.
    void ResetTrackForRevive();

private:
    void LoadChart(const SongData* songData);
    Block* NewBlock(const std::string& templatePath);
    Block* TakeBlock();
    void StartColorSegment();
    Engine::Routine ShowDefaultColorsNextFrame(int schemeIndex);
    void DestroyBalls();
    int LaneOf(const NoteData& note) const;
    float OffsetOf(const NoteData& note) const;

    bool emptyBagLogged_ = false;
};
