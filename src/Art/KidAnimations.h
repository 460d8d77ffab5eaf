#pragma once

namespace Engine {
class Animator;
}

// The kid figure's states, as the run and the skin preview play them: "idle", "jump1",
// "jump2", "jump3", "runL", "runR", "finish" and "down". Every hop clip lasts one second, so
// an animator speed of 1 / hop time makes it fill the hop.
class KidAnimations {
public:
    // Adds the states to an animator on the figure's "man" object; "idle" becomes the default.
    static void AddTo(Engine::Animator& animator);
};
