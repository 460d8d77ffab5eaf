#pragma once
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Art/BallColor.h"
#include "Art/BlockColor.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Vector3.h"
#include "Records/NoteData.h"
#include "Records/PathData.h"
#include "Run/TileColorType.h"

class Block;
class SongData;
namespace Engine {
class Transform;
}

// The track builder: turns a level's chart into placed tiles. Once per run it reads the chart and
// lays the start tile and the lead-in tiles; while tiles are due the run controller has it place
// one per frame, with decoys and colour segments; it clears the track and reuses the tiles
// behind the ball.
//
// Track coordinates: everything sits under `noteVector`; the track runs along +z, tiles stand
// in the columns x = -0.6, 0 and +0.6 (TrackLane), and one beat of music is 3.5 units long.
class TrackBuilder {
public:
    using ColorType = TileColorType;
    // Column and colour of one decoy beside the tile being placed.
    struct FakeBlockInfo {
        float x = 0.0f;
        ColorType color = ColorType::Blue;
    };

    static constexpr int StandardBpm = 120;
    static constexpr int preNoteNum = 3;      // lead-in tiles
    static constexpr int recycleNum = 3;      // how far behind the ball a tile is reused
    static constexpr float ballHigh = 0.15f;  // ball above the start tile
    // Tempos a level may have; one outside is an error of the song list and plays at StandardBpm.
    static constexpr float minBpm = 20.0f;
    static constexpr float maxBpm = 400.0f;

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
    // z added to chart positions; moves on at each endless loop. Double: the loops' tiles stand
    // thousands of units down the track, where a float is too coarse to time a landing by.
    double cameraDis = 0.0;
    int songTime = 0;                             // EndTime - StartTime, ms
    float bpm = static_cast<float>(StandardBpm);  // the level's tempo, as played
    Engine::Vector3 noteInitialPos{0.0f, -0.45f, 0.0f};
    Engine::Vector3 noteInitialScale{1.0f, 1.0f, 1.0f};
    std::string blockPrefab;
    std::string longBlockPrefab;
    Engine::Ref<Engine::Transform> noteVector;
    // The colour sets in use: the tiles' and the ball skin's.
    const BlockColor* CurrentBlockColor = nullptr;
    const BallColor* CurrentBallColor = nullptr;

    // How the builder finds a lane pattern by title; the catalogue's lookup unless replaced.
    std::function<std::optional<PathData>(const std::string& title)> pathLookup;

    // A level's tempo, speed, length, lane pattern and chart (the first part of SetNoteList).
    void LoadLevel(const SongData* songData);
    // The start tile of a first pass.
    void LayStartTile();
    // The three lead-in tiles, one beat apart.
    void LayLeadIn();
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
    // Removes every tile of the track.
    void ClearTiles();
    // The ball landed on normalBlocks[landedIndex]: the tile recycleNum places behind goes back
    // to the pool, unless it is a colour-change tile.
    void RecycleBlock(int landedIndex);
    // After an accepted revive: every tile to the middle column, still, without decoys.
    void ResetTrackForRevive();
    // Decoys and colour-change tiles are never pooled and stand until the track is cleared; those
    // wholly behind `z` (well behind the camera, never to be seen again) are deactivated, so they
    // leave drawing and the frame's lists and a long run's frames cost what a short one's do.
    void RetireTilesBehind(float z);
    static constexpr float retireBehindCamera = 7.0f;  // two beats of track
    // The colour scheme of the segment being placed (colour + 3 x texture set).
    int CurrentScheme() const;

private:
    Block* NewBlock(const std::string& templatePath);
    Block* TakeBlock();
    void StartColorSegment();
    int LaneOf(const NoteData& note) const;
    float OffsetOf(const NoteData& note) const;

    bool emptyBagLogged_ = false;
    size_t retiredFakes_ = 0, retiredLongs_ = 0;  // tiles of the lists above already retired
};
