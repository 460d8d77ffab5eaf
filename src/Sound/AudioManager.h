#pragma once
#include <map>
#include <string>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

namespace Engine {
class AudioSource;
}

// The app's interface and game sounds, addressed by the names of MusicName, plus one looping
// background-music track. Lives for the whole app on its own object, kept across scene switches.
//
// Each distinct sound name gets one source, made on its first play and kept for good, so a sound
// pressed again restarts instead of piling up voices.
class AudioManager : public Engine::Component {
public:
    // The current manager; made on a new "AudioManager" object when there is none. Never null
    // while an App runs.
    static AudioManager* Instance();

    bool turnBGM = true;    // music switch: PlayBGM does nothing while off
    bool turnSound = true;  // sound switch: PlaySound and PlayAudio do nothing while off
    Engine::Ref<Engine::AudioSource> BGM;
    std::map<std::string, Engine::Ref<Engine::AudioSource>> audioDict;

    // The most recently created manager becomes the current one.
    void Awake() override;
    void OnDestroy() override;

    // Plays "Sounds/" + name. A source already playing restarts when isRePlay, else runs on;
    // its looping always becomes isLoop. A name without an asset stays silent.
    void PlaySound(const std::string& name, bool isRePlay = true, bool isLoop = false);
    void StopSound(const std::string& name);
    // Every sound source made so far; the music source and the stored setting are untouched.
    void SetSoundVolume(float value);
    // The music source, when it exists; otherwise the next PlayBGM takes the stored volume.
    void SetBgmVolume(float value);

    // Starts "Sounds/mainBGM" looping; music already playing is not restarted.
    void PlayBGM();
    void StopBGM();
    void PauseBGM();
    // Plays a caller's own source, obeying the sound switch.
    void PlayAudio(Engine::AudioSource* source);

private:
    static inline Engine::Ref<AudioManager> instance_;
};
