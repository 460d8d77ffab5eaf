#include "Run/GameManager.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "App/Config/GameConfig.h"
#include "BrindleTools/Vibration.h"
#include "Catalogue/AudioManager.h"
#include "Catalogue/DataManager.h"
#include "Catalogue/DelayToInvoke.h"
#include "Catalogue/MusicName.h"
#include "Engine/Anim/Animator.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/AudioSystem.h"
#include "Engine/Audio/MusicClock.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/Shader.h"
#include "Engine/Render/SpriteRenderer.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/TweenManager.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Text.h"
#include "Panel/UIManager.h"
#include "Profile/PlayerLocalData.h"
#include "Run/Ball.h"
#include "Run/Block.h"
#include "Run/EffectManager.h"
#include "Run/EventManager.h"
#include "Run/GameResources.h"
#include "Run/GameSceneEvent.h"
#include "Run/MainSceneEvent.h"
#include "Run/RecordTexts.h"
#include "Run/RunInterface.h"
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
    tempList.reserve(128);
    if (tapSystem.empty()) tapSystem = RunInterface::kTapTemplate;
    if (tapFeverSystem.empty()) tapFeverSystem = RunInterface::kTapFeverTemplate;
    if (coinGameObject.empty()) coinGameObject = RunInterface::kCoinTemplate;

    Engine::Application::targetFrameRate = 60;
    if (!music) {
        auto* m = Engine::SceneObject::Create("music", transform())->AddComponent<Engine::AudioSource>();
        m->setPlayOnAwake(false);
        music = m;
    }
    musicClock_ = std::make_shared<Engine::MusicClock>(music.get());
    if (!bgCamera) bgCamera = RunInterface::BuildCameraRig(transform());
    if (!mainCamera && bgCamera)
        mainCamera = bgCamera->gameObject()->GetComponentInChildren<Engine::Camera>();
    if (mainCamera) normalFOV = mainCamera->fieldOfView;
    RunInterface::Register();
    BindInterface();
    if (canvas) {
        // The interface grows in, then shows.
        Engine::Transform* ct = canvas->transform();
        Engine::Tween::DOScale(ct, 1.0f, 1.0f)->OnComplete([c = canvas] {
            if (c) c->SetActive(true);
        });
    }
    RegisterEvents();
}

void GameManager::OnDestroy() {
    if (Current().raw() == this) Current().reset();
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
    retiredFakes_ = retiredLongs_ = 0;
}

void GameManager::RetireTilesBehind(float z) {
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
    retiredFakes_ = 0;
}

// ------------------------------------------------------------------------------------------
// Interface and events

void GameManager::BindInterface() {
    if (!canvas) {
        Engine::SceneObject* root =
            Engine::Resources::Instantiate(RunInterface::kCanvasTemplate, transform());
        if (!root) {
            Engine::Log::Error(kLog, "in-run interface template missing");
            return;
        }
        canvas = root;
    }
    Engine::Transform* root = canvas->transform();
    auto find = [root](const char* name) -> Engine::SceneObject* {
        Engine::Transform* t = root->FindDeep(name);
        return t ? t->gameObject() : nullptr;
    };
    auto comp = []<class T>(Engine::SceneObject* o, T*) -> T* { return o ? o->GetComponent<T>() : nullptr; };
    if (!gameCanvas) gameCanvas = canvas->GetComponent<Engine::Canvas>();
    if (!scoreText) scoreText = comp(find("scoreText"), static_cast<Engine::Text*>(nullptr));
    if (!progressImg) progressImg = comp(find("progressImg"), static_cast<Engine::Image*>(nullptr));
    for (int i = 0; i < 3; ++i)
        if (!starImages[i])
            starImages[i] =
                comp(find(("starImage" + std::to_string(i)).c_str()), static_cast<Engine::Image*>(nullptr));
    if (!feverProgressBar)
        feverProgressBar = comp(find("feverProgressBar"), static_cast<Engine::Image*>(nullptr));
    if (!feverParticle)
        feverParticle = comp(find("feverParticle"), static_cast<Engine::ParticleSystem*>(nullptr));
    if (!feverStatusObj) feverStatusObj = find("feverStatusObj");
    if (!startTips) startTips = find("startTips");
    if (!pauseButton) pauseButton = comp(find("pauseButton"), static_cast<Engine::Button*>(nullptr));
    if (!endlessSpeed) endlessSpeed = find("endlessSpeed");
    if (!skinViewBtn) skinViewBtn = comp(find("skinViewBtn"), static_cast<Engine::Button*>(nullptr));
    if (!skinView) skinView = find("skinView");
    if (skinUis.empty())
        for (const char* n : {"scoreText", "progress", "stars", "pauseButton", "fever"})
            if (Engine::SceneObject* o = find(n)) skinUis.push_back(o);
    for (int i = 0; i < 2; ++i)
        if (!collectParticle[i])
            collectParticle[i] = comp(find(("collectParticle" + std::to_string(i)).c_str()),
                                      static_cast<Engine::ParticleSystem*>(nullptr));
    if (!starBrightSprite) starBrightSprite = RunInterface::StarSprite(true);
    if (!starDarkSprite) starDarkSprite = RunInterface::StarSprite(false);
    if (!crownBrightSprite) crownBrightSprite = RunInterface::CrownSprite(true);
    if (!crownDarkSprite) crownDarkSprite = RunInterface::CrownSprite(false);
    if (pauseButton) pauseButton->onClick.AddListener([this] { ClickPauseBtn(); });
    if (skinViewBtn) skinViewBtn->onClick.AddListener([this] { OpenSkinView(); });
    if (!lineParticle)
        lineParticle =
            comp(bgCamera ? bgCamera->gameObject() : nullptr, static_cast<Engine::ParticleSystem*>(nullptr));
}

