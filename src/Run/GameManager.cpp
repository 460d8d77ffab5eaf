#include "Run/GameManager.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "App/Config/GameConfig.h"
#include "Catalogue/DataManager.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"
#include "Engine/Render/Shader.h"
#include "Engine/Render/SpriteRenderer.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/Tween.h"
#include "Run/Ball.h"
#include "Run/Block.h"
#include "Run/EffectManager.h"
#include "Run/GameResources.h"
#include "Run/RecordTexts.h"
#include "Run/RunRandom.h"
#include "Run/SongData.h"

using Engine::Vector3;

namespace {

constexpr const char* kLog = "GameManager";
constexpr float kScaleInSeconds = 0.2f;

Engine::Ref<GameManager>& Current() {
    static Engine::Ref<GameManager> current;
    return current;
}

int Index(GameManager::ColorType c) {
    return static_cast<int>(c);
}

// A chart stem comes from the song list, which comes from outside: it must stay a plain file
// name so it can only ever address a chart in the chart folders.
bool SafeStem(const std::string& stem) {
    if (stem.empty() || stem == "." || stem == "..") return false;
    if (stem.find("..") != std::string::npos) return false;
    for (char ch : stem)
        if (ch == '/' || ch == '\\' || ch == '\0' || ch == ':') return false;
    return true;
}

}  // namespace

GameManager* GameManager::Instance() {
    return Current().get();
}

void GameManager::Awake() {
    Current() = this;
    if (!GameAssets) GameAssets = GameResources::Shared();
    if (blockPrefab.empty()) blockPrefab = GameAssets->block;
    if (longBlockPrefab.empty()) longBlockPrefab = GameAssets->longBlock;
    if (ballPrefab.empty()) ballPrefab = GameAssets->ballPrefab;
    if (kidPrefab.empty()) kidPrefab = GameAssets->kidPrefab;
    if (!CurrentBlockColor) CurrentBlockColor = &GameAssets->blockColor;
    if (!CurrentBallColor && !GameAssets->ballColors.empty()) CurrentBallColor = &GameAssets->ballColors[0];
    currentTextureGroup = CurrentBlockColor->colorsGroup1;
    if (CurrentBallColor) currentBallTextureGroup = CurrentBallColor->colorsGroup1;
    if (!noteVector) noteVector = Engine::SceneObject::Create("noteVector", transform())->transform();
    if (!pathLookup) {
        pathLookup = [](const std::string& title) -> std::optional<PathData> {
            DataManager* data = DataManager::Instance();
            return data ? data->GetPathListByTitle(title) : std::nullopt;
        };
    }
    noteList.reserve(512);
    normalBlocks.reserve(512);
}

void GameManager::OnDestroy() {
    if (Current().raw() == this) Current().reset();
}

float GameManager::PlayDeltaTime() const {
    return Engine::Time::deltaTime;
}

void GameManager::Update() {
    if (!IsPlay) return;
    // One tile per frame, so tiles exist up to four places ahead of the ball's target.
    if (noteTimeIndex < static_cast<int>(noteList.size()) && noteTimeIndex <= jumpIndex + 1) {
        CreateNote();
        ++noteTimeIndex;
    }
}

// ------------------------------------------------------------------------------------------
// Ball

void GameManager::ChangeBall(int id) {
    const auto& men = GameConfig::SkinManIds;
    const bool kid = std::find(men.begin(), men.end(), id) != men.end();
    Ball* use = kid ? kidObj.get() : sphereObj.get();
    Ball* other = kid ? sphereObj.get() : kidObj.get();
    if (!use) {
        Engine::Log::Error(kLog, "ChangeBall: no ", kid ? "kid" : "ball", " object for skin ", id);
        return;
    }
    BallObj = use;
    if (other) other->gameObject()->SetActive(false);
    use->gameObject()->SetActive(true);
    use->transform()->setLocalPosition(noteInitialPos + Vector3{0, ballHigh, 0});
    use->Init(GameSpeed, id);

    const BallColor* colors = GameAssets->BallColorOfSkin(id);
    if (!colors) {
        // An id from an old or damaged profile: wear the first skin's colours instead.
        Engine::Log::Warning(kLog, "ChangeBall: skin ", id, " has no colours; using the first skin's");
        colors = GameAssets->ballColors.empty() ? nullptr : &GameAssets->ballColors[0];
    }
    if (colors) {
        CurrentBallColor = colors;
        use->ChangeBallColor(colors->colorsGroup1[0]);
        currentBallTextureGroup = colors->colorsGroup1;
    }
    use->gameObject()->setName("Ball");
    if (CurrentBlockColor) currentTextureGroup = CurrentBlockColor->colorsGroup1;
    ballSkinId = id;
}

