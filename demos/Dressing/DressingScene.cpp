/*
 * Lays out a still piece of a run and scrolls a camera along it in a loop. The constructor creates
 * the camera rig, synthesises a looping music clip, lets SceneDressing build the surroundings,
 * colours them through EffectManager and sets out tiles and a ball whose own scripts are switched
 * off. Advance() is then the only mover here: it steps the rig and derives the ground's and the
 * ball's positions from it. It has to be called once per frame.
 */
#include "demos/Dressing/DressingScene.h"

#include <cmath>
#include <vector>

#include "Art/RunArtwork.h"
#include "Art/SoundBarList.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Shader.h"
#include "Engine/Resources/Resources.h"
#include "Run/Ball.h"
#include "Run/Block.h"
#include "Run/CameraSetting.h"
#include "Run/EffectManager.h"
#include "Run/GameResources.h"

DressingScene::DressingScene(int dressingIndex, int scheme, bool fever) {
    auto assets = GameResources::Shared();
    Engine::SceneObject* track = Engine::SceneObject::Create("noteVector");
    Engine::SceneObject* rig = Engine::SceneObject::Create("bgCamera", track->transform());
    rig->transform()->setLocalEulerAngles({SceneArtwork::kCameraPitch, 0, 0});
    auto* cam = rig->AddComponent<Engine::Camera>();
    cam->nearClipPlane = 0.1f;
    cam->farClipPlane = 200.0f;
    cam->backgroundColor = Engine::Color::black();
    rig->AddComponent<CameraSetting>();
    rig_ = rig->transform();

    // A synthetic beat for the sound bars: a kick every half second over a bass line and a chord.
    {
        // Eight seconds of interleaved stereo, 705600 samples. The length holds whole cycles of
        // every part (16 kicks, 4 swells of the bass, whole-numbered tone frequencies), so the
        // loop joins without a break.
        constexpr int rate = 44100, seconds = 8;
        std::vector<float> pcm(static_cast<size_t>(rate * seconds * 2));
        for (int i = 0; i < rate * seconds; ++i) {
            float t = static_cast<float>(i) / rate;
            float beat = std::fmod(t, 0.5f);
            // The kick restarts every 0.5 s. Its pitch factor falls from 140 towards 50 while its
            // loudness decays; 0.1 s in, the loudness is down to about 0.17.
            float kick =
                std::exp(-beat * 18.0f) * std::sin(6.2832f * (50.0f + 90.0f * std::exp(-beat * 30.0f)) * t);
            float bass =
                0.25f * std::sin(6.2832f * 110.0f * t) * (0.6f + 0.4f * std::sin(6.2832f * 0.5f * t));
            float chord = 0.08f * (std::sin(6.2832f * 440.0f * t) + std::sin(6.2832f * 554.0f * t) +
                                   std::sin(6.2832f * 659.0f * t + 0.3f));
            // A 30 ms tick halfway between kicks, at 0.25 s, 0.75 s and so on.
            float hat =
                std::fmod(t + 0.25f, 0.5f) < 0.03f ? 0.15f * std::sin(static_cast<float>(i) * 2.3f) : 0.0f;
            // Even indices are the left channel, odd ones the right; the two mixes differ slightly
            // in kick and chord.
            pcm[static_cast<size_t>(2 * i)] = 0.7f * kick + bass + chord + hat;
            pcm[static_cast<size_t>(2 * i + 1)] = 0.6f * kick + bass + 1.2f * chord + hat;
        }
        auto clip = Engine::AudioClip::Create("beat", std::move(pcm), 2, rate);
        auto* src = track->AddComponent<Engine::AudioSource>();
        src->setClip(clip);
        src->setLoop(true);
        src->Play();
        music_ = src;
    }
    dressing.assets = assets;
    dressing.parent = track->transform();
    dressing.cameraNode = rig->transform();
    dressing.camera = cam;
    // Takes only the index, so the assets, parent and camera fields above have to be filled in
    // first.
    dressing.InitSceneData(dressingIndex);
    EffectManager* fx = EffectManager::Instance();
    // Either list may be null. Both follow the same source, so the bars and their mirror react to
    // the same music.
    for (SoundBarList* l : {dressing.SoundBars(), dressing.SoundBarsMirror()})
        if (l) l->audioSource = music_;
    // Comes after InitSceneData(), which is what supplies the line sprites and sound bars passed
    // here.
    fx->SetDefaultColor(scheme, dressing.LineSprites(), dressing.SoundBars(), dressing.SoundBarsMirror());

    // A scheme packs a colour (0-2) and a group (0-1): scheme 4 is colour 1 of group 1. The tables
    // below are indexed by colour + 3 * group, which leads back to 4.
    const int color = scheme % 3, group = scheme / 3;
    // A stretch of track: tiles a beat apart in the three columns, a colour-change tile ahead.
    for (int i = 0; i < 16; ++i) {
        // Tile 9 is the long one across all columns; the tiles after it wear the next colour.
        const bool wide = i == 9;
        Engine::SceneObject* o = Engine::Resources::Instantiate(
            wide ? GameResources::kLongBlockTemplate : GameResources::kBlockTemplate, track->transform());
        auto* block = o->GetComponent<Block>();
        // Switches off the tile's own behaviour but leaves the object visible, so it stays where
        // it is put.
        block->setEnabled(false);
        int c = i > 9 ? (color + 1) % 3 : color;
        // The next colour wraps inside its group: for scheme 5, (2 + 1) % 3 + 3 * 1 = 3, the
        // group's first entry.
        auto tex = wide ? assets->blockColor.longBlockTexts[static_cast<size_t>((color + 1) % 3 + 3 * group)]
                        : RunArtwork::TileTexture(c, group);
        block->SetBlockTextures(Engine::ShaderProperty::BaseMap(), tex);
        block->SetBlockShadowColor(Engine::ShaderProperty::BaseColor(),
                                   assets->blockColor.shadowColors[static_cast<size_t>(c + 3 * group)]);
        // The rounded sine yields -1, 0 or 1, a fixed scatter over the columns at -0.6, 0 and 0.6.
        // Tile 1 gives 1.39, rounded to 1, so x = 0.6; tile 2 gives -0.36, so x = 0.
        float x =
            wide ? 0.0f : 0.6f * static_cast<float>(static_cast<int>(std::lround(std::sin(i * 1.7f) * 1.4f)));
        // Tiles are 1.75 apart from z = 1, so at the scroll speed of 7 one goes by every 0.25 s.
        o->transform()->setLocalPosition({x, -0.45f, 3.5f * 0.5f * static_cast<float>(i) + 1.0f});
        o->transform()->setLocalScale({1, 1, 1});
        // Decoys beside a few tiles, in the other colours.
        if (!wide && i % 3 == 1) {
            Engine::SceneObject* d =
                Engine::Resources::Instantiate(GameResources::kBlockTemplate, track->transform());
            auto* db = d->GetComponent<Block>();
            db->setEnabled(false);
            // Adding 2 modulo 3 gives a colour other than the tile's own.
            int dc = (c + 2) % 3;
            db->SetBlockTextures(Engine::ShaderProperty::BaseMap(), RunArtwork::TileTexture(dc, group));
            // One column to the left of a tile at 0.6, otherwise one to the right, so a decoy
            // stays within the three columns and beside its tile.
            d->transform()->setLocalPosition(
                {x > 0.1f ? x - 0.6f : x + 0.6f, -0.45f, 3.5f * 0.5f * static_cast<float>(i) + 1.0f});
            d->transform()->setLocalScale({1, 1, 1});
        }
    }
    Engine::SceneObject* ball =
        Engine::Resources::Instantiate(GameResources::kBallTemplate, track->transform());
    auto* b = ball->GetComponent<Ball>();
    b->ChangeBallColor(assets->ballColors[0].colorsGroup1[static_cast<size_t>(color)]);
    b->ChangeBallEmissionColor(assets->ballColors[0].emissionColor[static_cast<size_t>(scheme)]);
    // The ball's own script is off as well; Advance() sets its position.
    b->setEnabled(false);
    ball->transform()->setLocalPosition({0, -0.3f, 0.6f});
    ball_ = ball->transform();
    if (b->ballFeverTail && fever) b->ballFeverTail->Play();
    if (dressing.lineParticle) dressing.lineParticle->Play();
    if (fever) {
        if (dressing.lineFeverParticle) dressing.lineFeverParticle->Play();
        if (dressing.xuancaiTransform) dressing.xuancaiTransform->gameObject()->SetActive(true);
    }
}

