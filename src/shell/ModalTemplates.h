#pragma once
// Templates of the general-purpose dialogs, described with the screen
// builder; their texts are in the string table.

#include <vector>

#include "shell/NodeTemplate.h"

namespace ModalTemplates {
// Every dialog of the shell, for ModalManager::modalTemplates.
std::vector<NodeTemplate> All();
}  // namespace ModalTemplates
