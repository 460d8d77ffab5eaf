#pragma once
#include <string>

// The identifier this installation signs in with: 128 random bits as 32 hex digits, made on first
// use and kept in the profile. It is never derived from the hardware, so it tells nothing about
// the device and goes with the profile's data, not with the phone.
class DeviceIdentity {
public:
    static constexpr size_t kHexDigits = 32;

    // The stored identifier; a new one is made and stored when none (or a damaged one) is kept.
    static std::string Get();
    // A fresh identifier, not stored.
    static std::string Make();
    static bool IsValid(const std::string& id);
};
