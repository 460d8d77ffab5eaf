/*
 * Turns a chart into tiles along +z, with their decoys, colours and lanes. LoadLevel has to run
 * first, since it sets the tempo, speed, step bag and note list that LayLeadIn and CreateNote
 * read; the tiles' colour set, too, must be in place before tiles are laid. CreateNote places the
 * note at noteTimeIndex, opening a new colour segment when one is due, and hands ordinary tiles to
 * CreateFakeNote. RecycleBlock puts landed tiles into notePool, from which TakeBlock serves
 * CreateNote before it makes new ones, so one tile can stand at several indexes of normalBlocks.
 */
#include "Run/TrackBuilder.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Art/ColorScheme.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Render/Shader.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/Tween.h"
#include "Records/RecordTexts.h"
#include "Records/SongData.h"
#include "Records/TrackLane.h"
#include "Run/Block.h"
#include "Run/RunRandom.h"

using Engine::Vector3;

namespace {

constexpr const char* kLog = "GameManager";
constexpr float kScaleInSeconds = 0.2f;

int Index(TileColorType c) {
    return static_cast<int>(c);
}

}  // namespace

int TrackBuilder::CurrentScheme() const {
    return ColorScheme::Index(Index(currentColor), currentGroupIndex);
}

void TrackBuilder::PathInit(const PathData& pathData) {
    PathInit(pathData, {pathList, pathData.CountWeight});
}

void TrackBuilder::PathInit(const PathData&, std::tuple<std::vector<int>&, const std::array<int, 4>&> tuple) {
    std::vector<int>& list = std::get<0>(tuple);
    const std::array<int, 4>& weights = std::get<1>(tuple);
    // Each count adds two entries, also for step 0: weights 1, 2, 0, 0 give 0, 0, 1, -1, 1, -1, so
    // staying is as likely as one count of another step in both directions.
    for (int i = 0; i < 4; ++i)
        for (int n = 0; n < weights[i]; ++n) {
            list.push_back(i);
            list.push_back(-i);
        }
}

int TrackBuilder::CalcPath(const std::vector<int>* list) {
    const std::vector<int>& bag = list ? *list : pathList;
    if (bag.empty()) return 0;
    return bag[RunRandom::Range(0, static_cast<int>(bag.size()))];
}

void TrackBuilder::LoadLevel(const SongData* songData) {
    bpm = songData ? songData->SongBPM : 0.0f;
    // Written as a negated range so that a NaN tempo, which fails both comparisons, is caught too;
    // a null song arrives here with 0.
    if (!(bpm >= minBpm && bpm <= maxBpm)) {
        // The tempo comes from the song list: a zero would stop the ball for ever, a huge one sends
        // camera and scenery billions of units a frame. Play at the standard tempo instead.
        Engine::Log::Error(kLog, "level tempo ", bpm, " BPM is outside ", minBpm, "-", maxBpm,
                           "; playing at ", StandardBpm, " BPM");
        bpm = static_cast<float>(StandardBpm);
    }
    // Speed grows with tempo: 7 units per second at 120 BPM, 10.5 at 180, which keeps a beat 3.5
    // units long.
    GameSpeed = standardSpeed / static_cast<float>(StandardBpm) * bpm;
    songTime = songData ? songData->EndTime - songData->StartTime : 0;

    notePool.clear();
    pathList.clear();
    emptyBagLogged_ = false;
    if (songData) {
        // An unknown title, or no lookup at all, leaves pathList empty; CreateNote then keeps the
        // lane for notes without one of their own.
        std::optional<PathData> pattern = pathLookup ? pathLookup(songData->RandomPath) : std::nullopt;
        if (pattern)
            PathInit(*pattern);
        else
            Engine::Log::Error(kLog, "no lane pattern named '", songData->RandomPath, "'");
    }

    noteList.clear();
    noteTimeIndex = 0;
    if (songData)
        LevelFiles::ReadChart(*songData, [this](const JsonElement& element) {
            NoteData note(element);
            // Boom notes are left out of noteList, so its indexes do not match the chart's own
            // once one has been skipped.
            if (note.Type == NoteType::Boom) return;
            noteList.push_back(std::move(note));
        });
}

void TrackBuilder::LayStartTile() {
    if (startBlock) Engine::Destroy(startBlock->gameObject());
    startBlock = NewBlock(blockPrefab);
    if (!startBlock) return;
    startBlock->gameObject()->setName("startBlock");
    startBlock->transform()->setLocalPosition(noteInitialPos);
    startBlock->trackZ = noteInitialPos.z;
    Engine::Tween::DOScaleX(startBlock->transform(), noteInitialScale.x, kScaleInSeconds);
    startBlock->SetBlockTextures(Engine::ShaderProperty::BaseMap(), CurrentBlockColor->colorsGroup1[0]);
    startBlock->SetBlockShadowColor(Engine::ShaderProperty::BaseColor(), CurrentBlockColor->shadowColors[0]);
}

