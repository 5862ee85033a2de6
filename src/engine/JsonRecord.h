/*
 * Maps C++ values to and from JSON by choosing a branch on the field's type at compile time.
 * Reading goes from Json::Parse to JsonReader::Read, which hands a record its own nested reader;
 * the record's MapFields calls back once per field, and each call ends in Read again. Writing
 * follows the same MapFields with a JsonWriter, so one field list serves both directions. A
 * failure is kept as state in the reader and passed up, so no later field is read.
 */
#pragma once
// Records to and from JSON field by field, over nlohmann/json. A record
// lists its fields once:
//
//   struct Rating {
//     int rate = 1500;
//     std::string name;
//     std::vector<int> history;
//     template <typename M> void MapFields(M& m) {
//       m("rate", rate); m("name", name); m("history", history);
//     }
//   };
//   Rating r;
//   JsonResult res = Json::Parse(text, r);   // res.error: "rate: expected an integer, got string"
//   std::string text = Json::Dump(r);
//
// Missing fields (and null) keep their defaults. A field of the wrong type
// is an error naming its path; the first error is reported and reading
// stops there. Supported: bool, integers (range-checked; 3.0 counts as 3),
// float/double, std::string, enums (as their integer), std::vector,
// std::optional (null -> empty), std::map<std::string, T>, nlohmann::json,
// and records with MapFields.

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct JsonResult {
  bool ok = true;
  std::string error;
  explicit operator bool() const { return ok; }
};

namespace json_detail {
template <typename T>
struct IsVector : std::false_type {};
template <typename E, typename A>
struct IsVector<std::vector<E, A>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename E>
struct IsOptional<std::optional<E>> : std::true_type {};
template <typename T>
struct IsStringMap : std::false_type {};
template <typename E>
struct IsStringMap<std::map<std::string, E>> : std::true_type {};
}  // namespace json_detail

class JsonReader;
class JsonWriter;

template <typename T>
concept JsonMappedRecord = requires(T& t, JsonReader& r) { t.MapFields(r); };

class JsonReader {
 public:
  // Keeps a reference to the JSON object, so that object must outlive the reader.
  explicit JsonReader(const nlohmann::json& object, std::string path = "") : object_(object), path_(std::move(path)) {}

  template <typename T>
  JsonReader& operator()(const char* name, T& field) {
    // After the first failure the remaining calls from MapFields pass through without touching
    // their fields.
    if (!ok_ || !object_.is_object()) return *this;
    auto it = object_.find(name);
    if (it == object_.end() || it->is_null()) return *this;
    Read(*it, field, Join(path_, name));
    return *this;
  }
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }

  // Reads a whole value at `path` (used for nested values).
  template <typename T>
  void Read(const nlohmann::json& v, T& out, const std::string& path);

 private:
  static std::string Join(const std::string& base, std::string_view name) {
    return base.empty() ? std::string(name) : base + "." + std::string(name);
  }
  void Fail(const std::string& path, const char* expected, const nlohmann::json& got) {
    if (!ok_) return;
    ok_ = false;
    error_ = path + ": expected " + expected + ", got " + got.type_name();
  }
  void FailText(const std::string& path, const std::string& message) {
    if (!ok_) return;
    ok_ = false;
    error_ = path + ": " + message;
  }
  const nlohmann::json& object_;
  std::string path_;
  bool ok_ = true;
  std::string error_;
};

