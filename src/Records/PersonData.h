#pragma once
#include <string>

// The player's figures in a save snapshot. The four texts are carried for the account server;
// the game leaves them empty.
struct PersonData {
    std::string name;
    std::string avatar;
    std::string userId;
    std::string openId;
    int coin = 0;
    int star = 0;

    bool operator==(const PersonData&) const = default;
};
