/*
 * Holds the plain records that NexaClient sends and receives. Each MapFields names its JSON keys
 * and passes the members by reference to a mapper, so the mapper decides whether values are read
 * or written. The Params records and PutPlayTimeParams-style bodies are filled by position with
 * braces, which makes their member order part of the contract with NexaClient.
 */
#pragma once
// The account hub's records; the JSON field names are the field names.

#include <string>
#include <vector>

// Login fills this as {email, password}; both are strings, so swapping the members would still
// compile and send them under the wrong keys.
struct LoginParams {
  std::string email;
  std::string password;
  template <typename M>
  void MapFields(M& m) {
    m("email", email);
    m("password", password);
  }
};

// Login treats an empty token as a failed login, even when the answer parses.
struct TokenData {
  std::string token;
  template <typename M>
  void MapFields(M& m) {
    m("token", token);
  }
};

struct UserAttribute {
  bool ban = false;
  bool developer = false;
  bool corvana = false;
  template <typename M>
  void MapFields(M& m) {
    m("ban", ban);
    m("developer", developer);
    m("corvana", corvana);
  }
};

struct UserInfo {
  std::string ID;
  std::string email;
  std::string password;
  std::string nickname;
  std::string icon_url;
  std::string description;
  int birthday = 0;
  int gender = 0;
  // A nested object under "sys", mapped by UserAttribute's own MapFields.
  UserAttribute sys;
  template <typename M>
  void MapFields(M& m) {
    m("ID", ID);
    m("email", email);
    m("password", password);
    m("nickname", nickname);
    m("icon_url", icon_url);
    m("description", description);
    m("birthday", birthday);
    m("gender", gender);
    m("sys", sys);
  }
};

struct UserBadge {
  std::string user_id;
  std::string badge_id;
  template <typename M>
  void MapFields(M& m) {
    m("user_id", user_id);
    m("badge_id", badge_id);
  }
};

// The answer is an object with the list under one key; NexaClient passes a pointer to this member
// to ReadList, which unwraps it.
struct UserBadgeWrapper {
  std::vector<UserBadge> user_badge;
  template <typename M>
  void MapFields(M& m) {
    m("user_badge", user_badge);
  }
};

struct UserAppProgress {
  std::string user_id;
  int total = 0;
  int current = 0;
  template <typename M>
  void MapFields(M& m) {
    m("user_id", user_id);
    m("total", total);
    m("current", current);
  }
};

struct UserAppProgressWrapper {
  std::vector<UserAppProgress> get_user_app_progress_list;
  template <typename M>
  void MapFields(M& m) {
    m("get_user_app_progress_list", get_user_app_progress_list);
  }
};

struct PlayTime {
  std::string app_id;
  std::string user_id;
  int time = 0;
  template <typename M>
  void MapFields(M& m) {
    m("app_id", app_id);
    m("user_id", user_id);
    m("time", time);
  }
};

struct PlayTimeWrapper {
  std::vector<PlayTime> play_times;
  template <typename M>
  void MapFields(M& m) {
    m("play_times", play_times);
  }
};

struct CreateUserBadgeParams {
  std::string badge_id;
  template <typename M>
  void MapFields(M& m) {
    m("badge_id", badge_id);
  }
};

// Carries no user_id, unlike PlayTime, which the list answer uses.
struct PutPlayTimeParams {
  std::string app_id;
  int time = 0;
  template <typename M>
  void MapFields(M& m) {
    m("app_id", app_id);
    m("time", time);
  }
};

// Four strings in a row, filled by position in CreateReport, so a reordering here needs the same
// change there.
struct CreateReportParams {
  std::string app_id;
  std::string target_user_id;
  std::string category;
  std::string remark;
  template <typename M>
  void MapFields(M& m) {
    m("app_id", app_id);
    m("target_user_id", target_user_id);
    m("category", category);
    m("remark", remark);
  }
};
