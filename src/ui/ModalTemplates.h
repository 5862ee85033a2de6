#pragma once
// Templates of the general-purpose dialogs, in one flat style, with the
// texts of the static pages and the rules pages (Japanese and English).

#include <string>
#include <vector>

#include "ui/NodeTemplate.h"

namespace ModalTemplates {
// Every dialog of the shell, for ModalManager::modalTemplates.
std::vector<NodeTemplate> All();

struct RulePageText {
  std::string titleJp, bodyJp, titleEn, bodyEn;
};
const std::vector<RulePageText>& RulePages();
}  // namespace ModalTemplates
