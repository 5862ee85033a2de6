#pragma once
// Addresses of the game's services (from ServiceConfig, each read when
// asked so a configuration loaded at start-up applies), the status codes the
// services answer with, and their messages.

#include <map>
#include <string>

#include "services/RankingType.h"
#include "services/URL.h"

namespace Const {

URL UserURL();
URL RankingBaseURL();
URL VersionURL();
URL AppStoreURL();
URL GooglePlayURL();

// Path after the ranking address and a "/".
const std::map<RankingType, std::string>& RankingTypeURLDictionary();

namespace ApiStatus {
constexpr int OK = 200;
constexpr int BadRequest = 400;
constexpr int Unauthorized = 401;
constexpr int InternalServerError = 500;
constexpr int BadGateway = 502;
constexpr int ServiceUnavailable = 503;
}  // namespace ApiStatus

std::string ErrorMessage(int status);

}  // namespace Const