void GameManager::RegisterEvents() {
    const Engine::Ref<Engine::Component> self(this);
    using PlayBus =
        EventManager<MainSceneEvent, SongData*, std::shared_ptr<Engine::AudioClip>, int, std::string>;
    PlayBus::AddListener(
        MainSceneEvent::GamePlay, self,
        [this](Engine::Component*, SongData* const& song, const std::shared_ptr<Engine::AudioClip>& clip,
               const int& index, const std::string& kind) { SetUpRun(song, clip, index, kind); });
    EventManager<GameSceneEvent>::AddListener(GameSceneEvent::Restart, self, [this](Engine::Component*) {
        ClearNote();
        PlayBus::PostNotification(MainSceneEvent::GamePlay, this, CurrentSong,
                                  music ? music->clip() : std::shared_ptr<Engine::AudioClip>(),
                                  CurrentSceneIndex, CurSongDiff);
    });
    EventManager<GameSceneEvent, bool>::AddListener(GameSceneEvent::GameStart, self,
                                                    [this](Engine::Component*, const bool&) { GameStart(); });
    EventManager<GameSceneEvent>::AddListener(GameSceneEvent::OverGame, self, [this](Engine::Component*) {
        if (destroySceneDressingHook)
            destroySceneDressingHook();
        else
            sceneDressing.DestroyScene();
        CloseFeverParticle();
        ClearNote();
        RecycleAudio();
    });
    EventManager<GameSceneEvent, Vector3>::AddListener(
        GameSceneEvent::StepOnBroken, self,
        [this](Engine::Component*, const Vector3& at) { Effect(SceneEffect::BrokenBurst, at); });
    EventManager<GameSceneEvent>::AddListener(GameSceneEvent::Death, self,
                                              [this](Engine::Component*) { OnDeath(); });
    EventManager<GameSceneEvent, bool>::AddListener(
        GameSceneEvent::Resurrect, self,
        [this](Engine::Component*, const bool& accepted) { OnResurrect(accepted); });
    EventManager<GameSceneEvent>::AddListener(GameSceneEvent::ResumeTouch, self,
                                              [this](Engine::Component*) { IsCanTouch = true; });
    EventManager<MainSceneEvent>::AddListener(MainSceneEvent::ReScene, self, [this](Engine::Component*) {
        if (bgCamera) bgCamera->setLocalPosition({0, 1, 0});
        if (gameCanvas) gameCanvas->setEnabled(false);
        StartRoutine(DelayToInvoke::DelayToInvokeDo([this] { isCanRoll = true; }, 0.1f));
    });
    EventManager<MainSceneEvent>::AddListener(MainSceneEvent::Preview, self, [this](Engine::Component*) {
        StartRoutine(DelayToInvoke::DelayToInvokeDo([this] { isCanRoll = true; }, 0.1f));
    });
}

void GameManager::Effect(SceneEffect e, Vector3 at) const {
    if (sceneEffectHook) {
        sceneEffectHook(e, at);
        return;
    }
    EffectManager* fx = EffectManager::Instance();
    if (!fx) return;
    switch (e) {
        case SceneEffect::StarBurst:
            fx->PlayStarEffect(at);
            break;
        case SceneEffect::PerfectJudge:
            fx->PlayComboEffect(0);
            break;
        case SceneEffect::CoolJudge:
            fx->PlayComboEffect(1);
            break;
        case SceneEffect::ClearBurst:
            fx->PlayClearEffect();
            break;  // adds the all-perfect burst itself
        case SceneEffect::AllPerfectBurst:
            break;
        case SceneEffect::BrokenBurst:
            fx->PlayBrokenEffect(at);
            break;
    }
}