void DressingScene::Advance(float dt) {
    constexpr float speed = 7.0f;
    if (rig_) {
        Engine::Vector3 p = rig_->localPosition();
        // Keeps z from -3.2 up to just under 10.8: 10.7 plus a step of 0.23 wraps to about -3.07.
        // The loop length of 14 is 8 tile spacings, so the tiles line up again after the jump;
        // another length would have to be a multiple of 1.75 too.
        p.z = std::fmod(p.z + speed * dt + 3.2f, 14.0f) - 3.2f;  // loop over the laid stretch
        rig_->setLocalPosition(p);
        if (dressing.ground) {
            Engine::Vector3 g = dressing.ground->localPosition();
            // The ground travels with the rig, 3.2 ahead of it, and so does not run out.
            g.z = p.z + 3.2f;
            dressing.ground->setLocalPosition(g);
        }
        if (ball_) {
            // The ball stays 3.8 ahead of the rig. One hop spans 1.75 units, from -0.3 up to 0.25
            // and back, and 14 units hold 8 whole hops, so its height does not jump when the rig
            // wraps.
            ballZ_ = p.z + 3.8f;
            float hop = std::fabs(std::sin(ballZ_ / 1.75f * 3.14159f));
            ball_->setLocalPosition({0, -0.3f + 0.55f * hop, ballZ_});
        }
    }
}
