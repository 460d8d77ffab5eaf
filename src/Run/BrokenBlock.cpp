#include "Run/BrokenBlock.h"