void GameManager::JumpNext() {
    if (!BallObj || jumpIndex < 0 || jumpIndex >= static_cast<int>(normalBlocks.size())) return;
    BallObj->JumpTo(normalBlocks[jumpIndex].get());
}

void GameManager::JumpEnd(Block* obj, int result) {
    // So far only the track's share of a landing: reuse the tile behind and fly on. The run's
    // reactions to `result` (score, combo, fever, effects) come in ahead of it.
    (void)result;
    if (!obj) return;
    RecycleBlock(jumpIndex);
    ++jumpIndex;
    if (jumpIndex < static_cast<int>(noteList.size()) + preNoteNum) JumpNext();
}

// ------------------------------------------------------------------------------------------
// Track builder

std::string GameManager::GetLvFileName(const SongData* songData) {
    return songData ? songData->SongName + "-hard" : std::string();
}

void GameManager::PathInit(const PathData& pathData) {
    PathInit(pathData, {pathList, pathData.CountWeight});
}

void GameManager::PathInit(const PathData&, std::tuple<std::vector<int>&, const std::array<int, 4>&> tuple) {
    std::vector<int>& list = std::get<0>(tuple);
    const std::array<int, 4>& weights = std::get<1>(tuple);
    for (int i = 0; i < 4; ++i)
        for (int n = 0; n < weights[i]; ++n) {
            list.push_back(i);
            list.push_back(-i);
        }
}

int GameManager::CalcPath(const std::vector<int>* list) {
    const std::vector<int>& bag = list ? *list : pathList;
    if (bag.empty()) return 0;
    return bag[RunRandom::Range(0, static_cast<int>(bag.size()))];
}

void GameManager::LoadChart(const SongData* songData) {
    const std::string stem = GetLvFileName(songData);
    if (!SafeStem(stem)) {
        Engine::Log::Error(kLog, "refusing chart name '", stem, "'");
        return;
    }
    auto add = [this](const JsonElement& element) {
        NoteData note(element);
        if (note.Type == NoteType::Boom) return;
        noteList.push_back(std::move(note));
    };
    const std::string resource = "Level/" + stem;
    if (Engine::Resources::LoadText(resource)) {
        try {
            DataManager::LoadResourDataDecrypt(resource, add);
        } catch (const std::exception& e) {
            // The notes read before the fault stay: the run plays what it has.
            Engine::Log::Error(kLog, "chart ", resource, " is damaged: ", e.what());
        }
        return;
    }
    const std::string file = Engine::Application::persistentDataPath() + "/Level/" + stem + ".json";
    DataManager::LoadDecryptDataFromPath(file, add);
}