void TrackBuilder::LayLeadIn() {
    // At 120 BPM this is 7 x 60 / 120 = 3.5 units, so with a start z of 0 the tiles stand at 3.5,
    // 7 and 10.5.
    const double beatDistance = static_cast<double>(GameSpeed) * 60.0 / bpm;
    for (int i = 1; i <= preNoteNum; ++i) {
        Block* b = NewBlock(blockPrefab);
        if (!b) break;
        b->gameObject()->setName("startBlock");
        b->trackZ = noteInitialPos.z + beatDistance * i;
        b->transform()->setLocalPosition({noteInitialPos.x, noteInitialPos.y, static_cast<float>(b->trackZ)});
        Engine::Tween::DOScaleX(b->transform(), noteInitialScale.x, kScaleInSeconds);
        b->InitBlock(NoteType::Normal, currentColor, 0.0f, 0, false, 0);
        // Listed like the notes' tiles, since the ball lands on these too and RecycleBlock finds
        // tiles by landing index.
        normalBlocks.push_back(b);
        b->SetBlockTextures(Engine::ShaderProperty::BaseMap(), CurrentBlockColor->colorsGroup1[0]);
        b->SetBlockShadowColor(Engine::ShaderProperty::BaseColor(), CurrentBlockColor->shadowColors[0]);
    }
}

Block* TrackBuilder::NewBlock(const std::string& templatePath) {
    Engine::SceneObject* o = Engine::Resources::Instantiate(templatePath, noteVector.get());
    if (!o) {
        Engine::Log::Error(kLog, "tile template missing: ", templatePath);
        return nullptr;
    }
    Block* b = o->GetComponent<Block>();
    if (!b) {
        Engine::Log::Error(kLog, "template ", templatePath, " has no tile");
        Engine::Destroy(o);
    }
    return b;
}

Block* TrackBuilder::TakeBlock() {
    while (!notePool.empty()) {
        Engine::Ref<Block> b = notePool.front();
        notePool.pop_front();
        if (!b) continue;  // destroyed while queued
        if (!b->gameObject()->activeSelf()) b->gameObject()->SetActive(true);
        return b.get();
    }
    return NewBlock(blockPrefab);
}

void TrackBuilder::StartColorSegment() {
    colorChangeNum = RunRandom::Range(13, 19);
    // CreateNote reads 0 as the first note of a segment and gives it the long tile.
    createNoteCount = 0;

    ColorType next;
    // Redrawn until it differs, so a new segment never repeats the colour before it.
    do {
        next = static_cast<ColorType>(RunRandom::Range(0, ColorScheme::kColors));
    } while (next == currentColor);
    currentColor = next;

    std::vector<ColorType> others{ColorType::Blue, ColorType::Yellow, ColorType::Red};
    // The two colours left go to the decoys: with Red drawn, fake1Block gets Blue and fake2Block
    // Yellow.
    others.erase(std::remove(others.begin(), others.end(), next), others.end());
    fake1Block.color = others[0];
    fake2Block.color = others[1];

    currentGroupIndex = RunRandom::Range(0, ColorScheme::kTextureSets);
    if (CurrentBlockColor)
        currentTextureGroup =
            currentGroupIndex == 0 ? CurrentBlockColor->colorsGroup1 : CurrentBlockColor->colorsGroup2;
    if (CurrentBallColor)
        currentBallTextureGroup =
            currentGroupIndex == 0 ? CurrentBallColor->colorsGroup1 : CurrentBallColor->colorsGroup2;

    int count;
    // A draw below 2 means no decoys, 2 to 5 one, higher two; a count equal to the last segment's
    // is drawn again, so the number changes with every segment.
    do {
        const int d = RunRandom::Range(0, 10);
        count = d < 2 ? 0 : (d < 6 ? 1 : 2);
    } while (count == currentBrokenNum);
    currentBrokenNum = count;
}

// None means the chart names no usable lane, be it empty, 0, not a number or out of range, and
// CreateNote then draws a step from the bag.
int TrackBuilder::LaneOf(const NoteData& note) const {
    if (note.Path.empty() || note.Path == "0") return TrackLane::None;
    int lane = TrackLane::None;
    if (!RecordTexts::TryInt(note.Path, lane) || lane < TrackLane::First || lane > TrackLane::Last) {
        Engine::Log::Warning(kLog, "note at ", note.Time, " ms has lane '", note.Path,
                             "'; drawing one instead");
        return TrackLane::None;
    }
    return lane;
}

