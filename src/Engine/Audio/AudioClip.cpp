/*
 * Builds clips from bytes, files, raw PCM or a decoder factory, and hands their samples out again.
 * Encoded input passes through FromSource, which opens a decoder to learn the shape and then
 * either decodes everything into pcm_ or keeps only the source for later. Streaming clips hold no
 * samples, so OpenStream and GetData each get a new decoder through OpenDecoder. Making a clip
 * fails with a warning and a null result.
 */
#include "Engine/Audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Engine/Audio/AudioDecoder.h"
#include "Engine/Audio/AudioStream.h"
#include "Engine/Audio/ByteSource.h"
#include "Engine/Core/Log.h"
#include "Engine/Resources/Resources.h"

namespace Engine {
namespace {
// Resources::Load<AudioClip> works from the start, wherever the clip code is linked in.
const bool kLoaderRegistered = (AudioClip::RegisterResourceLoader(), true);
}  // namespace

AudioClip::~AudioClip() = default;

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::string bytes, const std::string& name,
                                                std::optional<AudioClipLoadType> loadType) {
    return FromSource(ByteSource::FromBytes(std::move(bytes)), name, loadType);
}

std::shared_ptr<AudioClip> AudioClip::FromFile(const std::string& path,
                                               std::optional<AudioClipLoadType> loadType) {
    std::string error;
    auto source = ByteSource::FromFile(path, &error);
    if (!source) {
        Log::Warning("Audio", "cannot open audio file '", path, "': ", error);
        return nullptr;
    }
    return FromSource(std::move(source), std::filesystem::path(path).stem().string(), loadType);
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& resourcePath) {
    // A call made during static initialization can come before kLoaderRegistered is set, so the
    // loader is registered here as well.
    RegisterResourceLoader();
    return Resources::Load<AudioClip>(resourcePath);
}

void AudioClip::RegisterResourceLoader() {
    // The initializer of a function-local static runs once, even with several threads calling, so
    // repeated calls register nothing more.
    static const bool registered = [] {
        Resources::RegisterLoader<AudioClip>([](const std::string& path) -> std::shared_ptr<AudioClip> {
            auto file = Resources::FindFile(path, {".mp3", ".wav", ""});
            if (!file) return nullptr;
            auto clip = FromFile(*file);
            // FromFile named the clip after the file on disk. The last part of the resource path
            // replaces that, so "Sounds/tap" gives "tap", before anyone else holds the clip.
            if (clip) clip->name_ = std::filesystem::path(path).filename().string();
            return clip;
        });
        return true;
    }();
    (void)registered;
}

std::shared_ptr<AudioClip> AudioClip::Create(const std::string& name, std::vector<float> interleaved,
                                             int channels, int frequency) {
    // The channel test comes first because the modulo further on would divide by zero with no
    // channels. The modulo rejects a partial last frame: 7 samples in 2 channels fail.
    if (channels < 1 || channels > AudioDecoder::kMaxChannels || frequency < AudioDecoder::kMinFrequency ||
        frequency > AudioDecoder::kMaxFrequency || interleaved.empty() ||
        interleaved.size() % channels != 0) {
        Log::Warning("Audio", "AudioClip::Create '", name, "': bad shape (", interleaved.size(), " samples, ",
                     channels, " channels, ", frequency, " Hz)");
        return nullptr;
    }
    // A NaN or infinity would spread through whatever is mixed with it, so such samples become
    // silence.
    for (float& s : interleaved)
        if (!std::isfinite(s)) s = 0.0f;
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = name;
    c->channels_ = channels;
    c->frequency_ = frequency;
    c->samples_ = static_cast<int64_t>(interleaved.size() / channels);
    c->pcm_ = std::move(interleaved);
    return c;
}

std::shared_ptr<AudioClip> AudioClip::FromSource(std::shared_ptr<const ByteSource> source,
                                                 const std::string& name,
                                                 std::optional<AudioClipLoadType> loadType) {
    std::string error;
    auto decoder = AudioDecoder::Open(source, &error);
    if (!decoder) {
        Log::Warning("Audio", "cannot decode '", name, "': ", error);
        return nullptr;
    }
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = name;
    c->channels_ = decoder->channels();
    c->frequency_ = decoder->frequency();
    c->samples_ = decoder->lengthFrames();
    if (c->samples_ <= 0) {
        Log::Warning("Audio", "'", name, "' holds no audio");
        return nullptr;
    }
    // An explicit load type wins over the length: a 12 second clip streams by default, but decodes
    // whole if the caller asks for it.
    c->loadType_ = loadType.value_or(c->length() > kStreamAboveSeconds ? AudioClipLoadType::Streaming
                                                                       : AudioClipLoadType::DecompressOnLoad);
    // Computed in double, so a huge length claimed by a file cannot overflow the product. At 48000
    // Hz stereo a second takes 384000 bytes, so the limit falls at about 699 seconds.
    const double decodedBytes = static_cast<double>(c->samples_) * c->channels_ * sizeof(float);
    if (c->loadType_ == AudioClipLoadType::DecompressOnLoad &&
        decodedBytes > static_cast<double>(kMaxDecodedBytes)) {
        Log::Warning("Audio", "'", name, "' is too long to decode whole (", decodedBytes / 1e6,
                     " MB); streaming it");
        c->loadType_ = AudioClipLoadType::Streaming;
    }
    // The decoder used for probing is dropped here. Only the encoded source stays, and each
    // playback decodes it afresh.
    if (c->loadType_ == AudioClipLoadType::Streaming) {
        c->source_ = std::move(source);
        return c;
    }
    c->pcm_.resize(static_cast<size_t>(c->samples_ * c->channels_));
    int64_t got = 0;
    // Read may return fewer frames than asked for, so it is called until the stated length is
    // reached, the data ends or damage stops it.
    while (got < c->samples_) {
        int64_t n = decoder->Read(c->pcm_.data() + got * c->channels_, c->samples_ - got);
        if (n <= 0) {
            if (n < 0)
                Log::Warning("Audio", "'", name, "' is damaged after frame ", got, "; keeping what decoded");
            break;
        }
        got += n;
    }
    if (got == 0) {
        Log::Warning("Audio", "'", name, "' decodes to nothing");
        return nullptr;
    }
    // The clip shrinks to what was really decoded. samples_ and pcm_ must agree, because GetData
    // computes its copy ranges from samples_ alone.
    if (got < c->samples_) {
        c->samples_ = got;
        c->pcm_.resize(static_cast<size_t>(got * c->channels_));
    }
    return c;
}

