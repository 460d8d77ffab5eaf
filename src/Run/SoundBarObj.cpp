#include "Run/SoundBarObj.h"