float TrackBuilder::OffsetOf(const NoteData& note) const {
    if (note.Offset.empty() || note.Type == NoteType::Star || note.Type == NoteType::Slider) return 0.0f;
    float offset = 0.0f;
    if (!RecordTexts::TryFloat(note.Offset, offset)) {
        Engine::Log::Warning(kLog, "note at ", note.Time, " ms has offset '", note.Offset, "'; using 0");
        return 0.0f;
    }
    return offset;
}

void TrackBuilder::CreateNote() {
    if (noteTimeIndex < 0 || noteTimeIndex >= static_cast<int>(noteList.size())) return;
    lastNote = noteList[noteTimeIndex];
    ++createNoteCount;

    const bool starOrSlider = lastNote.Type == NoteType::Star || lastNote.Type == NoteType::Slider;
    // A star or slider never opens a segment: if the count reaches colorChangeNum on one, the
    // change waits for the next note of another type. The initial 20 against 18 makes the first
    // such note of a fresh builder open one.
    if (createNoteCount >= colorChangeNum && !starOrSlider) StartColorSegment();

    // Lane step.
    const int lane = LaneOf(lastNote);
    int step = 0;
    if (lane > TrackLane::None) {
        step = lane - lastNotePath;
    } else {
        // Checked first because the draw below repeats until a step fits and would never end on a
        // bag without one; from lane 1, for example, -1 is refused and 2 leads to lane 3.
        const bool anyAllowed = std::any_of(pathList.begin(), pathList.end(), [this](int s) {
            return lastNotePath + s >= TrackLane::First && lastNotePath + s <= TrackLane::Last;
        });
        if (anyAllowed) {
            do {
                step = CalcPath();
            } while (lastNotePath + step < TrackLane::First || lastNotePath + step > TrackLane::Last);
        } else if (!emptyBagLogged_) {
            // No pattern, or one without a step allowed from here: stay in the lane.
            Engine::Log::Error(kLog, "lane pattern gives no step from lane ", lastNotePath, "; staying");
            emptyBagLogged_ = true;
        }
    }
    const float offset = OffsetOf(lastNote);
    // A charted lane decides the column at once. A drawn step shows from the next note on, as
    // lastNotePath moves only after the column is chosen.
    const int columnLane = lane > TrackLane::None ? lane : lastNotePath;
    const bool isLong = createNoteCount < 1;

    Block* block;
    float x;
    float width;
    float moveSpeed;
    if (isLong) {
        block = NewBlock(longBlockPrefab);
        if (block) longBlockList.push_back(block);
        x = TrackLane::MiddleX;
        width = 1.0f;
        moveSpeed = 0.0f;
    } else {
        // Lane 1 stands left, 2 and 3 in the middle, 4 right; an offset shifts the lane.
        const float s = static_cast<float>(columnLane) + offset;
        // Lane 2 with an offset of -0.5 gives 1.5 and goes left, lane 3 with 0.5 gives 3.5 and
        // goes right. The decoys get the two columns left over.
        if (s < 2.0f) {
            x = TrackLane::LeftX;
            fake1Block.x = TrackLane::MiddleX;
            fake2Block.x = TrackLane::RightX;
        } else if (s > 3.0f) {
            x = TrackLane::RightX;
            fake1Block.x = TrackLane::MiddleX;
            fake2Block.x = TrackLane::LeftX;
        } else {
            x = TrackLane::MiddleX;
            fake1Block.x = TrackLane::LeftX;
            fake2Block.x = TrackLane::RightX;
        }
        width = noteInitialScale.x;
        moveSpeed = currentBrokenNum == 0 ? lastNote.MoveSpeed : 0.0f;
        block = TakeBlock();
    }
    lastNotePath += step;
    if (!block) return;

    normalBlocks.push_back(block);
    block->gameObject()->setName("Note" + std::to_string(noteTimeIndex + 1));
    // Time is in milliseconds: a note at 1500 ms at speed 7 stands 10.5 units further on. The
    // double is kept in trackZ, as the float position loses precision far down the track.
    block->trackZ = noteInitialPos.z + cameraDis + static_cast<double>(GameSpeed) * lastNote.Time / 1000.0;
    block->transform()->setLocalPosition({x, noteInitialPos.y, static_cast<float>(block->trackZ)});
    Engine::Tween::DOScaleX(block->transform(), width, kScaleInSeconds);
    block->InitBlock(lastNote.Type, currentColor, moveSpeed, lastNote.Key, isLong, currentBrokenNum);

    const int scheme = CurrentScheme();
    if (isLong) {
        block->SetBlockTextures(Engine::ShaderProperty::BaseMap(), CurrentBlockColor->longBlockTexts[scheme]);
    } else {
        block->SetBlockTextures(Engine::ShaderProperty::BaseMap(), currentTextureGroup[Index(currentColor)]);
        // Called after the tile is in place, because the decoys copy its y and z.
        CreateFakeNote(block);
    }
    block->SetBlockShadowColor(Engine::ShaderProperty::BaseColor(), CurrentBlockColor->shadowColors[scheme]);
}

