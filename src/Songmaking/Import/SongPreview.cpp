/*
 * Cuts a faded clip out of a song and picks where an imported song's clip begins.
 */
#include "Songmaking/Import/SongPreview.h"

#include <algorithm>

#include "Songmaking/Synth/Mastering.h"

namespace ContentTools {

StereoBuffer SongPreview::Cut(const StereoBuffer& full, double startSeconds, double seconds) {
    const double total = full.seconds();
    // In a 200 s song, 30 s from 190 moves back to 170; a song shorter than the clip starts at 0.
    if (startSeconds + seconds > total) startSeconds = std::max(0.0, total - seconds);
    StereoBuffer clip = full.Slice(static_cast<size_t>(startSeconds * full.sampleRate),
                                   static_cast<size_t>(seconds * full.sampleRate));
    Mastering::Fade(clip, 0.4, 2.5);
    return clip;
}

double SongPreview::ImportedStart(const OnsetAnalysis& analysis, const StereoBuffer& heard) {
    return analysis.full.empty() ? heard.seconds() * 0.25 : analysis.full.front().fromMs / 1000.0;
}

}  // namespace ContentTools
