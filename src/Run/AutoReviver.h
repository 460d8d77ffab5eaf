#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Script/ScriptCommands.h"

// The autopilot's answers to the revive offer, given as a player gives them: it waits for the
// offer's buttons and taps them through the event system (taps injected into the platform, as an
// input script's are). Odd deaths are revived by video; even ones by coins, and when the balance
// is short it opens the coin shop from the offer, watches its videos until the price is there,
// closes it and pays. An in-house ad is watched to its end and closed. Without revives it hurries
// the countdown and takes the cancel choice.
//
// A run controller with no revive screen at all (a bare run in a test) is answered on the event
// bus, as before the screen existed.
class AutoReviver : public Engine::Component {
public:
    enum class Answer { Video, Coins, Decline };
    // One death and how it was answered.
    struct Record {
        int death = 0;  // from 1
        Answer answer = Answer::Video;
        bool revived = false;      // the run went on
        bool throughShop = false;  // coins earned in the shop first
        double offerSeconds = 0;   // from the offer opening to the answer taking effect
    };

    // The offer's buttons, by object name (the revive panel's template names them so).
    static constexpr const char* kVideoButton = "videoBtn";
    static constexpr const char* kCoinButton = "coinBtn";
    static constexpr const char* kCancelButton = "cancelBtn";
    static constexpr const char* kTouchArea = "touchArea";
    // The coin shop's video and close buttons, and the in-house ad's close button.
    static constexpr const char* kShopVideoButton = "videoBtn";
    static constexpr const char* kCloseButton = "closeBtn";

    bool answerRevives = true;
    // Told each answer once the run has taken it.
    std::function<void(const Record&)> onAnswered;

    std::vector<Record> records;

    // How death n (from 1) is answered.
    static Answer Choose(int death, bool answerRevives);
    static const char* Name(Answer a);

    // Answering an offer, or waiting for one to open.
    bool busy() const { return phase_ != Phase::Idle; }

    void Start() override;
    void Update() override;

private:
    enum class Phase { Idle, WaitOffer, Tapped, WaitShop, ShopVideo, CloseShop, Hurry };

    void OnDeath();
    void OnAnswered(bool revived);
    // Taps the topmost reachable button of that name; false while there is none.
    bool TapButton(const std::string& name);
    void Begin(Phase p);

    Phase phase_ = Phase::Idle;
    Engine::ScriptStep tap_;
    double deathAt_ = -1;
    double offerAt_ = -1;
    double phaseAt_ = 0;
    int shopCoinsBefore_ = 0;
};
