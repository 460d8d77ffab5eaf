#include "Art/SoundBarObj.h"
