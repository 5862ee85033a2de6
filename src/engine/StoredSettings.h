#pragma once
// Persistent integers and strings by key, in one JSON file in the user's
// data folder ("settings.json"). Every change is written at once and
// atomically: a temporary file is written and flushed to disk, then renamed
// over the old one, so a crash leaves either the old or the new file.
// A file that cannot be read as settings is set aside (renamed to
// "settings.json.damaged-<time>") with a warning and the game starts from
// defaults; nothing is silently lost.

#include <functional>
#include <string>

class StoredSettings {
 public:
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Writes the file now; false (with a logged error) when it cannot be
  // written; the values stay in memory and the next change retries.
  static bool Save();

  // The settings file; default <data folder>/settings.json.
  static std::string FilePath();
  static void SetFilePath(const std::string& path);
  // Warning of the last load (damaged file set aside), empty if none.
  static const std::string& LastLoadWarning();
  // Where the last damaged file was moved, empty if none.
  static const std::string& LastDamagedPath();

  // Forgets the values in memory so the next access reads the file again
  // (a restart, in tests).
  static void ReloadForTests();
  // Makes the next write stop after `bytes` bytes of the temporary file, as
  // if the process died there (negative: off).
  static void SimulateCrashDuringNextWriteForTests(long bytes);
  static void ResetForTests();
};
