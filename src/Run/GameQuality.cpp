/*
 * A cached None counts as empty, so it triggers another profile read.
 */
#include "Run/GameQuality.h"

#include "Profile/PlayerLocalData.h"

QualityLevel GameQuality::Level() {
    if (level == QualityLevel::None) level = PlayerLocalData::GetQualityData();
    return level;
}
