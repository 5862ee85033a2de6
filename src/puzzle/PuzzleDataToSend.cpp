/*
 * Converts a puzzle between live objects, flat arrays and JSON text. Outgoing data passes through
 * FromPuzzle and ToJson; incoming text passes through FromJson, which checks each member's type
 * and ends with Validate, and then ToPuzzle. That order matters because ToPuzzle indexes the
 * arrays without checking their sizes. ToPuzzle writes answers into the shared catalogue pieces,
 * so rebuilding another puzzle with the same piece types replaces the earlier puzzle's answers
 * unless that puzzle was copied first.
 */
#include "puzzle/PuzzleDataToSend.h"

#include <nlohmann/json.hpp>
#include <set>

#include "puzzle/PieceCatalogue.h"
#include "puzzle/PuzzleRule.h"

namespace {

using Json = nlohmann::ordered_json;

// The reference points into the parsed document and is valid only as long as that document lives.
const Json& Member(const Json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end()) throw PuzzleFormatError(std::string("missing member \"") + name + "\"");
  return *it;
}

int ReadInt(const Json& value, const std::string& what) {
  if (!value.is_number_integer()) throw PuzzleFormatError(what + " must be an integer");
  auto v = value.get<long long>();
  // The value is read as 64 bits first, so 3000000000 is refused here instead of being narrowed to
  // some other int.
  if (v < INT32_MIN || v > INT32_MAX) throw PuzzleFormatError(what + " is out of range");
  return static_cast<int>(v);
}

std::vector<int> ReadIntArray(const Json& object, const char* name) {
  const Json& value = Member(object, name);
  if (!value.is_array()) throw PuzzleFormatError(std::string("\"") + name + "\" must be an array of integers");
  std::vector<int> out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i)
    out.push_back(ReadInt(value[i], std::string("\"") + name + "\"[" + std::to_string(i) + "]"));
  return out;
}

std::vector<bool> ReadBoolArray(const Json& object, const char* name) {
  const Json& value = Member(object, name);
  if (!value.is_array()) throw PuzzleFormatError(std::string("\"") + name + "\" must be an array of booleans");
  std::vector<bool> out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_boolean())
      throw PuzzleFormatError(std::string("\"") + name + "\"[" + std::to_string(i) + "] must be a boolean");
    out.push_back(value[i].get<bool>());
  }
  return out;
}

}  // namespace

PuzzleDataToSend::PuzzleDataToSend(int maxRow_, int maxCol_, std::vector<bool> panelTypeArray_,
                                   std::vector<int> mineDistributionArray_, std::vector<int> pieceNumberArray_,
                                   std::vector<int> answersArray_)
    : maxRow(maxRow_), maxCol(maxCol_), panelTypeArray(std::move(panelTypeArray_)),
      mineDistributionArray(std::move(mineDistributionArray_)), pieceNumberArray(std::move(pieceNumberArray_)),
      answersArray(std::move(answersArray_)) {}

PuzzleDataToSend PuzzleDataToSend::FromPuzzle(const PuzzleData& puzzle) {
  PuzzleDataToSend flat;
  flat.maxRow = puzzle.RowCount;
  flat.maxCol = puzzle.ColCount;
  // Cell [r, c] lands at index r * ColCount + c: with 5 columns, [1, 2] is entry 7. ToPuzzle
  // reverses the same formula.
  for (int r = 0; r < puzzle.RowCount; ++r) {
    for (int c = 0; c < puzzle.ColCount; ++c) {
      flat.panelTypeArray.push_back((*puzzle.PanelTypeTable)(r, c));
      flat.mineDistributionArray.push_back((*puzzle.BombDistributionTable)(r, c));
    }
  }
  // Answers are grouped by piece and then by answer. With 2 pieces of 2 answers each there are 12
  // entries, and those of piece 1 start at 6. No answer count is stored, so readers derive it by
  // division, which needs the same number of answers in each piece.
  for (const auto& piece : puzzle.PiecePackage) {
    flat.pieceNumberArray.push_back(static_cast<int>(piece->pieceType));
    for (const Answer& a : piece->Answers) {
      flat.answersArray.push_back(a.direction);
      flat.answersArray.push_back(a.x);
      flat.answersArray.push_back(a.y);
    }
  }
  return flat;
}

std::string PuzzleDataToSend::ToJson() const {
  // ordered_json keeps members in the order assigned here, where the plain json type would sort
  // them by name.
  Json json;
  json["maxRow"] = maxRow;
  json["maxCol"] = maxCol;
  json["panelTypeArray"] = panelTypeArray;
  json["mineDistributionArray"] = mineDistributionArray;
  json["pieceNumberArray"] = pieceNumberArray;
  json["answersArray"] = answersArray;
  return json.dump();
}

PuzzleDataToSend PuzzleDataToSend::FromJson(std::string_view text, bool requireAnswers) {
  // The last argument turns parse exceptions off, so a syntax error arrives as a discarded value
  // and callers see only PuzzleFormatError for it.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) throw PuzzleFormatError("not valid JSON");
  if (!json.is_object()) throw PuzzleFormatError("a puzzle must be a JSON object");
  PuzzleDataToSend flat;
  flat.maxRow = ReadInt(Member(json, "maxRow"), "\"maxRow\"");
  flat.maxCol = ReadInt(Member(json, "maxCol"), "\"maxCol\"");
  flat.panelTypeArray = ReadBoolArray(json, "panelTypeArray");
  flat.mineDistributionArray = ReadIntArray(json, "mineDistributionArray");
  flat.pieceNumberArray = ReadIntArray(json, "pieceNumberArray");
  // When answers are required, a missing member throws inside ReadIntArray. When they are
  // optional, it leaves the array empty, which Validate accepts; a member that is present must
  // still be an integer array.
  if (requireAnswers || json.contains("answersArray")) flat.answersArray = ReadIntArray(json, "answersArray");
  flat.Validate();
  return flat;
}

