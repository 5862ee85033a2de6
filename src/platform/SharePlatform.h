#pragma once
// The platform's share sheet, clipboard and picture rendering as one small
// interface, so that the screen libraries stay free of SDL: the client
// program fills the slots (the off-screen renderer, SDL's clipboard). On the
// desktop the share sheet is a stand-in: the picture is saved into the
// user's pictures folder (or the data folder), subject and text go to the
// clipboard, and the game says where the picture went.

#include <functional>
#include <string>

class Node;

struct ShareOutcome {
  bool saved = false;
  std::string picturePath;  // where the picture was saved
  bool clipboard = false;   // subject and text are on the clipboard
  std::string textPath;     // the text beside the picture when the clipboard failed
  std::string error;
};

class SharePlatform {
 public:
  // Renders `node`'s subtree into a PNG file of width x height pixels.
  static std::function<bool(const Node* node, int width, int height, const std::string& path)> renderToPng;
  // Puts a text on the system clipboard; false when there is none.
  static std::function<bool(const std::string& text)> setClipboardText;

  // The user's pictures folder: $XDG_PICTURES_DIR, else ~/Pictures when it
  // exists, else the data folder.
  static std::string PicturesFolder();
  // Where the latest share picture is written first ("SharedImg.png" in the
  // cache folder under the data folder).
  static std::string TemporaryPicturePath();
  // The desktop share sheet: copies the picture from `path` into the
  // pictures folder under a new name, the subject and text to the clipboard
  // (or into a text file beside the picture when there is no clipboard).
  static ShareOutcome Share(const std::string& path, const std::string& subject, const std::string& body);
  // A share without a picture (a friend-room invitation): the clipboard, or
  // a text file in the pictures folder when there is no clipboard.
  static ShareOutcome ShareText(const std::string& subject, const std::string& body);
  // The folder a share went to, as a "file://" address for the system's
  // handler (every byte outside the unreserved set and "/" escaped).
  static std::string FolderURL(const std::string& path);
  // The folder of a "file://" address made by FolderURL, when that address
  // names an existing folder; "" otherwise (nothing else is opened this way).
  static std::string FolderOfURL(const std::string& url);

  static void ResetForTests();
};
