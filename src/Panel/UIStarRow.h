#pragma once
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

namespace Engine {
class Image;
}

// A row of star slots that shows how far a song has got: `lit` bright stars and the rest dark,
// or the same in crowns once a song is crowned. The slots are the row's images in order.
class UIStarRow : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::Image>> icons;

    void Show(int lit, bool crowns);
    int lit() const { return lit_; }
    bool crowns() const { return crowns_; }

private:
    int lit_ = 0;
    bool crowns_ = false;
};
