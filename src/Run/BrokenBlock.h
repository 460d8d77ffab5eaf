#pragma once
#include "Run/Block.h"

// A tile that breaks when stepped on. Dressings carry a template of it; the track does not place
// any yet.
class BrokenBlock : public Block {
public:
    bool isBroken = false;
};