// ------------------------------------------------------------------------------------------
// Music sync

double GameManager::HeardMusicTime() const {
    Engine::AudioSource* m = music.get();
    if (!m) return 0.0;
    if (!musicClock_ || musicClock_->source() != m) musicClock_ = std::make_shared<Engine::MusicClock>(m);
    const double pitch = m->pitch();
    return musicClock_->time() - (musicClock_->outputLatency() + audioOffsetMs_ / 1000.0) * pitch;
}

void GameManager::ResetMusicSync(double clipSeconds) {
    syncBase_ = clipSeconds;
    syncHaveBase_ = true;
}

float GameManager::PlayDeltaTime() const {
    if (syncFrame_ == Engine::Time::frameCount) return syncDelta_;
    syncFrame_ = Engine::Time::frameCount;
    float d = Engine::Time::deltaTime;
    Engine::AudioSource* m = music.get();
    if (m && m->isPlaying() && m->pitch() > 0.0f && IsPlay) {
        const double heard = HeardMusicTime();
        if (!syncHaveBase_) {
            // Music someone else started: take it from here.
            syncBase_ = heard;
            syncHaveBase_ = true;
        } else {
            const double step = heard - syncBase_;
            // A jump of more than half a second of clip is a seek nobody announced: follow it
            // without leaping the ball.
            constexpr double kLargestStep = 0.5;
            if (step <= 0.0) {
                d = 0.0f;  // not heard yet (output latency at a start): the run holds
            } else if (step > kLargestStep * m->pitch()) {
                syncBase_ = heard;
            } else {
                d = static_cast<float>(step / m->pitch());
                syncBase_ = heard;
            }
        }
    } else {
        syncHaveBase_ = false;
    }
    syncDelta_ = d;
    playTime_ += d;
    return d;
}

void GameManager::PlayMusic() {
    if (!music) return;
    audioOffsetMs_ = PlayerLocalData::GetAudioOffset();
    music->Play();
    if (musicClock_) musicClock_->SetSource(music.get());
}

void GameManager::FadeMusic(float to, float seconds) {
    if (!music) return;
    Engine::AudioSource* m = music.get();
    Engine::Tween::To<float>([m] { return m->volume(); }, [m](float v) { m->setVolume(v); }, to, seconds)
        ->SetTarget(m);
}

// ------------------------------------------------------------------------------------------
// Per-frame update

void GameManager::Update() {
    if (isCanRoll) {
        const bool inRun = gameCanvas && gameCanvas->enabled();
        const float speed = inRun ? GameSpeed * songSpeed : 6.0f;
        const float dz = speed * PlayDeltaTime();
        // Summed in double like the ball's travel: summed in float the camera fell 28 units
        // behind the ball over 10,000 notes, and saw (and drew) ever more of the track.
        Engine::Transform* rolled[2] = {bgCamera.get(), ground.get()};
        for (int i = 0; i < 2; ++i) {
            Engine::Transform* t = rolled[i];
            if (!t) continue;
            Vector3 p = t->localPosition();
            if (static_cast<float>(rolledZ_[i]) != p.z) rolledZ_[i] = p.z;  // placed anew elsewhere
            rolledZ_[i] += dz;
            p.z = static_cast<float>(rolledZ_[i]);
            t->setLocalPosition(p);
        }
    }
    if (!IsPlay) return;
    PlayStep();
}

void GameManager::PlayStep() {
    if (IsFever) {
        feverTime -= Engine::Time::deltaTime;
        if (feverProgressBar) feverProgressBar->setFillAmount(feverTime / feverDurationTime);
        if (feverTime <= 0.0f) ExitFever();
    }
    if (mainCamera) RetireTilesBehind(mainCamera->transform()->position().z - retireBehindCamera);
    // One tile per frame, so tiles exist up to four places ahead of the ball's target.
    if (noteTimeIndex < static_cast<int>(noteList.size()) && noteTimeIndex <= jumpIndex + 1) {
        CreateNote();
        ++noteTimeIndex;
    }
    if (progressImg && music && songTime > 0) {
        const double ms = music->time() * 1000.0;
        if (endlessLoopCount == 0) {
            progressImg->setFillAmount(static_cast<float>(ms / songTime));
        } else if (endlessLoopCount <= 3 && isMusicReset) {
            progressImg->setFillAmount(static_cast<float>(
                (ms + static_cast<double>(songTime) * (endlessLoopCount - 1)) / (songTime * 3.0)));
        }
    }
}

