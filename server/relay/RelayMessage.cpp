/*
 * Turns the text of one client message into a RelayDecoded: either a filled request or a refusal
 * with a code and a message. DecodeRelayMessage checks the nesting first, then tries FastReader,
 * which handles plainly written events and pings without building a document. Whatever FastReader
 * declines is parsed as JSON and checked operation by operation against RelayOptions. Both ways
 * must give the same request for the same text, so a change to events or pings in one has to be
 * matched in the other.
 */
#include "server/relay/RelayMessage.h"

#include <algorithm>

#include "online/relay/RelayWire.h"

namespace server {

namespace {

// Bytes of a ping's echo as JSON text.
constexpr std::size_t kMaxPingEcho = 64;


using Json = nlohmann::json;

// Returns a pointer into `msg`, valid only while the document lives. Null means the key is absent;
// a key holding JSON null gives a non-null pointer, so callers that treat the two alike test
// is_null as well.
const Json* Field(const Json& msg, const char* key) {
  auto it = msg.find(key);
  return it == msg.end() ? nullptr : &*it;
}

// Keeps what was decoded so far, such as hasOp and opName, so a refusal can still tell which
// operation it answers.
RelayDecoded Refuse(RelayDecoded d, int code, std::string message) {
  d.ok = false;
  d.code = code;
  d.message = std::move(message);
  return d;
}

RelayOp OpOf(const std::string& name) {
  static const std::pair<const char*, RelayOp> kOps[] = {
      {"ping", RelayOp::Ping},         {"connect", RelayOp::Connect},   {"pause", RelayOp::Pause},
      {"resume", RelayOp::Resume},     {"create", RelayOp::Create},     {"join", RelayOp::Join},
      {"joinRandom", RelayOp::JoinRandom}, {"leave", RelayOp::Leave}, {"setProps", RelayOp::SetProps},
      {"setRoom", RelayOp::SetRoom},   {"event", RelayOp::Event},       {"roomList", RelayOp::RoomList}};
  for (const auto& [text, op] : kOps) {
    if (name == text) return op;
  }
  return RelayOp::Unknown;
}

// The parser stores non-negative integers as unsigned, and the sign test covers values held as
// signed. A number written as 1.0 is a float and fails.
bool NonNegativeInt(const Json& v) { return v.is_number_integer() && (v.is_number_unsigned() || v.get<std::int64_t>() >= 0); }

// Clamps instead of wrapping: 18446744073709551615 becomes INT64_MAX, so the callers' upper limits
// still catch it. A plain cast would give -1 and slip under them.
std::int64_t AsInt(const Json& v) {
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(u);
  }
  return v.get<std::int64_t>();
}

// The common messages (events and pings) read without building a document.
// Only text the slow path would turn into exactly the same request is taken:
// every value of "data" must already be written as the relay writes JSON
// (no spaces, integers of at most 18 digits and no "-0", strings of
// printable ASCII with the short escapes only, no objects, no fractions), so
// that it can be relayed as it came. Anything else returns false and goes
// the general way, errors included.
class FastReader {
 public:
  explicit FastReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // Collects the raw text of each value first and interprets it only after the whole object has
  // been read. A false return may leave `d` partly written, as a ping with an unusable "c" does,
  // so the caller must reset it.
  bool Decode(RelayDecoded& d) {
    SkipSpace();
    if (!Eat('{')) return false;
    std::string_view op, code, to, data, c;
    bool first = true;
    for (;;) {
      SkipSpace();
      // Only an empty object may close here. After a comma a key is required, so a trailing comma
      // is declined.
      if (first && Eat('}')) break;
      std::string_view key;
      if (!PlainString(key)) return false;
      SkipSpace();
      if (!Eat(':')) return false;
      SkipSpace();
      std::string_view* slot = key == "op" ? &op : key == "code" ? &code : key == "to" ? &to
                             : key == "data" ? &data : key == "c" ? &c : nullptr;
      // An accepted value is at least one character long, so an empty slot means the key has not
      // been seen yet.
      if (!slot || !slot->empty()) return false;  // unknown or repeated: the general way
      const char* start = p_;
      if (!Value(0)) return false;
      *slot = std::string_view(start, static_cast<std::size_t>(p_ - start));
      SkipSpace();
      first = false;
      if (Eat(',')) continue;
      if (Eat('}')) break;
      return false;
    }
    SkipSpace();
    // Text after the closing brace is an error, which the general way reports.
    if (p_ != end_) return false;
    RelayRequest& r = d.request;
    // The slices keep their quotes, so the comparison is with the quoted text.
    if (op == "\"event\"") {
      if (!c.empty()) return false;
      int number = 0;
      // A missing code is an empty slice, which SmallInt declines; the general way then words the
      // refusal.
      if (!SmallInt(code, number) || number > 255) return false;
      if (!to.empty() && to != "\"all\"" && to != "\"others\"") return false;
      r.op = RelayOp::Event;
      r.opName = "event";
      r.code = number;
      r.toAll = to == "\"all\"";
      r.data = data.empty() ? std::string("null") : std::string(data);
    } else if (op == "\"ping\"") {
      if (!code.empty() || !to.empty() || !data.empty()) return false;
      r.op = RelayOp::Ping;
      r.opName = "ping";
      if (!c.empty()) {
        std::int64_t echo = 0;
        // Only integers pass, at most 18 digits and a sign, so the echo stays well under
        // kMaxPingEcho without being measured.
        if (!Integer(c, echo)) return false;
        r.echo = nlohmann::json(echo);
      }
    } else {
      return false;
    }
    d.hasOp = true;
    d.ok = true;
    return true;
  }

