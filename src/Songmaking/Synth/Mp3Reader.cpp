/*
 * Decodes a whole MP3 from memory into a stereo float buffer at the file's own sample rate. Decode
 * hands mpg123 a cursor over the bytes, and the library pulls its input through ReadMem and
 * SeekMem as it parses. Each way out after the handle is created deletes it.
 */
#include "Songmaking/Synth/Mp3Reader.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace ContentTools {
namespace {

// A view and a read position; the bytes belong to the caller. The position stays within 0 to the
// size, which ReadMem's subtraction relies on.
struct Memory {
    std::string_view bytes;
    off_t pos = 0;
};

// Gives what is left when asked for more: with 100 bytes remaining, a request for 4096 returns
// 100, and the next returns 0, which mpg123 takes as the end.
mpg123_ssize_t ReadMem(void* h, void* buf, size_t n) {
    auto* m = static_cast<Memory*>(h);
    const size_t left = m->bytes.size() - static_cast<size_t>(m->pos);
    const size_t k = std::min(n, left);
    std::memcpy(buf, m->bytes.data() + m->pos, k);
    m->pos += static_cast<off_t>(k);
    return static_cast<mpg123_ssize_t>(k);
}

off_t SeekMem(void* h, off_t off, int whence) {
    auto* m = static_cast<Memory*>(h);
    off_t base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? m->pos : static_cast<off_t>(m->bytes.size()));
    off_t p = base + off;
    // Seeking exactly to the end is allowed; outside the data the position stays put and -1
    // reports the failure.
    if (p < 0 || p > static_cast<off_t>(m->bytes.size())) return -1;
    m->pos = p;
    return p;
}

}  // namespace

bool Mp3Reader::Decode(std::string_view bytes, StereoBuffer& out, std::string& error) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) {
        error = "the MP3 decoder could not start";
        return false;
    }
    // Gapless decoding trims the encoder's delay and padding when the file's info frame states
    // them.
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    // Clearing all formats and then allowing only float at each rate makes mpg123 keep the file's
    // rate and channel count, and guarantees the float samples the read loop expects.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t nrates = 0;
    mpg123_rates(&rates, &nrates);
    for (size_t i = 0; i < nrates; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    Memory mem{bytes, 0};
    mpg123_replace_reader_handle(h, ReadMem, SeekMem, nullptr);
    if (mpg123_open_handle(h, &mem) != MPG123_OK) {
        error = "not an MPEG audio file";
        mpg123_delete(h);
        return false;
    }
    long rate = 0;
    int channels = 0, enc = 0;
    if (mpg123_getformat(h, &rate, &channels, &enc) != MPG123_OK || channels < 1) {
        error = "not an MPEG audio file (no audio frames found)";
        mpg123_close(h);
        mpg123_delete(h);
        return false;
    }
    // The output is replaced only once a format is known, so the earlier failures leave it
    // untouched.
    out = StereoBuffer();
    out.sampleRate = static_cast<int>(rate);
    std::vector<float> buf(8192);
    bool failed = false;
    for (;;) {
        size_t done = 0;
        const int r =
            mpg123_read(h, reinterpret_cast<unsigned char*>(buf.data()), buf.size() * sizeof(float), &done);
        // Samples are taken before the result code is looked at, because a call that ends the
        // stream may still deliver some.
        const size_t samples = done / sizeof(float);
        for (size_t i = 0; i + static_cast<size_t>(channels) <= samples; i += static_cast<size_t>(channels)) {
            out.left.push_back(buf[i]);
            // A mono file is copied to both channels.
            out.right.push_back(channels > 1 ? buf[i + 1] : buf[i]);
        }
        if (r == MPG123_DONE) break;
        if (r == MPG123_NEW_FORMAT) continue;
        if (r != MPG123_OK) {
            failed = true;
            break;
        }
    }
    mpg123_close(h);
    mpg123_delete(h);
    // Damage partway through still succeeds with the audio decoded up to that point; only an empty
    // result is an error.
    if (out.frames() == 0) {
        error = failed ? "damaged MPEG audio: nothing could be decoded" : "the file holds no audio";
        return false;
    }
    return true;
}

}  // namespace ContentTools