void GameManager::SetNoteList(SongData* songData, int endlessLoopCount) {
    float bpm = songData ? songData->SongBPM : 0.0f;
    if (!(bpm > 0.0f) || !std::isfinite(bpm)) {
        // A tempo of zero would stop the ball for ever; play at the standard tempo instead.
        Engine::Log::Error(kLog, "level has no usable tempo (", bpm, "); playing at ", StandardBpm, " BPM");
        bpm = static_cast<float>(StandardBpm);
    }
    GameSpeed = standardSpeed / static_cast<float>(StandardBpm) * bpm;
    songTime = songData ? songData->EndTime - songData->StartTime : 0;

    notePool.clear();
    pathList.clear();
    emptyBagLogged_ = false;
    if (songData) {
        std::optional<PathData> pattern = pathLookup ? pathLookup(songData->RandomPath) : std::nullopt;
        if (pattern)
            PathInit(*pattern);
        else
            Engine::Log::Error(kLog, "no lane pattern named '", songData->RandomPath, "'");
    }

    noteList.clear();
    noteTimeIndex = 0;
    if (songData) LoadChart(songData);

    if (endlessLoopCount == 0) {
        if (startBlock) Engine::Destroy(startBlock->gameObject());
        startBlock = NewBlock(blockPrefab);
        if (startBlock) {
            startBlock->gameObject()->setName("startBlock");
            startBlock->transform()->setLocalPosition(noteInitialPos);
            Engine::Tween::DOScaleX(startBlock->transform(), noteInitialScale.x, kScaleInSeconds);
            startBlock->SetBlockTextures(Engine::ShaderProperty::BaseMap(),
                                         CurrentBlockColor->colorsGroup1[0]);
            startBlock->SetBlockShadowColor(Engine::ShaderProperty::BaseColor(),
                                            CurrentBlockColor->shadowColors[0]);
        }
        DestroyBalls();
        auto makeBall = [this](const std::string& path) -> Ball* {
            Engine::SceneObject* o = Engine::Resources::Instantiate(path, noteVector.get());
            if (!o) {
                Engine::Log::Error(kLog, "ball template missing: ", path);
                return nullptr;
            }
            o->SetActive(false);
            return o->GetComponent<Ball>();
        };
        kidObj = makeBall(kidPrefab);
        sphereObj = makeBall(ballPrefab);
        ChangeBall(ballSkinId);
    }

    const float beatDistance = GameSpeed * 60.0f / bpm;
    for (int i = 1; i <= preNoteNum; ++i) {
        Block* b = NewBlock(blockPrefab);
        if (!b) break;
        b->gameObject()->setName("startBlock");
        b->transform()->setLocalPosition(
            {noteInitialPos.x, noteInitialPos.y, noteInitialPos.z + beatDistance * static_cast<float>(i)});
        Engine::Tween::DOScaleX(b->transform(), noteInitialScale.x, kScaleInSeconds);
        b->InitBlock(NoteType::Normal, currentColor, 0.0f, 0, false, 0);
        normalBlocks.push_back(b);
        b->SetBlockTextures(Engine::ShaderProperty::BaseMap(), CurrentBlockColor->colorsGroup1[0]);
        b->SetBlockShadowColor(Engine::ShaderProperty::BaseColor(), CurrentBlockColor->shadowColors[0]);
    }

    const int scheme = Index(currentColor) + 3 * currentGroupIndex;
    if (BallObj) {
        BallObj->ChangeBallColor(currentBallTextureGroup[Index(currentColor)]);
        if (CurrentBallColor) BallObj->ChangeBallEmissionColor(CurrentBallColor->emissionColor[scheme]);
    }
    StartRoutine(ShowDefaultColorsNextFrame(scheme));
}

Engine::Routine GameManager::ShowDefaultColorsNextFrame(int schemeIndex) {
    co_await Engine::NextFrame();
    std::vector<Engine::SpriteRenderer*> sprites;
    if (ground) {
        for (const char* name : {"fever_line1_2", "fever_line2_2"})
            if (Engine::Transform* t = ground->FindDeep(name))
                if (auto* s = t->gameObject()->GetComponent<Engine::SpriteRenderer>()) sprites.push_back(s);
    }
    if (EffectManager* fx = EffectManager::Instance())
        fx->SetDefaultColor(schemeIndex, sprites, soundBarList, soundBarListMirror);
}

