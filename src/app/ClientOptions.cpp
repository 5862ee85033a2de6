/*
 * Turns the command line into a ClientOptions, or into one error message that ends the parse.
 * Parse walks the arguments once, passes numbers and times to converters that refuse text with
 * anything left over after the value, and checks combinations of options after the loop. Options
 * that are not given keep their defaults, where -1 marks frames and seconds as unset.
 */
#include "app/ClientOptions.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace ClientCommandLine {
namespace {

// strtod alone would take "12x", "inf" and "nan": the end pointer must reach the terminator, and
// isfinite refuses the other two. Negative numbers are refused because Parse reads a negative
// count as not given.
bool NonNegative(const std::string& text, double& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && errno == 0 && end && *end == '\0' && std::isfinite(out) && out >= 0;
}

// Reads a long long first, so the value can be compared with the 32-bit limits before the cast:
// 2147483648 is refused, not wrapped to a negative number.
bool Int32(const std::string& text, std::int32_t& out) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || errno != 0 || !end || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

// Reads `count` digits at `i`.
bool Digits(const std::string& s, std::size_t& i, int count, int& out) {
  // Moves i past the digits it accepts, so calls can be chained. Fewer than `count` digits is a
  // failure: "7" does not pass for "07".
  out = 0;
  for (int k = 0; k < count; ++k, ++i) {
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<std::int64_t> ParseUtc(const std::string& s) {
  using namespace std::chrono;
  std::size_t i = 0;
  // The time fields start at zero, so a date alone means midnight UTC.
  int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
  // Each size test stands before the s[i++] it guards, and the chain stops at the first failure,
  // so a short text is never read past its end.
  if (!Digits(s, i, 4, y) || i >= s.size() || s[i++] != '-' || !Digits(s, i, 2, mo) || i >= s.size() ||
      s[i++] != '-' || !Digits(s, i, 2, d))
    return std::nullopt;
  long long offsetMinutes = 0;
  if (i < s.size()) {
    if (s[i] != 'T' && s[i] != 't' && s[i] != ' ') return std::nullopt;
    ++i;
    if (!Digits(s, i, 2, h) || i >= s.size() || s[i++] != ':' || !Digits(s, i, 2, mi)) return std::nullopt;
    if (i < s.size() && s[i] == ':') {
      ++i;
      if (!Digits(s, i, 2, sec)) return std::nullopt;
      if (i < s.size() && s[i] == '.') {
        ++i;
        // The first digit weighs 100 ms, then 10, then 1; after that scale is 0 and further digits
        // are read but add nothing: ".5" gives 500, ".1239" gives 123.
        int scale = 100, digits = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
          ms += (s[i] - '0') * scale;
          scale /= 10;
          ++i;
          ++digits;
        }
        if (digits == 0) return std::nullopt;
      }
    }
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
      ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      int sign = s[i++] == '-' ? -1 : 1, oh, om;
      if (!Digits(s, i, 2, oh) || i >= s.size() || s[i++] != ':' || !Digits(s, i, 2, om) || oh > 23 || om > 59)
        return std::nullopt;
      // "+09:00" gives 540, which is subtracted below to reach UTC: 12:00+09:00 becomes 03:00Z.
      offsetMinutes = sign * (oh * 60 + om);
    }
    if (i != s.size()) return std::nullopt;
  }
  if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
  // Two digits can still name no real day; ok() refuses month 13 and 30 February.
  year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  if (!date.ok()) return std::nullopt;
  auto t = sys_days(date) + hours(h) + minutes(mi) + seconds(sec) + milliseconds(ms) - minutes(offsetMinutes);
  return duration_cast<milliseconds>(t.time_since_epoch()).count();
}

std::string Usage() {
  return "usage: brickfield [--headless] [--script FILE|-] [--frames N | --seconds T] [--tree] [--screenshot FILE]\n"
         "                  [--data-dir DIR] [--config FILE] [--language ja|en] [--seed N] [--clock UTC-TIME]\n"
         "  (no --headless)    play in a window (540 x 960, resizable)\n"
         "  --headless         run without a window on a virtual clock (60 frames a second)\n"
         "  --script FILE      run the commands of FILE (- for standard input), one JSON line each on\n"
         "                     standard output, then exit (README: \"Driving the game from a script\")\n"
         "  --frames N         run N frames and exit\n"
         "  --seconds T        run T seconds of game time and exit\n"
         "  --tree             print the scene tree before exiting\n"
         "  --screenshot FILE  save the last frame as a PNG before exiting\n"
         "  --data-dir DIR     keep settings, analytics and screenshots in DIR (not the user's folder)\n"
         "  --config FILE      service addresses and app-proof key (default DIR/client.json)\n"
         "  --language ja|en   speak Japanese or English whatever the system's language\n"
         "  --seed N           seed the game's random generator\n"
         "  --clock UTC-TIME   start the clock at this time (2027-03-23T12:00:00Z)\n"
         "Exit status: 0 done, 1 a failed script or run, 2 a bad command line.\n";
}

ClientOptionsParse Parse(const std::vector<std::string>& args) {
  ClientOptionsParse out;
  ClientOptions& o = out.options;
  // Returns a copy of `out` with the options read so far and the message, so the first bad
  // argument ends the parse.
  auto fail = [&](const std::string& message) {
    out.error = message;
    return out;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    // Steps i onto the value, so the loop does not read it as an option. Call it once per option,
    // after hasValue is checked. The value may itself look like an option: "--script --tree" names
    // a script "--tree".
    auto value = [&]() -> const std::string& { return args[++i]; };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--tree") {
      o.tree = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--frames" || a == "--seconds" || a == "--screenshot" || a == "--script" ||
               a == "--data-dir" || a == "--config" || a == "--language" || a == "--seed" || a == "--clock") {
      if (!hasValue) return fail(a + " needs a value");
      const std::string& v = value();
      if (a == "--frames" || a == "--seconds") {
        double n = 0;
        if (!NonNegative(v, n)) return fail(a + " needs a non-negative number, not '" + v + "'");
        (a == "--frames" ? o.frames : o.seconds) = n;
      } else if (a == "--screenshot" || a == "--script" || a == "--data-dir" || a == "--config") {
        if (v.empty()) return fail(a + " needs a name");
        std::string& field = a == "--screenshot" ? o.screenshot
                             : a == "--script"   ? o.script
                             : a == "--data-dir" ? o.dataDir
                                                 : o.configFile;
        field = v;
      } else if (a == "--language") {
        if (v == "ja") {
          o.language = SystemLanguage::Japanese;
        } else if (v == "en") {
          o.language = SystemLanguage::English;
        } else {
          return fail("--language is ja or en, not '" + v + "'");
        }
      } else if (a == "--seed") {
        std::int32_t seed = 0;
        if (!Int32(v, seed)) return fail("--seed needs a whole number (32 bits), not '" + v + "'");
        o.seed = seed;
      } else {
        // This last branch takes whatever name of the list above is left, which is --clock;
        // another option with a value needs its own branch before it.
        o.clockUtcMilliseconds = ParseUtc(v);
        if (!o.clockUtcMilliseconds) return fail("--clock needs a UTC time such as 2027-03-23T12:00:00Z, not '" + v + "'");
      }
    } else {
      return fail("unknown argument '" + a + "'");
    }
  }
  // Zero counts as given, since unset is -1: "--frames 0" beside a script is refused too.
  if (!o.script.empty() && (o.frames >= 0 || o.seconds >= 0))
    return fail("--script runs until the script ends: leave out --frames and --seconds");
  if (o.frames >= 0 && o.seconds >= 0) return fail("give --frames or --seconds, not both");
  return out;
}

}  // namespace ClientCommandLine