 private:
  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  bool Eat(char ch) {
    if (p_ == end_ || *p_ != ch) return false;
    ++p_;
    return true;
  }
  // A key: printable ASCII, no escapes.
  bool PlainString(std::string_view& out) {
    if (!Eat('"')) return false;
    const char* start = p_;
    while (p_ != end_ && *p_ != '"') {
      auto ch = static_cast<unsigned char>(*p_);
      if (ch < 0x20 || ch >= 0x80 || ch == '\\') return false;
      ++p_;
    }
    if (p_ == end_) return false;
    // The quotes are left out here, unlike in the value slices.
    out = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return true;
  }
  // Skips no spaces, so "[1, 2]" fails at the space and an accepted slice is compact. An object
  // falls through to Number, which finds no digit and declines. The depth limit bounds the
  // recursion on nested arrays.
  bool Value(int depth) {
    if (p_ == end_ || depth > 32) return false;
    switch (*p_) {
      case 'n': return Word("null");
      case 't': return Word("true");
      case 'f': return Word("false");
      case '"': return String();
      case '[': {
        ++p_;
        if (Eat(']')) return true;
        for (;;) {
          if (!Value(depth + 1)) return false;
          if (Eat(']')) return true;
          if (!Eat(',')) return false;
        }
      }
      default: return Number();
    }
  }
  // Does not look at what follows: in "nullx" the caller finds neither a comma nor a closing
  // bracket and declines.
  bool Word(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }
  bool String() {
    ++p_;
    while (p_ != end_) {
      auto ch = static_cast<unsigned char>(*p_);
      if (ch == '"') {
        ++p_;
        return true;
      }
      if (ch < 0x20 || ch >= 0x80) return false;
      if (ch == '\\') {
        // Steps onto the escaped character, and the increment at the end of the loop steps past
        // it, so an escaped quote does not end the string.
        if (++p_ == end_) return false;
        switch (*p_) {
          case '"': case '\\': case 'b': case 'f': case 'n': case 'r': case 't': break;
          default: return false;  // \/ and \u are written differently when relayed
        }
      }
      ++p_;
    }
    return false;
  }
  bool Number() {
    const char* start = p_;
    if (*p_ == '-') ++p_;
    const char* digits = p_;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    std::size_t n = static_cast<std::size_t>(p_ - digits);
    // 18 digits fit std::int64_t with no overflow check, as 999999999999999999 is below INT64_MAX.
    // A leading zero, as in 007, is not valid JSON, while a lone 0 passes.
    if (n == 0 || n > 18 || (n > 1 && *digits == '0')) return false;
    if (*start == '-' && n == 1 && *digits == '0') return false;  // -0 is relayed as 0
    if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
    return true;
  }
  // Expects a slice that Value has accepted: the limit of 18 digits keeps `v` from overflowing. A
  // string, array or word fails on its first non-digit. "-42" builds 4, then 42, and is negated at
  // the end.
  static bool Integer(std::string_view text, std::int64_t& out) {
    if (text.empty()) return false;
    bool negative = text[0] == '-';
    std::int64_t v = 0;
    for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      v = v * 10 + (text[i] - '0');
    }
    out = negative ? -v : v;
    return true;
  }
  // Three characters bound the result to 0 to 999; the caller narrows it to 255.
  static bool SmallInt(std::string_view text, int& out) {
    std::int64_t v = 0;
    if (text.empty() || text[0] == '-' || text.size() > 3 || !Integer(text, v)) return false;
    out = static_cast<int>(v);
    return true;
  }