void TrackBuilder::CreateFakeNote(Block* block) {
    if (!block) return;
    const Vector3 at = block->transform()->localPosition();
    for (int i = 0; i < currentBrokenNum && i < 2; ++i) {
        const FakeBlockInfo& pair = i == 0 ? fake1Block : fake2Block;
        Block* fake = NewBlock(blockPrefab);
        if (!fake) return;
        fake->gameObject()->setName("FakeNote");
        Vector3 scale = fake->transform()->localScale();
        scale.x = noteInitialScale.x;
        fake->transform()->setLocalScale(scale);
        fake->InitBlock(NoteType::Normal, pair.color, 0.0f, 0, false, 0);
        float column = pair.x;
        // A single decoy takes either free column at random, but always fake1Block's colour.
        if (currentBrokenNum == 1) column = RunRandom::Range(0, 2) == 0 ? fake1Block.x : fake2Block.x;
        // With two decoys the second overwrites the first, so fake2Block's column remains.
        block->brokenPosX = column;
        fake->transform()->setLocalPosition({column, at.y, at.z});
        fake->trackZ = block->trackZ;
        fake->SetBlockTextures(Engine::ShaderProperty::BaseMap(), currentTextureGroup[Index(pair.color)]);
        fake->SetBlockShadowColor(
            Engine::ShaderProperty::BaseColor(),
            CurrentBlockColor->shadowColors[ColorScheme::Index(Index(pair.color), currentGroupIndex)]);
        fakeBlockList.push_back(fake);
    }
}

void TrackBuilder::ClearTiles() {
    // The start tile is in none of the three lists, so it has to be destroyed separately.
    if (startBlock) Engine::Destroy(startBlock->gameObject());
    startBlock.reset();
    // A reused tile is listed several times in normalBlocks and a long tile also in longBlockList;
    // the set lets each be destroyed once.
    std::unordered_set<const Block*> seen;
    for (auto* list : {&normalBlocks, &fakeBlockList, &longBlockList})
        for (const Engine::Ref<Block>& b : *list)
            if (b && seen.insert(b.get()).second) Engine::Destroy(b->gameObject());
    normalBlocks.clear();
    fakeBlockList.clear();
    longBlockList.clear();
    notePool.clear();
    // These index the lists just emptied; left standing, they would make RetireTilesBehind pass
    // over the first new tiles.
    retiredFakes_ = retiredLongs_ = 0;
}

void TrackBuilder::RetireTilesBehind(float z) {
    // Both lists are in placement order, so along +z: only their fronts need looking at.
    auto retire = [z](std::vector<Engine::Ref<Block>>& list, size_t& next) {
        for (; next < list.size(); ++next) {
            const Engine::Ref<Block>& b = list[next];
            if (!b) continue;
            if (b->transform()->position().z >= z) break;
            b->gameObject()->SetActive(false);
        }
    };
    retire(fakeBlockList, retiredFakes_);
    retire(longBlockList, retiredLongs_);
}

void TrackBuilder::RecycleBlock(int landedIndex) {
    // Landing on index 5 frees index 2; landings 0 to 2 free nothing.
    if (landedIndex < recycleNum || landedIndex - recycleNum >= static_cast<int>(normalBlocks.size())) return;
    const Engine::Ref<Block>& behind = normalBlocks[landedIndex - recycleNum];
    // The tile keeps its place on the track until TakeBlock hands it out again.
    if (behind && !behind->IsChangeColorBlock) notePool.push_back(behind);
}

void TrackBuilder::ResetTrackForRevive() {
    for (const Engine::Ref<Block>& b : normalBlocks) {
        if (!b) continue;
        b->BrokenIndex = 0;
        b->Speed = 0.0f;
        Vector3 p = b->transform()->localPosition();
        p.x = TrackLane::MiddleX;
        b->transform()->setLocalPosition(p);
    }
    for (const Engine::Ref<Block>& b : fakeBlockList)
        if (b) Engine::Destroy(b->gameObject());
    fakeBlockList.clear();
    // The index goes back with the emptied list; retiredLongs_ stays, since the long tiles are
    // kept.
    retiredFakes_ = 0;
}
