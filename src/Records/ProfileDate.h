#pragma once
#include <string>

#include "Engine/Core/DateTime.h"

// The text form of dates kept in the preference store: "MM/dd/yyyy HH:mm:ss", 24-hour clock,
// literal "/" and ":" whatever the locale. Text that does not parse reads as the earliest date.
struct ProfileDate {
    static std::string Format(const Engine::DateTime& t);
    static Engine::DateTime Parse(const std::string& text);
    // Parse, telling whether the text was well formed.
    static bool TryParse(const std::string& text, Engine::DateTime& out);
    // A new calendar day has begun since `stored`: a later year, or a later day of the year.
    static bool IsNewDay(const Engine::DateTime& stored, const Engine::DateTime& now);
};
