/*
 * Names the rankings, selecting both the request path and the value shown.
 */
#pragma once

enum class RankingType { Level = 0, Rating = 1, SoloModeWeeklyAchievement = 2, SoloModeCumulativeAchievement = 3 };