std::shared_ptr<AudioClip> AudioClip::FromDecoder(const std::string& name, DecoderFactory open) {
    // This first decoder only supplies the shape and is then discarded. The factory is kept, so it
    // must stay callable for as long as the clip lives.
    std::unique_ptr<AudioDecoder> probe = open ? open() : nullptr;
    if (!probe) {
        Log::Warning("Audio", "'", name, "': no decoder for its sound");
        return nullptr;
    }
    if (probe->channels() < 1 || probe->channels() > AudioDecoder::kMaxChannels ||
        probe->frequency() < AudioDecoder::kMinFrequency ||
        probe->frequency() > AudioDecoder::kMaxFrequency || probe->lengthFrames() <= 0) {
        Log::Warning("Audio", "'", name, "': unusable sound (", probe->channels(), " channels, ",
                     probe->frequency(), " Hz, ", probe->lengthFrames(), " frames)");
        return nullptr;
    }
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = name;
    c->channels_ = probe->channels();
    c->frequency_ = probe->frequency();
    c->samples_ = probe->lengthFrames();
    c->loadType_ = AudioClipLoadType::Streaming;
    c->openDecoder_ = std::move(open);
    return c;
}

// Writes to error without checking it when the factory yields nothing, so callers must pass a
// valid pointer.
std::unique_ptr<AudioDecoder> AudioClip::OpenDecoder(std::string* error) const {
    if (openDecoder_) {
        auto d = openDecoder_();
        if (!d) *error = "the decoder could not be made again";
        return d;
    }
    return AudioDecoder::Open(source_, error);
}

std::unique_ptr<AudioStream> AudioClip::OpenStream() const {
    // Clips from Create keep the default load type and so get no stream; their samples are already
    // in pcm_.
    if (loadType_ != AudioClipLoadType::Streaming || (!source_ && !openDecoder_)) return nullptr;
    std::string error;
    auto decoder = OpenDecoder(&error);
    if (!decoder) {
        // The bytes decoded when the clip was made; this only happens if the file vanished from disk.
        Log::Warning("Audio", "cannot reopen '", name_, "': ", error);
        return nullptr;
    }
    // Capacity counts frames, not floats: one second at 44100 Hz gives 44100 whatever the channel
    // count. Rounding up keeps a fractional product from losing a frame.
    auto capacity = static_cast<int64_t>(std::ceil(kStreamBufferSeconds * frequency_));
    return std::make_unique<AudioStream>(std::move(decoder), samples_, capacity, name_);
}

bool AudioClip::GetData(std::span<float> out, int64_t offsetSamples) const {
    // The offset must lie inside the clip, so the end itself is refused. The buffer must hold
    // whole frames; an empty one succeeds and copies nothing.
    if (offsetSamples < 0 || offsetSamples >= samples_ || out.size() % channels_ != 0) return false;
    const int64_t frames = static_cast<int64_t>(out.size()) / channels_;
    if (loadType_ == AudioClipLoadType::DecompressOnLoad) {
        int64_t pos = offsetSamples;
        for (int64_t i = 0; i < frames;) {
            // Each pass copies up to the clip's end, then wraps. With 100 frames, an offset of 90
            // and 30 wanted, it copies 10 from frame 90 and then 20 from frame 0.
            int64_t n = std::min(frames - i, samples_ - pos);
            std::copy_n(pcm_.begin() + pos * channels_, n * channels_, out.begin() + i * channels_);
            i += n;
            pos = (pos + n) % samples_;
        }
        return true;
    }
    std::string error;
    // A decoder of its own keeps this read from moving the position of a stream that is playing
    // the same clip.
    auto decoder = OpenDecoder(&error);
    if (!decoder || !decoder->Seek(offsetSamples)) return false;
    int64_t i = 0, pos = offsetSamples;
    while (i < frames) {
        int64_t n = decoder->Read(out.data() + i * channels_, std::min(frames - i, samples_ - pos));
        if (n <= 0) break;  // a damaged tail reads as silence
        i += n;
        pos += n;
        if (pos >= samples_) {
            if (!decoder->Seek(0)) break;
            pos = 0;
        }
    }
    // Whatever was not decoded is overwritten with silence, so the caller gets no stale samples
    // although the result is still true.
    std::fill(out.begin() + i * channels_, out.end(), 0.0f);
    return true;
}

}  // namespace Engine
