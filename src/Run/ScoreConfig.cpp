/*
 * Picks the points field for a note kind; a kind without its own case yields 0, not an error.
 */
#include "Run/ScoreConfig.h"

int ScoreConfig::operator[](NoteType type) const {
    switch (type) {
        case NoteType::Normal:
            return normal;
        case NoteType::Star:
            return star;
        case NoteType::Slider:
            return slider;
        case NoteType::MoreHit:
            return moreHit;
        default:
            return 0;
    }
}
