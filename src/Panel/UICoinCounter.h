#pragma once
#include <cstdint>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Records/ObservableValue.h"

namespace Engine {
class RectTransform;
class Text;
}  // namespace Engine
class MyButton;

// The coin counter's behaviour: shows a balance in "N0" format and pulses its coin when coins
// arrive. Bind it to the profile's coin value and it follows every change by itself:
//
//   UIBadges::CoinCounter(header.right)->Bind(PlayerLocalData::CoinValue());
class UICoinCounter : public Engine::Component {
public:
    Engine::Ref<Engine::RectTransform> icon;  // the coin: where flying coins land
    Engine::Ref<Engine::Text> amount;
    Engine::Ref<MyButton> plus;  // absent unless the counter was made with one

    // Shows `coins` now.
    void SetAmount(int64_t coins);
    int64_t shownAmount() const { return shown_; }
    // Follows `value` for as long as this counter lives, showing its current value at once; a
    // rise pulses the coin.
    void Bind(ObservableValue<int>& value);
    // The coin swells and settles (as each flying coin arrives).
    void Pulse();

private:
    int64_t shown_ = 0;
    bool bound_ = false;
};