template <typename T>
void JsonReader::Read(const nlohmann::json& v, T& out, const std::string& path) {
  if (!ok_) return;
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    out = v;
  } else if constexpr (std::is_same_v<T, bool>) {
    // bool is handled before the integer branch because std::is_integral_v is true for it, and
    // that branch would take numbers instead of true and false.
    if (!v.is_boolean()) return Fail(path, "a boolean", v);
    out = v.get<bool>();
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw{};
    // Goes through the underlying integer for its type and range checks; whether the number
    // matches a named enumerator isn't checked.
    Read(v, raw, path);
    if (ok_) out = static_cast<T>(raw);
  } else if constexpr (std::is_integral_v<T>) {
    long double value = 0;
    // Signed and unsigned JSON integers are fetched by their own type, so a value above the signed
    // 64-bit maximum isn't turned negative before the range check.
    if (v.is_number_integer()) {
      value = v.is_number_unsigned() ? static_cast<long double>(v.get<unsigned long long>())
                                     : static_cast<long double>(v.get<long long>());
    } else if (v.is_number_float()) {
      double d = v.get<double>();
      // 3.0 passes and 3.5 fails; the finite test is needed since infinity equals its own floor.
      if (!std::isfinite(d) || std::floor(d) != d) return Fail(path, "an integer", v);
      value = d;
    } else {
      return Fail(path, "an integer", v);
    }
    // Checked before the cast, which is undefined for a floating-point value outside T: 300 for a
    // std::uint8_t field ends here.
    if (value < static_cast<long double>(std::numeric_limits<T>::min()) ||
        value > static_cast<long double>(std::numeric_limits<T>::max()))
      return FailText(path, "integer out of range");
    out = static_cast<T>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!v.is_number()) return Fail(path, "a number", v);
    out = v.get<T>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) return Fail(path, "a string", v);
    out = v.get<std::string>();
  } else if constexpr (JsonMappedRecord<T>) {
    if (!v.is_object()) return Fail(path, "an object", v);
    // The nested reader has its own error state, so its error is copied up below. Fields it set
    // before failing keep their new values.
    JsonReader nested(v, path);
    out.MapFields(nested);
    if (!nested.ok_) {
      ok_ = false;
      error_ = nested.error_;
    }
  } else if constexpr (json_detail::IsVector<T>::value) {
    if (!v.is_array()) return Fail(path, "an array", v);
    T items;
    // Elements start value-initialised, and null ones stay that way. Filling a local vector leaves
    // the caller's untouched when an element fails.
    items.resize(v.size());
    for (std::size_t i = 0; i < v.size() && ok_; ++i) {
      if (v[i].is_null()) continue;
      Read(v[i], items[i], path + "[" + std::to_string(i) + "]");
    }
    if (ok_) out = std::move(items);
  } else if constexpr (json_detail::IsOptional<T>::value) {
    typename T::value_type value{};
    Read(v, value, path);
    if (ok_) out = std::move(value);
  } else if constexpr (json_detail::IsStringMap<T>::value) {
    if (!v.is_object()) return Fail(path, "an object", v);
    T items;
    for (auto it = v.begin(); it != v.end() && ok_; ++it) {
      // A null entry keeps its key, with a default value.
      typename T::mapped_type value{};
      if (!it->is_null()) Read(*it, value, Join(path, it.key()));
      items[it.key()] = std::move(value);
    }
    if (ok_) out = std::move(items);
  } else {
    // The condition depends on T, so it fires only when an unsupported type is instantiated.
    static_assert(sizeof(T) == 0, "JsonReader: unsupported field type");
  }
}

class JsonWriter {
 public:
  template <typename T>
  JsonWriter& operator()(const char* name, const T& field) {
    object_[name] = Write(field);
    return *this;
  }
  template <typename T>
  static nlohmann::json Write(const T& v) {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
      return v;
    } else if constexpr (std::is_enum_v<T>) {
      return static_cast<std::underlying_type_t<T>>(v);
    } else if constexpr (JsonMappedRecord<T>) {
      JsonWriter w;
      // MapFields is non-const because reading uses it as well; the writer's calls take each field
      // by const reference.
      const_cast<T&>(v).MapFields(w);
      return w.object_;
    } else if constexpr (json_detail::IsVector<T>::value) {
      nlohmann::json a = nlohmann::json::array();
      for (const auto& e : v) a.push_back(Write(e));
      return a;
    } else if constexpr (json_detail::IsOptional<T>::value) {
      // An empty optional is written as null, so its key stays in the output.
      return v ? Write(*v) : nlohmann::json(nullptr);
    } else if constexpr (json_detail::IsStringMap<T>::value) {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& [k, e] : v) o[k] = Write(e);
      return o;
    } else {
      return nlohmann::json(v);
    }
  }
  const nlohmann::json& Object() const { return object_; }

 private:
  // Starts as an object so that a record without fields gives {} instead of null.
  nlohmann::json object_ = nlohmann::json::object();
};

class Json {
 public:
  template <typename T>
  static JsonResult FromJson(const nlohmann::json& j, T& record) {
    JsonReader r(j);
    // Read gets the whole value directly, so the top level may be a vector or map as well as a
    // record.
    r.Read(j, record, "");
    JsonResult res;
    res.ok = r.Ok();
    res.error = r.Error();
    return res;
  }
  template <typename T>
  static JsonResult Parse(std::string_view text, T& record) {
    // The false turns exceptions off; bad text then gives a discarded value, tested next.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return {false, "not valid JSON"};
    return FromJson(j, record);
  }
  template <typename T>
  static nlohmann::json ToJson(const T& record) {
    return JsonWriter::Write(record);
  }
  template <typename T>
  static std::string Dump(const T& record) {
    return ToJson(record).dump();
  }
};