// ------------------------------------------------------------------------------------------
// Run life

void GameManager::SetUpRun(SongData* song, std::shared_ptr<Engine::AudioClip> clip, int sceneIndex,
                           const std::string& kind) {
    CurrentSong = song;
    if (music) music->setClip(std::move(clip));
    CurrentSceneIndex = sceneIndex;
    CurSongDiff = kind;
    ballSkinId = PlayerLocalData::GetSelectBallSkin();
    createNoteCount = 20;
    currentColor = ColorType::Blue;

    Engine::TweenManager::KillAll();
    if (music) {
        music->Stop();
        music->setTime(0.0);
        music->setPitch(1.0f);
        music->setVolume(1.0f);
    }
    Star = Crown = jumpIndex = feverEnergy = ExtraCoinNum = endlessLoopCount = Score = Combo = 0;
    rebornTimes = RebornLimit;
    songSpeed = 1.0f;
    IsFullCombo = true;
    IsCanTouch = true;
    IsPlay = false;
    // A run left without finishing (a second level handed over mid-run) must not leave its
    // tiles behind.
    if (!normalBlocks.empty() || startBlock) ClearNote();

    IsEndlessMode = kind == "endless";
    IsOnlineMode = kind == "online";
    tempList.clear();
    cameraDis = 0.0f;
    // The camera rig's z measures the distance travelled, like the ball's from the start tile.
    if (bgCamera) {
        Vector3 p = bgCamera->localPosition();
        p.z = 0.0f;
        bgCamera->setLocalPosition(p);
    }
    playTime_ = 0.0;
    syncHaveBase_ = false;
    if (startTips) startTips->SetActive(true);

    LoadSceneDressing(sceneIndex);
    isCanRoll = false;

    ResetUi();
    SetNoteList(song, 0);
    if (skinView) skinView->SetActive(false);
    if (skinViewBtn) skinViewBtn->gameObject()->SetActive(true);
    ExitFeverNoAnimation();
}

void GameManager::LoadSceneDressing(int sceneIndex) {
    if (loadSceneDressingHook) {
        loadSceneDressingHook(RunRandom::Range(0, 5));
        return;
    }
    sceneDressing.DestroyScene();
    sceneDressing.assets = GameAssets;
    sceneDressing.parent = transform();
    // The dressing places the camera itself; the scrolling node above it keeps measuring the
    // distance travelled.
    sceneDressing.cameraNode = mainCamera ? mainCamera->transform() : nullptr;
    sceneDressing.camera = mainCamera;
    sceneDressing.ballSkinId = ballSkinId;
    sceneDressing.CurrentBallColor = CurrentBallColor;
    if (sceneDressing.LoadSceneObj(sceneIndex) < 0) return;
    ground = sceneDressing.ground;
    if (sceneDressing.lineParticle) lineParticle = sceneDressing.lineParticle;
    lineFeverParticle = sceneDressing.lineFeverParticle;
    xuancaiTransform = sceneDressing.xuancaiTransform;
    soundBarList = sceneDressing.SoundBars();
    soundBarListMirror = sceneDressing.SoundBarsMirror();
    if (!sceneDressing.blockPrefab.empty()) blockPrefab = sceneDressing.blockPrefab;
    if (sceneDressing.CurrentBlockColor) CurrentBlockColor = sceneDressing.CurrentBlockColor;
    if (sceneDressing.CurrentBallColor) CurrentBallColor = sceneDressing.CurrentBallColor;
}

void GameManager::GameStart() {
    if (skinViewBtn) skinViewBtn->gameObject()->SetActive(false);
    if (startTips) startTips->SetActive(false);
    if (lineParticle) lineParticle->Play();
    if (music) {
        ResetMusicSync(music->time());
        PlayMusic();
    }
    if (IsFever) Engine::TweenManager::PlayAll();
    IsPlay = true;
    isCanRoll = true;
    if (jumpIndex < static_cast<int>(noteList.size()) + preNoteNum)
        JumpNext();
    else if (IsEndlessMode)
        IntoEndless();
    else
        GameFinish();
}