Block* GameManager::NewBlock(const std::string& templatePath) {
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

Block* GameManager::TakeBlock() {
    while (!notePool.empty()) {
        Engine::Ref<Block> b = notePool.front();
        notePool.pop_front();
        if (!b) continue;  // destroyed while queued
        if (!b->gameObject()->activeSelf()) b->gameObject()->SetActive(true);
        return b.get();
    }
    return NewBlock(blockPrefab);
}

void GameManager::StartColorSegment() {
    colorChangeNum = RunRandom::Range(13, 19);
    createNoteCount = 0;

    ColorType next;
    do {
        next = static_cast<ColorType>(RunRandom::Range(0, 3));
    } while (next == currentColor);
    currentColor = next;

    std::vector<ColorType> others{ColorType::Blue, ColorType::Yellow, ColorType::Red};
    others.erase(std::remove(others.begin(), others.end(), next), others.end());
    fake1Block.color = others[0];
    fake2Block.color = others[1];

    currentGroupIndex = RunRandom::Range(0, 2);
    if (CurrentBlockColor)
        currentTextureGroup =
            currentGroupIndex == 0 ? CurrentBlockColor->colorsGroup1 : CurrentBlockColor->colorsGroup2;
    if (CurrentBallColor)
        currentBallTextureGroup =
            currentGroupIndex == 0 ? CurrentBallColor->colorsGroup1 : CurrentBallColor->colorsGroup2;

    int count;
    do {
        const int d = RunRandom::Range(0, 10);
        count = d < 2 ? 0 : (d < 6 ? 1 : 2);
    } while (count == currentBrokenNum);
    currentBrokenNum = count;
}

int GameManager::LaneOf(const NoteData& note) const {
    if (note.Path.empty() || note.Path == "0") return 0;
    int lane = 0;
    if (!RecordTexts::TryInt(note.Path, lane) || lane < 1 || lane > 4) {
        Engine::Log::Warning(kLog, "note at ", note.Time, " ms has lane '", note.Path,
                             "'; drawing one instead");
        return 0;
    }
    return lane;
}

float GameManager::OffsetOf(const NoteData& note) const {
    if (note.Offset.empty() || note.Type == NoteType::Star || note.Type == NoteType::Slider) return 0.0f;
    float offset = 0.0f;
    if (!RecordTexts::TryFloat(note.Offset, offset)) {
        Engine::Log::Warning(kLog, "note at ", note.Time, " ms has offset '", note.Offset, "'; using 0");
        return 0.0f;
    }
    return offset;
}

void GameManager::CreateNote() {
    if (noteTimeIndex < 0 || noteTimeIndex >= static_cast<int>(noteList.size())) return;
    lastNote = noteList[noteTimeIndex];
    ++createNoteCount;

    const bool starOrSlider = lastNote.Type == NoteType::Star || lastNote.Type == NoteType::Slider;
    if (createNoteCount >= colorChangeNum && !starOrSlider) StartColorSegment();

    // Lane step.
    const int lane = LaneOf(lastNote);
    int step = 0;
    if (lane > 0) {
        step = lane - lastNotePath;
    } else {
        const bool anyAllowed = std::any_of(pathList.begin(), pathList.end(), [this](int s) {
            return lastNotePath + s >= 1 && lastNotePath + s <= 4;
        });
        if (anyAllowed) {
            do {
                step = CalcPath();
            } while (lastNotePath + step < 1 || lastNotePath + step > 4);
        } else if (!emptyBagLogged_) {
            // No pattern, or one without a step allowed from here: stay in the lane.
            Engine::Log::Error(kLog, "lane pattern gives no step from lane ", lastNotePath, "; staying");
            emptyBagLogged_ = true;
        }
    }
    const float offset = OffsetOf(lastNote);
    const int columnLane = lane > 0 ? lane : lastNotePath;
    const bool isLong = createNoteCount < 1;

    Block* block;
    float x;
    float width;
    float moveSpeed;
    if (isLong) {
        block = NewBlock(longBlockPrefab);
        if (block) longBlockList.push_back(block);
        x = 0.0f;
        width = 1.0f;
        moveSpeed = 0.0f;
    } else {
        const float s = static_cast<float>(columnLane) + offset;
        if (s < 2.0f) {
            x = -0.6f;
            fake1Block.x = 0.0f;
            fake2Block.x = 0.6f;
        } else if (s > 3.0f) {
            x = 0.6f;
            fake1Block.x = 0.0f;
            fake2Block.x = -0.6f;
        } else {
            x = 0.0f;
            fake1Block.x = -0.6f;
            fake2Block.x = 0.6f;
        }
        width = noteInitialScale.x;
        moveSpeed = currentBrokenNum == 0 ? lastNote.MoveSpeed : 0.0f;
        block = TakeBlock();
    }
    lastNotePath += step;
    if (!block) return;

    normalBlocks.push_back(block);
    block->gameObject()->setName("Note" + std::to_string(noteTimeIndex + 1));
    block->transform()->setLocalPosition(
        {x, noteInitialPos.y,
         noteInitialPos.z + cameraDis + GameSpeed * static_cast<float>(lastNote.Time) / 1000.0f});
    Engine::Tween::DOScaleX(block->transform(), width, kScaleInSeconds);
    block->InitBlock(lastNote.Type, currentColor, moveSpeed, lastNote.Key, isLong, currentBrokenNum);

    const int scheme = Index(currentColor) + 3 * currentGroupIndex;
    if (isLong) {
        block->SetBlockTextures(Engine::ShaderProperty::BaseMap(), CurrentBlockColor->longBlockTexts[scheme]);
    } else {
        block->SetBlockTextures(Engine::ShaderProperty::BaseMap(), currentTextureGroup[Index(currentColor)]);
        CreateFakeNote(block);
    }
    block->SetBlockShadowColor(Engine::ShaderProperty::BaseColor(), CurrentBlockColor->shadowColors[scheme]);
}

void GameManager::CreateFakeNote(Block* block) {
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
        if (currentBrokenNum == 1) column = RunRandom::Range(0, 2) == 0 ? fake1Block.x : fake2Block.x;
        block->brokenPosX = column;
        fake->transform()->setLocalPosition({column, at.y, at.z});
        fake->SetBlockTextures(Engine::ShaderProperty::BaseMap(), currentTextureGroup[Index(pair.color)]);
        fake->SetBlockShadowColor(Engine::ShaderProperty::BaseColor(),
                                  CurrentBlockColor->shadowColors[Index(pair.color) + 3 * currentGroupIndex]);
        fakeBlockList.push_back(fake);
    }
}