  // The next unread byte, never past end_. Both point into the caller's text, which must outlive
  // the reader; Decode copies what the request keeps.
  const char* p_;
  const char* end_;
};

}  // namespace

// Compact output with non-ASCII text left unescaped. Invalid UTF-8 is replaced, where the default
// handler would throw.
std::string DumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Returns an empty string when the properties fit. Values and the total are measured as JSON text,
// quotes and punctuation included: the value "ab" counts 4 bytes and {"a":1} counts 7. Names are
// measured unescaped.
std::string CheckRelayProperties(const Json& properties, const RelayOptions& options) {
  if (properties.size() > options.maxProperties) return "too many properties";
  for (const auto& [key, value] : properties.items()) {
    if (key.empty() || key.size() > options.maxPropertyKeyBytes) return "property name empty or too long";
    if (DumpJson(value).size() > options.maxPropertyValueBytes) return "property value too large";
  }
  if (DumpJson(properties).size() > options.maxPropertiesBytes) return "properties too large";
  return "";
}

RelayDecoded DecodeRelayMessage(std::string_view text, const RelayOptions& options) {
  RelayDecoded d;
  // Nesting is checked on the raw text, before any recursive parsing.
  if (!RelayWire::DepthWithin(text)) return Refuse(std::move(d), RelayCode::BadRequest, "message nested too deeply");
  if (FastReader(text).Decode(d)) return d;
  // Clears whatever the fast attempt left behind, so that no stale field reaches the general way.
  d = RelayDecoded{};
  // With exceptions turned off, malformed text yields a discarded value, tested next.
  Json msg = Json::parse(text.begin(), text.end(), nullptr, false);
  if (msg.is_discarded() || !msg.is_object())
    return Refuse(std::move(d), RelayCode::BadRequest, "message is not a JSON object");
  const Json* opField = Field(msg, "op");
  if (!opField || !opField->is_string()) return Refuse(std::move(d), RelayCode::BadRequest, "message has no \"op\"");
  RelayRequest& r = d.request;
  d.hasOp = true;
  r.opName = opField->get<std::string>();
  r.op = OpOf(r.opName);
  // The cut is made in bytes and may split a UTF-8 character, so writing the name out has to
  // tolerate that, as DumpJson does.
  if (r.opName.size() > 32) r.opName.resize(32);  // refusals quote it; keep them small
  // Moves `d` away, and `r` refers into it, so the result must be returned at once and neither
  // used afterwards.
  auto refuse = [&](int code, std::string message) { return Refuse(std::move(d), code, std::move(message)); };
  // Returns an empty string on success. An absent flag keeps the value it had; a null one is
  // refused, as it is not a boolean.
  auto flags = [&](std::initializer_list<std::pair<const char*, bool*>> list) -> std::string {
    for (auto [key, flag] : list) {
      if (const Json* f = Field(msg, key)) {
        if (!f->is_boolean()) return std::string("\"") + key + "\" must be a boolean";
        *flag = f->get<bool>();
      }
    }
    return "";
  };

  switch (r.op) {
    case RelayOp::Unknown:
      return refuse(RelayCode::BadRequest, "unknown operation");
    case RelayOp::Ping:
      if (const Json* c = Field(msg, "c")) {
        // The echo comes back in the pong: a client's own clock reading, a
        // few bytes; anything large would make the relay write for it.
        if (DumpJson(*c).size() > kMaxPingEcho) return refuse(RelayCode::LimitExceeded, "\"c\" is too long to echo");
        r.echo = *c;
      }
      break;
    case RelayOp::Resume:
    case RelayOp::Leave:
    case RelayOp::RoomList:
      break;
    case RelayOp::Pause:
      // An unusable keep-alive is ignored: the pause itself still counts.
      if (const Json* k = Field(msg, "keepAlive"); k && NonNegativeInt(*k))
        r.keepAlive = std::min<std::int64_t>(AsInt(*k), options.maxKeepAlive.count());
      break;
    case RelayOp::Connect: {
      const Json* version = Field(msg, "appVersion");
      // The type is tested before get_ref, which throws when the value is not a string.
      if (!version || !version->is_string() || version->get_ref<const std::string&>().empty())
        return refuse(RelayCode::BadRequest, "\"appVersion\" must be a non-empty string");
      if (version->get_ref<const std::string&>().size() > options.maxNameBytes)
        return refuse(RelayCode::LimitExceeded, "\"appVersion\" is too long");
      r.text = version->get<std::string>();
      r.keepAlive = 0;
      if (const Json* k = Field(msg, "keepAlive")) {
        if (!NonNegativeInt(*k)) return refuse(RelayCode::BadRequest, "\"keepAlive\" must be a non-negative integer");
        // Too long a keep-alive is shortened, not refused: 90000 under a limit of 60000 becomes
        // 60000.
        r.keepAlive = std::min<std::int64_t>(AsInt(*k), options.maxKeepAlive.count());
      }
      break;
    }
    case RelayOp::Create: {
      if (const Json* n = Field(msg, "name"); n && !n->is_null()) {
        if (!n->is_string()) return refuse(RelayCode::BadRequest, "\"name\" must be a string");
        if (n->get_ref<const std::string&>().size() > options.maxNameBytes)
          return refuse(RelayCode::LimitExceeded, "room name too long");
        r.text = n->get<std::string>();
      }
      r.maxPlayers = options.maxPlayersPerRoom;
      if (const Json* m = Field(msg, "maxPlayers")) {
        if (!NonNegativeInt(*m)) return refuse(RelayCode::BadRequest, "\"maxPlayers\" must be a non-negative integer");
        if (AsInt(*m) > options.maxPlayersPerRoom)
          return refuse(RelayCode::LimitExceeded, "\"maxPlayers\" above the server's limit");
        // Zero counts as not given. With a limit of 16, an absent value or 0 gives 16, 4 gives 4,
        // and 17 has been refused above.
        if (AsInt(*m) > 0) r.maxPlayers = static_cast<int>(AsInt(*m));
      }
      if (std::string why = flags({{"visible", &r.visible}, {"open", &r.open}}); !why.empty())
        return refuse(RelayCode::BadRequest, why);
      if (const Json* p = Field(msg, "props")) {
        if (!p->is_object()) return refuse(RelayCode::BadRequest, "\"props\" must be an object");
        // Null properties are dropped before the limits are checked, so {"a":1,"b":null} creates
        // with {"a":1}.
        for (const auto& [key, value] : p->items()) {
          if (!value.is_null()) r.props[key] = value;
        }
        if (std::string why = CheckRelayProperties(r.props, options); !why.empty())
          return refuse(RelayCode::LimitExceeded, why);
      }
      if (const Json* l = Field(msg, "lobbyProps")) {
        if (!l->is_array()) return refuse(RelayCode::BadRequest, "\"lobbyProps\" must be an array of names");
        // Counts repeated names too, which also bounds the linear search for duplicates below.
        if (l->size() > options.maxProperties) return refuse(RelayCode::LimitExceeded, "too many lobby properties");
        for (const auto& key : *l) {
          if (!key.is_string()) return refuse(RelayCode::BadRequest, "\"lobbyProps\" must be an array of names");
          if (key.get_ref<const std::string&>().size() > options.maxPropertyKeyBytes)
            return refuse(RelayCode::LimitExceeded, "property name too long");
          // A name listed twice would be indexed twice; once is what it means.
          if (std::find(r.lobbyProps.begin(), r.lobbyProps.end(), key.get_ref<const std::string&>()) ==
              r.lobbyProps.end())
            r.lobbyProps.push_back(key.get<std::string>());
        }
      }
      break;
    }
    case RelayOp::Join: {
      const Json* n = Field(msg, "name");
      if (!n || !n->is_string()) return refuse(RelayCode::BadRequest, "\"name\" must be a string");
      r.text = n->get<std::string>();
      break;
    }
    case RelayOp::JoinRandom: {
      // Set even when the message expects nothing, because the creation branch below dereferences
      // it.
      r.expect = Json::object();
      if (const Json* e = Field(msg, "expect"); e && !e->is_null()) {
        if (!e->is_object()) return refuse(RelayCode::BadRequest, "\"expect\" must be an object");
        if (e->size() > options.maxProperties) return refuse(RelayCode::LimitExceeded, "too many expected properties");
        r.expect = *e;
      }
      if (const Json* m = Field(msg, "maxPlayers")) {
        // The bound is tested before the cast, so the value fits an int. A search may ask for more
        // than the server's own limit; only creating a room is held to it.
        if (!NonNegativeInt(*m) || AsInt(*m) > 1000000)
          return refuse(RelayCode::BadRequest, "\"maxPlayers\" must be a non-negative integer");
        r.maxPlayers = static_cast<int>(AsInt(*m));
      }
      if (std::string why = flags({{"create", &r.createIfNone}}); !why.empty()) return refuse(RelayCode::BadRequest, why);
      if (r.createIfNone) {
        // The room made when none fits holds exactly what was expected, listed
        // for searches, so that the next identical search finds it.
        if (r.maxPlayers > options.maxPlayersPerRoom)
          return refuse(RelayCode::LimitExceeded, "\"maxPlayers\" above the server's limit");
        for (const auto& [key, value] : r.expect->items()) {
          if (key.empty() || key.size() > options.maxPropertyKeyBytes)
            return refuse(RelayCode::LimitExceeded, "property name empty or too long");
          // Create drops a null property, but here the room would then no longer match the search
          // that made it.
          if (value.is_null()) return refuse(RelayCode::BadRequest, "an expected value to create with is null");
          r.lobbyProps.push_back(key);
        }
        if (std::string why = CheckRelayProperties(*r.expect, options); !why.empty())
          return refuse(RelayCode::LimitExceeded, why);
        // Expecting {"map":"x"} thus gives these properties and the lobby list ["map"].
        r.props = *r.expect;
      }
      break;
    }
    // Up to twice the property limit is allowed, so one message can swap a whole set: with a limit
    // of 10, it removes 10 old names and adds 10 new ones. Nulls stay in the request.
    case RelayOp::SetProps: {
      const Json* changes = Field(msg, "props");
      if (!changes || !changes->is_object()) return refuse(RelayCode::BadRequest, "\"props\" must be an object");
      // Removals count too: they are relayed to every player like any change.
      if (changes->size() > 2 * options.maxProperties) return refuse(RelayCode::LimitExceeded, "too many changes");
      for (const auto& [key, value] : changes->items()) {
        if (key.empty() || key.size() > options.maxPropertyKeyBytes)
          return refuse(RelayCode::LimitExceeded, "property name empty or too long");
      }
      r.props = *changes;
      // Absent or null leaves the expectation unset, where a random join starts from an empty
      // object.
      if (const Json* e = Field(msg, "expect"); e && !e->is_null()) {
        if (!e->is_object()) return refuse(RelayCode::BadRequest, "\"expect\" must be an object");
        r.expect = *e;
      }
      break;
    }
    case RelayOp::SetRoom:
      if (std::string why = flags({{"visible", &r.visible}, {"open", &r.open}}); !why.empty())
        return refuse(RelayCode::BadRequest, why);
      // These two record that a flag was given, which its value alone cannot tell. {"open":false}
      // fills setOpen with false and leaves setVisible alone. They must follow the call to flags,
      // which reads the values.
      if (Field(msg, "visible")) r.setVisible = r.visible;
      if (Field(msg, "open")) r.setOpen = r.open;
      break;
    case RelayOp::Event: {
      const Json* code = Field(msg, "code");
      if (!code || !NonNegativeInt(*code) || AsInt(*code) > 255)
        return refuse(RelayCode::BadRequest, "\"code\" must be an integer from 0 to 255");
      r.code = static_cast<int>(AsInt(*code));
      // A value that is not a string compares unequal to both words and is refused, null included.
      if (const Json* to = Field(msg, "to")) {
        if (*to == "all")
          r.toAll = true;
        else if (*to != "others")
          return refuse(RelayCode::BadRequest, "\"to\" must be \"all\" or \"others\"");
      }
      // Written out again in compact form, so {"a": 1} is relayed as {"a":1}. This is the form
      // FastReader demands before it takes a slice as it came.
      if (const Json* data = Field(msg, "data")) r.data = DumpJson(*data);
      break;
    }
  }
  // Reached only when no check refused, since a refusal returns from inside the switch.
  d.ok = true;
  return d;
}

}  // namespace server