void PuzzleDataToSend::Validate() const {
  if (maxRow < 1 || maxCol < 1) throw PuzzleFormatError("\"maxRow\" and \"maxCol\" must be at least 1");
  if (maxRow > MaxFieldSide || maxCol > MaxFieldSide)
    throw PuzzleFormatError("the field is larger than 8 x 8 (" + std::to_string(maxRow) + " x " +
                            std::to_string(maxCol) + ")");
  const std::size_t cells = static_cast<std::size_t>(maxRow) * static_cast<std::size_t>(maxCol);
  // Both sizes are checked before the loop below indexes the two arrays together.
  if (panelTypeArray.size() != cells)
    throw PuzzleFormatError("\"panelTypeArray\" has " + std::to_string(panelTypeArray.size()) + " entries, expected " +
                            std::to_string(cells));
  if (mineDistributionArray.size() != cells)
    throw PuzzleFormatError("\"mineDistributionArray\" has " + std::to_string(mineDistributionArray.size()) +
                            " entries, expected " + std::to_string(cells));
  for (std::size_t i = 0; i < cells; ++i) {
    int v = mineDistributionArray[i];
    std::string where = "cell [" + std::to_string(i / static_cast<std::size_t>(maxCol)) + ", " +
                        std::to_string(i % static_cast<std::size_t>(maxCol)) + "]";
    if (v < -1) throw PuzzleFormatError(where + " has mine value " + std::to_string(v) + " (below -1)");
    // A value of -1 needs false in the panel table, and 0 or more needs true.
    if ((v >= 0) != panelTypeArray[i])
      throw PuzzleFormatError(where + " is playable in one table and not in the other");
  }
  std::set<int> seen;
  for (int value : pieceNumberArray) {
    if (!PieceTypeFromInt(value)) throw PuzzleFormatError("unknown piece value " + std::to_string(value));
    // Each type has a single shared instance, so a repeated value would put the same Piece in the
    // list twice and the second entry's answers would replace the first's.
    if (!seen.insert(value).second) throw PuzzleFormatError("piece value " + std::to_string(value) + " is listed twice");
  }
  if (answersArray.empty()) return;
  const std::size_t pieces = pieceNumberArray.size();
  // Three pieces with two answers each need 18 entries; 20 entries are refused because 20 % 9 is
  // 2. Testing for no pieces first also avoids a division by zero.
  if (pieces == 0 || answersArray.size() % (pieces * 3) != 0)
    throw PuzzleFormatError("\"answersArray\" has " + std::to_string(answersArray.size()) +
                            " entries, not three per piece and answer");
  // Counts integers, not answers: 18 entries for 3 pieces give 6, which is two answers per piece.
  const std::size_t perPiece = answersArray.size() / pieces;
  IntTable table(maxRow, maxCol);
  for (int r = 0; r < maxRow; ++r)
    for (int c = 0; c < maxCol; ++c) table(r, c) = mineDistributionArray[static_cast<std::size_t>(r * maxCol + c)];
  for (std::size_t i = 0; i < pieces; ++i) {
    const Piece& piece = *FindCataloguePiece(static_cast<PieceType>(pieceNumberArray[i]));
    for (std::size_t k = 0; k < perPiece; k += 3) {
      int dir = answersArray[i * perPiece + k];
      int row = answersArray[i * perPiece + k + 1];
      int col = answersArray[i * perPiece + k + 2];
      if (row == -1 && col == -1) continue;  // not used in this answer
      bool fits = dir >= 0 && dir <= 3;
      if (fits) {
        // Once fits is false the table is no longer read, and Contains guards each read against
        // cells outside the field. Each piece is tested alone: overlaps, uncovered cells and the
        // number rule are not examined here.
        for (Cell cell : CoveredCells(piece, dir, row, col)) fits = fits && table.Contains(cell.x, cell.y) && table(cell.x, cell.y) >= 0;
      }
      if (!fits)
        throw PuzzleFormatError("answer " + std::to_string(k / 3) + " of piece " + std::to_string(i) +
                                " does not fit the field");
    }
  }
}

std::shared_ptr<PuzzleData> PuzzleDataToSend::ToPuzzle() const {
  auto panel = std::make_shared<BoolTable>(maxRow, maxCol);
  auto mines = std::make_shared<IntTable>(maxRow, maxCol);
  for (int r = 0; r < maxRow; ++r) {
    for (int c = 0; c < maxCol; ++c) {
      auto i = static_cast<std::size_t>(r * maxCol + c);
      (*panel)(r, c) = panelTypeArray[i];
      (*mines)(r, c) = mineDistributionArray[i];
    }
  }
  PieceList pieces;
  for (int value : pieceNumberArray) {
    if (PiecePtr piece = SharedCataloguePiece(static_cast<PieceType>(value))) pieces.push_back(piece);
  }
  // Integers per piece, as in Validate; an empty list gives 0 instead of dividing by zero.
  const std::size_t perPiece = pieces.empty() ? 0 : answersArray.size() / pieces.size();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The shared instance may still hold answers from an earlier puzzle, so it is cleared even
    // when this puzzle brings none.
    pieces[i]->ResetAnswers();
    for (std::size_t k = 0; k + 2 < perPiece; k += 3) {
      std::size_t at = i * perPiece + k;
      pieces[i]->AddAnswer(Answer(answersArray[at], answersArray[at + 1], answersArray[at + 2]));
    }
  }
  return std::make_shared<PuzzleData>(std::move(panel), std::move(mines), std::move(pieces));
}
