#pragma once
// Ranking terms. The rating term is the UTC month ("2026-12"); the solo term
// is the UTC week that starts on Monday 0:00, named by that Monday
// ("2026-12-21"). The solo mode seeds its puzzles from the term's decimal
// digits, which for these forms always fit a signed 32-bit integer.

#include <chrono>
#include <string>

namespace server {

std::string RatingTerm(std::chrono::system_clock::time_point now);
std::string SoloTerm(std::chrono::system_clock::time_point now);

}  // namespace server
