#pragma once
// Where the game's services are and how the app proves itself to them:
// deployment configuration, never constants in code. Read from a JSON file
// (default <data folder>/client.json, or the file named by the environment
// variable BRICKFIELD_CLIENT_CONFIG):
//
//   { "user_service": "http://127.0.0.1:8080",
//     "ranking_service": "http://127.0.0.1:8080",
//     "version_service": "http://127.0.0.1:8080",
//     "app_store_url": "...", "google_play_url": "...",
//     "app_proof_key": "..." or "app_proof_key_file": "path",
//     "assets_dir": "path",
//     "account_hub": "https://...", "contact_mail": "support@...",
//     "social_account_url": "https://...", "store_short_link": "https://..." }
//
// Every key is optional; the service addresses default to
// http://127.0.0.1:8080. Without a key the app sends no proof and the
// service refuses requests with a body.

#include <string>

struct ServiceConfigValues {
  std::string userService = "http://127.0.0.1:8080";
  std::string rankingService = "http://127.0.0.1:8080";
  std::string versionService = "http://127.0.0.1:8080";
  std::string appStoreUrl;
  std::string googlePlayUrl;
  std::string appProofKey;
  std::string assetsDir;
  // The maker's account hub (no default: without it the hub client reports
  // every request as failed).
  std::string accountHub;
  // Where the settings dialog's contact and social buttons lead.
  std::string contactMail = "support@brickfield.invalid";
  std::string socialAccountUrl = "https://social.brickfield.invalid/brickfield";
  // The address at the end of share texts (empty: the store page of the platform).
  std::string storeShortLink;
};

class ServiceConfig {
 public:
  static const ServiceConfigValues& Values();
  static void Set(ServiceConfigValues values);

  // Applies a configuration file over the defaults. False with `error` set
  // (and the defaults kept) when the file cannot be read or has a wrong key.
  static bool LoadFile(const std::string& path, std::string* error = nullptr);
  // The default file, when it exists; a faulty file is reported as a warning.
  static void LoadDefault();
  static std::string DefaultFilePath();

  static void ResetForTests();
};
