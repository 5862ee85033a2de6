#pragma once
// Templates of the general-purpose dialogs, described with the screen
// builder; their texts are in the string table.

#include <vector>

#include "shell/NodeTemplate.h"
#include "shell/ScreenBuilder.h"

class Button;

namespace ModalTemplates {
// Every dialog of the shell, for ModalManager::modalTemplates.
std::vector<NodeTemplate> All();
// The dimming backdrop behind a dialog: a button (bound when asked), so that a
// tap on it can close the dialog.
Ui::Element Backdrop(Button** bound);
}  // namespace ModalTemplates
