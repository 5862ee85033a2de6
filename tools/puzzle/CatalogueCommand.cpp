/*
 * Builds the catalogue subcommand, which walks the nested shape lists of Const::Polyomino in their
 * stored order and prints them as one line of JSON.
 */
#include <iostream>
#include <nlohmann/json.hpp>

#include "Command.h"
#include "puzzle/PieceCatalogue.h"

Command CatalogueCommand() {
  Command c;
  c.name = "catalogue";
  c.summary = "the 88 piece shapes as a JSON array";
  c.usage =
      "usage: brickfield-puzzle catalogue\n"
      "Prints [{\"value\":0,\"name\":\"Piece2\",\"cells\":[[0,0],[0,1]]}, ...] in value order.\n";
  // Capturing c by copy keeps its name and usage text available to UsageError after this local
  // object is gone. Its run member is still empty when the copy is made.
  c.run = [c](const std::vector<std::string>& args) {
    if (!args.empty()) return UsageError(c, "takes no arguments");
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& list : Const::Polyomino) {
      for (const Piece* piece : list) {
        nlohmann::ordered_json entry;
        entry["value"] = static_cast<int>(piece->pieceType);
        entry["name"] = std::string(PieceTypeName(piece->pieceType));
        entry["cells"] = nlohmann::ordered_json::array();
        for (Cell cell : piece->blocks) entry["cells"].push_back({cell.x, cell.y});
        out.push_back(entry);
      }
    }
    std::cout << out.dump() << "\n";
    return 0;
  };
  return c;
}