void GameManager::PlayTapEffect(Block* obj, int result) {
    std::deque<Engine::Ref<Engine::ParticleSystem>>& queue = IsFever ? tapFeverQueue : tapQueue;
    Engine::Ref<Engine::ParticleSystem> fx;
    while (!queue.empty() && !fx) {
        fx = queue.front();
        queue.pop_front();
    }
    if (!fx) {
        Engine::SceneObject* o =
            Engine::Resources::Instantiate(IsFever ? tapFeverSystem : tapSystem, noteVector.get());
        if (o) fx = o->GetComponent<Engine::ParticleSystem>();
        if (!fx) {
            Engine::Log::Error(kLog, "tap effect template missing");
            return;
        }
    }
    fx->transform()->setPosition(obj->transform()->position() - Vector3{0, 0.15f, 0});
    if (result == 0 || IsFever) fx->Play();
    StartRoutine(DelayToInvoke::DelayToInvokeDo(
        [this, fx, fever = IsFever] {
            if (!fx) return;
            (fever ? tapFeverQueue : tapQueue).push_back(fx);
        },
        2.0f));
}

void GameManager::PlayCoinEffect(Block* obj) {
    Engine::Ref<Engine::SceneObject> coin;
    while (!coinQueue.empty() && !coin) {
        coin = coinQueue.front();
        coinQueue.pop_front();
    }
    if (!coin) coin = Engine::Resources::Instantiate(coinGameObject, noteVector.get());
    if (coin) {
        coin->SetActive(true);
        coin->transform()->setPosition(obj->transform()->position() + Vector3{0, 0.4f, 0});
        if (auto* anim = coin->GetComponent<Engine::Animator>()) anim->Play("get_coins");
        StartRoutine(DelayToInvoke::DelayToInvokeDo(
            [this, coin] {
                if (coin) coinQueue.push_back(coin);
            },
            2.0f));
    } else {
        Engine::Log::Error(kLog, "coin effect template missing");
    }
    EventManager<GameSceneEvent>::PostNotification(GameSceneEvent::GetCoin, this);
    ++ExtraCoinNum;
    obj->gameObject()->SetActive(false);
}

void GameManager::JumpEnd(Block* obj, int result) {
    if (!obj) return;
    if (landingObserver) landingObserver(obj, result);
    if (obj->IsChangeColorBlock) SwitchColor();
    Engine::Transform* t = obj->transform();
    Engine::Tween::DOLocalMoveY(t, t->localPosition().y - 0.2f, 0.1f);
    ++Combo;
    const Vector3 at = t->position();
    if (obj->Type == NoteType::Star) {
        if (AudioManager* a = AudioManager::Instance()) a->PlaySound(MusicName::getStar, true, false);
        AddStar();
        obj->SetStarActive(false);
        Effect(SceneEffect::StarBurst, at);
    } else {
        PlayTapEffect(obj, result);
    }
    if (IsFever) PlayCoinEffect(obj);
    const ScoreConfig* table = &Perfect;
    if (result == 1) {
        IsFullCombo = false;
        table = &Cool;
    } else {
        AddFeverEnergy(1);
    }
    AddScore((*table)[obj->Type]);
    Effect(result == 0 ? SceneEffect::PerfectJudge : SceneEffect::CoolJudge, at);
    const long ms = static_cast<long>(PlayerLocalData::Vibration() * (IsFever ? 1.5 : 1.0));
    BrindleTools::Vibration::Vibrate(ms);
    EventManager<GameSceneEvent, Block*>::PostNotification(GameSceneEvent::NoteTrigger, this, obj);
    RecycleBlock(jumpIndex);
    ++jumpIndex;
    if (jumpIndex < static_cast<int>(noteList.size()) + preNoteNum)
        JumpNext();
    else if (IsEndlessMode)
        IntoEndless();
    else
        GameFinish();
}

void GameManager::SwitchColor() {
    const int scheme = Index(currentColor) + 3 * currentGroupIndex;
    if (BallObj) {
        BallObj->ChangeBallColor(currentBallTextureGroup[Index(currentColor)]);
        if (CurrentBallColor) BallObj->ChangeBallEmissionColor(CurrentBallColor->emissionColor[scheme]);
    }
    if (fadeSceneColorHook) {
        fadeSceneColorHook(scheme);
        return;
    }
    std::vector<Engine::SpriteRenderer*> sprites;
    if (ground) {
        for (const char* name : {"fever_line1_2", "fever_line2_2"})
            if (Engine::Transform* t = ground->FindDeep(name))
                if (auto* sr = t->gameObject()->GetComponent<Engine::SpriteRenderer>()) sprites.push_back(sr);
    }
    if (EffectManager* fx = EffectManager::Instance())
        fx->SwitchColor(*GameAssets, scheme, sprites, soundBarList, soundBarListMirror);
}

