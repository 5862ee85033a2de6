#pragma once

#include <string_view>

// The board skins a user can choose; the user record keeps the value.
enum class BoardID : int { Default = 0, Dune = 1, Garnet = 2, Juniper = 3 };

// "Default", "Dune", ...; resource paths are built from it ("Skin/Mine/Dune").
// Values outside the enumeration read as "Default".
std::string_view BoardIDName(BoardID id);
