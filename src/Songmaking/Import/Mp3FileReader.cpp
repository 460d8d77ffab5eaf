/*
 * Decodes an MP3 through one mpg123 handle, which this class owns. Open sets the handle up and
 * fixes the output format, Read pulls interleaved floats and splits them into two channels, and
 * Rewind simply opens the same path again. ended_ and framesRead_ carry the progress between reads
 * and are reset by Open.
 */
#include "Songmaking/Import/Mp3FileReader.h"

#include <mpg123.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace ContentTools {

Mp3FileReader::~Mp3FileReader() {
    Close();
}

void Mp3FileReader::Close() {
    if (!h_) return;
    mpg123_close(h_);
    mpg123_delete(h_);
    h_ = nullptr;
}

bool Mp3FileReader::Open(const std::string& path, std::string& error) {
    // The library is initialised once per process, however many readers are opened.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    // Drops the handle of an earlier Open, which is what lets Rewind call this again.
    Close();
    path_ = path;
    kind_ = AudioFormat::Kind::Mp3;
    ended_ = false;
    framesRead_ = 0;
    int err = MPG123_OK;
    h_ = mpg123_new(nullptr, &err);
    if (!h_) {
        error = "the MP3 decoder could not start";
        return false;
    }
    mpg123_param(h_, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    // Clears the accepted formats, then allows float alone at each rate the library supports,
    // because Read treats the decoded bytes as floats.
    mpg123_format_none(h_);
    const long* rates = nullptr;
    size_t nrates = 0;
    mpg123_rates(&rates, &nrates);
    for (size_t i = 0; i < nrates; ++i)
        mpg123_format(h_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open(h_, path.c_str()) != MPG123_OK) {
        error = "the MP3 file cannot be opened";
        Close();
        return false;
    }
    long rate = 0;
    int enc = 0;
    if (mpg123_getformat(h_, &rate, &channels_, &enc) != MPG123_OK || channels_ < 1 || rate <= 0) {
        error = "damaged MPEG audio: no frame can be decoded";
        Close();
        return false;
    }
    // The format is fixed from here on, whatever later frames claim.
    mpg123_format_none(h_);
    mpg123_format(h_, rate, channels_, MPG123_ENC_FLOAT_32);
    sampleRate_ = static_cast<int>(rate);
    return true;
}

size_t Mp3FileReader::Read(float* left, float* right, size_t frames, std::string& error) {
    if (!h_ || ended_ || frames == 0) return 0;
    const size_t ch = static_cast<size_t>(channels_);
    std::vector<float> buf(frames * ch);
    size_t got = 0;
    while (got < frames) {
        size_t done = 0;
        const int r = mpg123_read(h_, reinterpret_cast<unsigned char*>(buf.data() + got * ch),
                                  (frames - got) * ch * sizeof(float), &done);
        // done is in bytes: 4096 bytes of stereo are 1024 floats, or 512 frames.
        got += done / sizeof(float) / ch;
        if (r == MPG123_DONE) {
            ended_ = true;
            break;
        }
        // A format notice may come without samples, so the loop asks again until the block is full
        // or the stream ends.
        if (r == MPG123_NEW_FORMAT || r == MPG123_OK) continue;
        // Damage part way through ends the song there; damage before any sound is an error.
        ended_ = true;
        // Counts earlier calls too, so damage after some sound looks like a normal end. Frames
        // decoded before the damage are still returned.
        if (framesRead_ + got == 0) error = "damaged MPEG audio: nothing could be decoded";
        break;
    }
    for (size_t i = 0; i < got; ++i) {
        left[i] = buf[i * ch];
        right[i] = ch > 1 ? buf[i * ch + 1] : buf[i * ch];
    }
    framesRead_ += got;
    return got;
}

double Mp3FileReader::Position() const {
    if (!h_) return 1.0;
    const off_t length = mpg123_length(h_);
    // The length can be unknown, giving 0, or an estimate that is too short, hence the cap at 1.
    return length > 0 ? std::min(1.0, static_cast<double>(framesRead_) / static_cast<double>(length)) : 0.0;
}

bool Mp3FileReader::Rewind(std::string& error) {
    // If this fails the handle is gone, and later reads return 0.
    return Open(path_, error);
}

}  // namespace ContentTools