void GameManager::ShowEndlessBanner() {
    if (!endlessSpeed) return;
    if (Engine::Transform* t = endlessSpeed->transform()->Find("Endless/Text"))
        if (auto* text = t->gameObject()->GetComponent<Engine::Text>())
            text->setText(std::to_string(endlessLoopCount));
    endlessSpeed->SetActive(true);
    if (auto* anim = endlessSpeed->GetComponent<Engine::Animator>(); anim && anim->HasState("show"))
        anim->Play("show");
    StartRoutine(DelayToInvoke::DelayToInvokeDo(
        [o = endlessSpeed] {
            if (o) o->SetActive(false);
        },
        2.0f));
}

void GameManager::IntoEndless() {
    isMusicReset = false;
    FadeMusic(0.0f, 0.5f);
    loopStartPlayTime_ = playTime_;
    StartRoutine(DelayToInvoke::DelayToInvokeDo(
        [this] {
            if (!music) return;
            music->Stop();
            music->setTime(0.0);
            music->setPitch(songSpeed);
            isMusicReset = true;
        },
        1.0f));
    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(MusicName::completeEndless, true, false);
    if (pauseButton) pauseButton->gameObject()->SetActive(false);
    if (endlessLoopCount == 0) tempList = noteList;
    ++endlessLoopCount;
    songSpeed += static_cast<float>(endlessLoopCount) * 0.25f;
    noteList.insert(noteList.end(), tempList.begin(), tempList.end());
    if (BallObj) BallObj->Init(GameSpeed, ballSkinId);
    cameraDis = (bgCamera ? bgCamera->localPosition().z : 0.0f) + GameSpeed * songSpeed;
    StartRoutine(DelayToInvoke::DelayToInvokeDo(
        [this, firstLoop = endlessLoopCount == 1] {
            if (firstLoop)
                for (int i = 0; i < 3; ++i) SetStarIcon(i, crownDarkSprite);
            // The ball has flown on by frame time since the loop was called; what it travelled
            // past the one second must be heard before it moves again.
            const double surplus = std::max(0.0, playTime_ - loopStartPlayTime_ - 1.0);
            if (music) {
                ResetMusicSync(surplus * music->pitch());
                PlayMusic();
            }
            FadeMusic(1.0f, 0.5f);
            if (pauseButton) pauseButton->gameObject()->SetActive(true);
        },
        1.0f));
    ShowEndlessBanner();
    PlayStep();
    JumpNext();
    if (BallObj && BallObj->meshType == Ball::BallType::KID) BallObj->KidFinish();
}

void GameManager::GameFinish() {
    IsPlay = false;
    IsCanTouch = false;
    auto afterExit = [this] {
        isCanRoll = false;
        if (BallObj) BallObj->gameObject()->SetActive(false);
        Effect(SceneEffect::ClearBurst, BallObj ? BallObj->transform()->position() : Vector3{});
        if (IsFullCombo)
            Effect(SceneEffect::AllPerfectBurst, BallObj ? BallObj->transform()->position() : Vector3{});
        if (AudioManager* a = AudioManager::Instance()) {
            a->PlaySound(MusicName::complete, true, false);
            if (IsFullCombo) a->PlaySound(MusicName::fullCombo, true, false);
        }
        FadeMusic(0.0f, 0.5f);
        StartRoutine(DelayToInvoke::DelayToInvokeDo(
            [this] {
                if (music) music->Stop();
                CloseFeverParticle();
                if (gameCanvas) gameCanvas->setEnabled(false);
                endlessLoopCount = 0;
                ClearNote();
                if (UIManager* ui = UIManager::Instance()) ui->ShowPanel(UIManager::UIType::GAMEOVER);
            },
            2.0f));
    };
    if (!BallObj) {
        afterExit();
        return;
    }
    Engine::Transform* b = BallObj->transform();
    const Vector3 p = b->localPosition();
    Engine::TweenManager::Kill(b);
    Engine::Tween::DOLocalMove(b, {0.0f, noteInitialPos.y + 1.3f, p.z + 10.0f}, 1.0f)
        ->SetEase(Engine::Ease::Flash)
        ->OnComplete(afterExit);
}

