/*
 * Plays named sounds and one looping music track through audio sources added to the manager's own
 * object. A source is made on first use, takes the stored volume at that moment, and is then
 * reused from the name map or the music field. The two switches are read only when a play is
 * requested, so turning one off does not stop what is already sounding.
 */
#include "Sound/AudioManager.h"

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/ManagerInstance.h"
#include "Engine/Core/SceneManager.h"
#include "Profile/PlayerLocalData.h"
#include "Sound/MusicName.h"

using Engine::AudioClip;
using Engine::AudioSource;

AudioManager* AudioManager::Instance() {
    return Engine::FindOrCreateManager(instance_, "AudioManager");
}

void AudioManager::Awake() {
    instance_ = this;
    Engine::DontDestroyOnLoad(gameObject());
}

void AudioManager::OnDestroy() {
    // A newer manager may have taken the slot in its own Awake, so only the current one empties
    // it.
    if (instance_ == this) instance_.reset();
}

void AudioManager::PlaySound(const std::string& name, bool isRePlay, bool isLoop) {
    if (!turnSound) return;
    AudioSource* source = nullptr;
    if (auto it = audioDict.find(name); it != audioDict.end()) source = it->second.get();
    // Covers both a name not seen before and an entry whose reference is empty; the new source
    // then overwrites that entry.
    if (!source) {
        source = gameObject()->AddComponent<AudioSource>();
        // Sources here only ever play when asked; re-enabling the manager must not replay them.
        source->setPlayOnAwake(false);
        // A missing asset leaves the source without a clip: that name just stays silent.
        source->setClip(AudioClip::Load(std::string("Sounds/") + name));
        source->setVolume(PlayerLocalData::SoundsVolume());
        audioDict[name] = source;
    }
    source->setLoop(isLoop);
    if (!source->isPlaying() || isRePlay) {
        source->Stop();  // from the start, whether it was playing, paused or done
        source->Play();
    }
}

void AudioManager::StopSound(const std::string& name) {
    auto it = audioDict.find(name);
    if (it != audioDict.end() && it->second) it->second->Stop();
}

void AudioManager::SetSoundVolume(float value) {
    // Reaches only sources that exist now; one made later reads the stored volume in PlaySound.
    for (auto& [name, source] : audioDict)
        if (source) source->setVolume(value);
}

void AudioManager::SetBgmVolume(float value) {
    if (BGM) BGM->setVolume(value);
}

void AudioManager::PlayBGM() {
    if (!turnBGM) return;
    if (!BGM) {
        auto* source = gameObject()->AddComponent<AudioSource>();
        source->setPlayOnAwake(false);
        source->setClip(AudioClip::Load(std::string("Sounds/") + MusicName::bgm));
        source->setVolume(PlayerLocalData::BgmVolume());
        BGM = source;
    }
    if (!BGM->isPlaying()) {
        BGM->setLoop(true);
        BGM->Play();
    }
}

void AudioManager::StopBGM() {
    if (BGM) BGM->Stop();
}

void AudioManager::PauseBGM() {
    if (BGM) BGM->Pause();
}

void AudioManager::PlayAudio(AudioSource* source) {
    if (!turnSound || !source) return;
    source->Play();
}
