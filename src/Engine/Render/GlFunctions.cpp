/*
 * Defines the GL pointers, null at first, and looks each one up by its own name; the first failure
 * stops the load, leaving earlier pointers set.
 */
#include "Engine/Render/GlFunctions.h"

namespace Engine::gl {

#define RH_GL_DEFINE(type, name) type name = nullptr;
RH_GL_FUNCTIONS(RH_GL_DEFINE)
#undef RH_GL_DEFINE

bool LoadFunctions(void* (*getProc)(const char* name), const char** missing) {
#define RH_GL_LOAD(type, name)                     \
    name = reinterpret_cast<type>(getProc(#name)); \
    if (!name) {                                   \
        if (missing) *missing = #name;             \
        return false;                              \
    }
    RH_GL_FUNCTIONS(RH_GL_LOAD)
#undef RH_GL_LOAD
    return true;
}

}  // namespace Engine::gl