void GameManager::OnDeath() {
    IsFullCombo = false;
    if (pauseButton) pauseButton->setInteractable(false);
    isCanRoll = false;
    if (music) music->Pause();
    StartRoutine(DelayToInvoke::DelayToInvokeDo(
        [this] {
            IsPlay = false;
            IsCanTouch = false;
            StartRoutine(DelayToInvoke::DelayToInvokeDo(
                [this] {
                    if (rebornTimes > 0) {
                        --rebornTimes;
                        if (UIManager* ui = UIManager::Instance()) ui->ShowPanel(UIManager::UIType::REVIVE);
                    } else {
                        GameFail();
                    }
                    if (pauseButton) pauseButton->setInteractable(true);
                },
                0.7f));
        },
        0.3f));
}

void GameManager::OnResurrect(bool accepted) {
    if (!accepted) {
        GameFail();
        return;
    }
    ResetTrackForRevive();
    IsCanTouch = true;
    if (startTips) startTips->SetActive(true);
    if (jumpIndex < 0 || jumpIndex >= static_cast<int>(normalBlocks.size())) {
        Engine::Log::Error(kLog, "revive: no tile at ", jumpIndex);
        return;
    }
    Block* tile = normalBlocks[jumpIndex].get();
    if (tile && tile->Type == NoteType::Star) {
        tile->SetStarActive(false);
        AddStar();
    }
    if (tile && BallObj) {
        const Vector3 at = tile->transform()->localPosition();
        Engine::TweenManager::Kill(BallObj->transform());
        BallObj->transform()->setLocalPosition({at.x, noteInitialPos.y + ballHigh, at.z});
        BallObj->isJump = false;
        BallObj->BallResurrect();
    }
    if (bgCamera) {
        Vector3 c = bgCamera->localPosition();
        c.x = 0.0f;
        bgCamera->setLocalPosition(c);
    }
    if (jumpIndex >= preNoteNum) {
        if (music) music->setTime(noteList[jumpIndex - preNoteNum].Time / 1000.0);
        RecycleBlock(jumpIndex);
    }
    ++jumpIndex;
}

void GameManager::GameFail() {
    ClearNote();
    CloseFeverParticle();
    if (gameCanvas) gameCanvas->setEnabled(false);
    endlessLoopCount = 0;
    GamePause();
    IsCanTouch = false;
    if (UIManager* ui = UIManager::Instance()) ui->ShowPanel(UIManager::UIType::GAMEOVER);
}

void GameManager::GamePause() {
    if (IsFever) Engine::TweenManager::PauseAll();
    if (music) music->Pause();
    isCanRoll = false;
    IsPlay = false;
    if (lineParticle) lineParticle->Stop();
}

void GameManager::ClickPauseBtn() {
    GamePause();
    if (startTips) startTips->SetActive(true);
    IsCanTouch = false;
    if (UIManager* ui = UIManager::Instance()) ui->ShowPanel(UIManager::UIType::SETTING);
    if (settingShownHook) settingShownHook();
}

void GameManager::FirstPlayPause() {
    GamePause();
    if (startTips) startTips->SetActive(true);
}

void GameManager::OnApplicationFocus(bool focused) {
    if (!focused || !IsPlay) return;
    GamePause();
    if (startTips) startTips->SetActive(true);
}

void GameManager::SetStarIcon(int index, const std::shared_ptr<Engine::Sprite>& sprite) {
    if (index < 0 || index >= 3 || !starImages[index]) return;
    starImages[index]->setSprite(sprite);
    starImages[index]->SetNativeSize();
}

void GameManager::ResetUi() {
    if (feverProgressBar) feverProgressBar->setFillAmount(0.0f);
    if (progressImg) progressImg->setFillAmount(0.0f);
    if (scoreText) scoreText->setText("0");
    if (gameCanvas) gameCanvas->setEnabled(true);
    for (int i = 0; i < 3; ++i) SetStarIcon(i, starDarkSprite);
}

void GameManager::RecycleAudio() {
    if (!music) return;
    std::shared_ptr<Engine::AudioClip> clip = music->clip();
    music->setClip(nullptr);
    if (CurrentSong && CurrentSong->SongUrl.empty() && clip) {
        // Shipped with the app: drop the cached resource so its samples go.
        Engine::Resources::Unload("Musics/" + CurrentSong->SongName);
    }
}

void GameManager::OpenSkinView() {
    if (skinView) skinView->SetActive(true);
    SwitchSkinUi(false);
    if (sphereObj) sphereObj->SetNormalTailVisiable(false);
}

void GameManager::CloseSkinView(int ballId) {
    if (skinView) skinView->SetActive(false);
    SwitchSkinUi(true);
    ChangeBall(ballId);
    if (sphereObj) sphereObj->SetNormalTailVisiable(true);
}

