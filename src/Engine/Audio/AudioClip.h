#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Engine {

class AudioStream;
class AudioDecoder;
class ByteSource;

enum class AudioClipLoadType {
    DecompressOnLoad,  // decoded whole at load: sounds, instant start and seek
    Streaming,         // decoded ahead while it plays: music
};

// A sound or a piece of music: WAV or MP3 from bytes, a file or a resource path. Immutable once
// made, shared by every source that plays it. A clip that does not decode is an empty result
// (null) with a warning in the log, never a crash.
class AudioClip {
public:
    // Clips longer than this stream unless told otherwise.
    static constexpr double kStreamAboveSeconds = 10.0;
    // Decoded-ahead PCM per playing stream, in seconds of the clip.
    static constexpr double kStreamBufferSeconds = 1.0;
    // A clip asked to decode whole that would need more than this streams instead.
    static constexpr size_t kMaxDecodedBytes = size_t{256} << 20;

    static std::shared_ptr<AudioClip> FromBytes(std::string bytes, const std::string& name = "",
                                                std::optional<AudioClipLoadType> loadType = std::nullopt);
    static std::shared_ptr<AudioClip> FromFile(const std::string& path,
                                               std::optional<AudioClipLoadType> loadType = std::nullopt);
    // By resource path ("Sounds/tap", "Musics/x"), trying .mp3 and .wav. Cached by Resources.
    static std::shared_ptr<AudioClip> Load(const std::string& resourcePath);
    // From PCM in memory (interleaved, -1..1); null when the shape is wrong.
    static std::shared_ptr<AudioClip> Create(const std::string& name, std::vector<float> interleaved,
                                             int channels, int frequency);
    // A streaming clip whose PCM comes from decoders the caller makes (a video's sound track):
    // `open` gives a fresh decoder for every playback; the first one it gives fixes the clip's
    // shape. Null when `open` gives nothing or the shape is out of range.
    using DecoderFactory = std::function<std::unique_ptr<AudioDecoder>()>;
    static std::shared_ptr<AudioClip> FromDecoder(const std::string& name, DecoderFactory open);
    // Lets Resources::Load<AudioClip> find clips; safe to call more than once.
    static void RegisterResourceLoader();

    ~AudioClip();

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Length in sample frames and in seconds.
    int64_t samples() const { return samples_; }
    double length() const { return frequency_ > 0 ? static_cast<double>(samples_) / frequency_ : 0.0; }
    AudioClipLoadType loadType() const { return loadType_; }

    // Copies interleaved samples starting at frame `offsetSamples` (wrapping at the end, as looping
    // playback does). Streaming clips decode the range on the spot. False on a bad offset.
    bool GetData(std::span<float> out, int64_t offsetSamples) const;

    // Decoded samples of a DecompressOnLoad clip (empty for streaming clips).
    const std::vector<float>& pcm() const { return pcm_; }
    // A new decode-ahead stream for one playback of a streaming clip (null for others).
    std::unique_ptr<AudioStream> OpenStream() const;

private:
    AudioClip() = default;
    static std::shared_ptr<AudioClip> FromSource(std::shared_ptr<const ByteSource> source,
                                                 const std::string& name,
                                                 std::optional<AudioClipLoadType> loadType);

    std::string name_;
    int channels_ = 0;
    int frequency_ = 0;
    int64_t samples_ = 0;
    AudioClipLoadType loadType_ = AudioClipLoadType::DecompressOnLoad;
    std::vector<float> pcm_;
    std::unique_ptr<AudioDecoder> OpenDecoder(std::string* error) const;

    std::shared_ptr<const ByteSource> source_;
    DecoderFactory openDecoder_;
};

}  // namespace Engine
