/*
 * Hands out the stored identifier if it has the right form, and otherwise makes, stores and
 * returns a new one.
 */
#include "Profile/DeviceIdentity.h"

#include <cstdint>
#include <random>

#include "Engine/Storage/PlayerPrefs.h"
#include "Records/PrefKeys.h"

std::string DeviceIdentity::Make() {
    // The system's random source, not a seeded generator: two installs must never share an id.
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string id;
    while (id.size() < kHexDigits) {
        uint32_t word = rd();
        // Each 32-bit word gives eight digits, lowest four bits first: 0x1F becomes "f1000000".
        // Four words fill the identifier.
        for (int i = 0; i < 8 && id.size() < kHexDigits; ++i, word >>= 4) id += hex[word & 15];
    }
    return id;
}

bool DeviceIdentity::IsValid(const std::string& id) {
    // Length and lowercase digits must match exactly what Make produces.
    if (id.size() != kHexDigits) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string DeviceIdentity::Get() {
    std::string id = Engine::PlayerPrefs::GetString(PrefKeys::PlayerDeviceId, "");
    if (IsValid(id)) return id;
    id = Make();
    Engine::PlayerPrefs::SetString(PrefKeys::PlayerDeviceId, id);
    return id;
}