void GameManager::SwitchSkinUi(bool isShow) {
    for (auto& o : skinUis)
        if (o) o->SetActive(isShow);
}

// ------------------------------------------------------------------------------------------
// Scoring, combo, fever and stars

std::string GameManager::FormatN0(long long value) {
    const bool negative = value < 0;
    unsigned long long v =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(v);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

void GameManager::AddScore(int num) {
    Score += num;
    if (!scoreText) return;
    scoreText->setText(FormatN0(Score));
    Engine::Transform* t = scoreText->transform();
    Engine::TweenManager::Kill(t);
    auto seq = Engine::Tween::NewSequence();
    seq->Append(Engine::Tween::DOScale(t, 1.2f, 0.05f));
    seq->Append(Engine::Tween::DOScale(t, 1.0f, 0.05f));
    seq->SetTarget(t);
}

void GameManager::AddStar() {
    if (endlessLoopCount == 0) {
        if (Star <= 2) SetStarIcon(Star, starBrightSprite);
    } else if (endlessLoopCount <= 3) {
        if (Star % 3 == 2) {
            ++Crown;
            SetStarIcon(endlessLoopCount - 1, crownBrightSprite);
        }
    }
    ++Star;
}

void GameManager::AddFeverEnergy(int num) {
    if (IsFever) return;
    feverEnergy += num;
    if (feverParticle && !feverParticle->isPlaying()) feverParticle->Play();
    if (feverProgressBar) feverProgressBar->setFillAmount(static_cast<float>(feverEnergy) / feverEnergyLimit);
    if (feverEnergy < feverEnergyLimit) return;

    IsFever = true;
    feverEnergy = 0;
    feverTime = feverDurationTime;
    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(MusicName::fever, true, false);
    if (BallObj) BallObj->BallPlayFever(true);
    if (lineParticle) lineParticle->Stop();
    if (lineFeverParticle) lineFeverParticle->Play();
    if (!xuancaiTransform && ground)
        if (Engine::Transform* x = ground->FindDeep("fever_xuancai")) xuancaiTransform = x;
    if (Engine::Transform* x = xuancaiTransform.get()) {
        Engine::TweenManager::Kill(x);
        x->setLocalPosition({-1, 0, 300});
        x->setLocalEulerAngles({0, 90, 90});
        x->gameObject()->SetActive(true);
        if (auto* r = x->gameObject()->GetComponent<Engine::MeshRenderer>(); r && r->material()) {
            std::shared_ptr<Engine::Material> mat = r->material();
            const int prop = Engine::ShaderProperty::BaseColor();
            mat->SetColor(prop, Engine::Color{1, 1, 1, 0});
            auto get = [mat, prop] { return mat->GetColor(prop); };
            auto set = [mat, prop](Engine::Color c) { mat->SetColor(prop, c); };
            auto seq = Engine::Tween::NewSequence();
            seq->Append(Engine::Tween::ToAlpha(get, set, 0.8f, 3.0f));
            seq->AppendInterval(4.0f);
            seq->Append(Engine::Tween::ToAlpha(get, set, 0.0f, 2.0f));
            seq->SetTarget(x);
        }
        Engine::Tween::DOLocalMoveZ(x, -1000.0f, 8.0f)->SetEase(Engine::Ease::Linear);
        Engine::Tween::DOLocalRotate(x, {90, 90, 90}, 9.0f)->SetEase(Engine::Ease::Linear);
    }
    for (auto& c : collectParticle) {
        if (!c) continue;
        c->main.loop = true;
        c->Play();
    }
    if (feverStatusObj) feverStatusObj->SetActive(true);
}

void GameManager::ExitFever() {
    if (!IsFever) return;
    IsFever = false;
    if (BallObj) BallObj->BallPlayFever(false);
    if (lineParticle) lineParticle->Play();
    if (lineFeverParticle) lineFeverParticle->Stop();
    CloseFeverParticle();
}

void GameManager::ExitFeverNoAnimation() {
    if (!IsFever) return;
    IsFever = false;
    if (mainCamera) mainCamera->fieldOfView = normalFOV;
    if (bgCamera) bgCamera->setLocalEulerAngles({10, 0, 0});
    CloseFeverParticle();
}

void GameManager::CloseFeverParticle() {
    if (lineFeverParticle) lineFeverParticle->Stop();
    if (feverParticle) feverParticle->Stop();
    for (auto& c : collectParticle)
        if (c) c->main.loop = false;
    if (feverStatusObj) feverStatusObj->SetActive(false);
}