void GameManager::DestroyBalls() {
    for (Engine::Ref<Ball>* b : {&kidObj, &sphereObj}) {
        if (*b) Engine::Destroy((*b)->gameObject());
        b->reset();
    }
    BallObj.reset();
}

void GameManager::ClearNote() {
    // The ball stays through endless loops; otherwise both avatars go, a new run makes them again.
    if (endlessLoopCount == 0) DestroyBalls();
    if (startBlock) Engine::Destroy(startBlock->gameObject());
    startBlock.reset();
    std::unordered_set<const Block*> seen;
    for (auto* list : {&normalBlocks, &fakeBlockList, &longBlockList})
        for (const Engine::Ref<Block>& b : *list)
            if (b && seen.insert(b.get()).second) Engine::Destroy(b->gameObject());
    normalBlocks.clear();
    fakeBlockList.clear();
    longBlockList.clear();
    notePool.clear();
}

void GameManager::RecycleBlock(int landedIndex) {
    if (landedIndex < recycleNum || landedIndex - recycleNum >= static_cast<int>(normalBlocks.size())) return;
    const Engine::Ref<Block>& behind = normalBlocks[landedIndex - recycleNum];
    if (behind && !behind->IsChangeColorBlock) notePool.push_back(behind);
}

void GameManager::ResetTrackForRevive() {
    for (const Engine::Ref<Block>& b : normalBlocks) {
        if (!b) continue;
        b->BrokenIndex = 0;
        b->Speed = 0.0f;
        Vector3 p = b->transform()->localPosition();
        p.x = 0.0f;
        b->transform()->setLocalPosition(p);
    }
    for (const Engine::Ref<Block>& b : fakeBlockList)
        if (b) Engine::Destroy(b->gameObject());
    fakeBlockList.clear();
}
