/*
 * Numbers objects from 1 and clears their shared life flag on destruction, which makes each
 * remaining Ref test false.
 */
#include "Engine/Core/Object.h"

namespace Engine {
namespace {
uint64_t g_nextId = 1;
}

Object::Object() : id_(g_nextId++), life_(std::make_shared<LifeToken>()) {}

Object::~Object() {
    life_->alive = false;
}

}  // namespace Engine
