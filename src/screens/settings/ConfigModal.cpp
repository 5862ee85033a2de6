/*
 * Builds two dialogs and wires up their controls. Each Build lays out a node tree and leaves
 * pointers to its buttons, labels and fields in the modal component; Awake uses those pointers to
 * show the current values and attach handlers, passing over any that are null. The settings
 * dialog's handlers open further modals or hand a URL to ServiceDialogs. The debug dialog works on
 * shared state directly: the stage count override through references into SoloRecords, and the
 * player's numbers through User::Self.
 */
#include "screens/settings/ConfigModal.h"

#include <charconv>
#include <cstdio>

#include "engine/Button.h"
#include "engine/DeviceInfo.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Toggle.h"
#include "platform/AppManager.h"
#include "services/ServiceConfig.h"
#include "services/ServiceDialogs.h"
#include "services/User.h"
#include "shell/ModalManager.h"
#include "shell/ModalTemplates.h"
#include "shell/Modals.h"
#include "shell/ScreenBuilder.h"
#include "shell/Strings.h"
#include "shell/Theme.h"
#include "match/solo/SoloRecords.h"

// Empty until someone assigns it, so the tutorial handler tests it before calling.
std::function<void()> ConfigModal::playTutorial;
// These two are references, not copies: a write here changes the SoloRecords variable itself, and
// a change made there shows up here.
bool& DebugModal::openStageCountMode = SoloRecords::openStageCountMode;
int& DebugModal::openStageCount = SoloRecords::openStageCount;

namespace {

const Theme& T() { return Theme::Current(); }

using ModalTemplates::Backdrop;

// The caption button shared by the menu rows. `bound` is a reference to the modal's member
// pointer, so the member must outlive the building of the element.
Ui::Element Wide(std::string name, const Phrase& caption, Button*& bound) {
  return Ui::Button(std::move(name), caption).Size(T().settings.button).Font(T().font.button).Bind(bound);
}

Ui::Element Info(std::string name, const Phrase& caption, Text*& value) {
  return Ui::Row(std::move(name), {
      Ui::Label("Caption", caption).Font(T().font.small).TextColor(T().color.muted).Align(TextAnchor::MiddleLeft)
          .Width(T().profile.labelWidth),
      Ui::Label("Value", "").Font(T().font.small).Align(TextAnchor::MiddleLeft).Flex().Bind(value),
  }).Height(T().settings.infoHeight);
}

// A long value (the user ID, 36 characters) under its caption, across the dialog's width.
Ui::Element InfoBelow(std::string name, const Phrase& caption, Text*& value) {
  // Two stacked lines of infoHeight each, which is why the column's height is twice that value;
  // change them together.
  return Ui::Column(std::move(name), {
      Ui::Label("Caption", caption).Font(T().font.small).TextColor(T().color.muted).Align(TextAnchor::MiddleLeft)
          .Height(T().settings.infoHeight),
      Ui::Label("Value", "").Font(T().font.small).Align(TextAnchor::MiddleLeft).Height(T().settings.infoHeight)
          .Bind(value),
  }).Height(2 * T().settings.infoHeight);
}

}  // namespace

std::unique_ptr<Node> ConfigModal::Build() {
  // Ui::Screen sets m to the new component. The rows below bind to its members through m, so they
  // can only be built after that call.
  ConfigModal* m = nullptr;
  auto root = Ui::Screen("ConfigModal", m);
  std::vector<Ui::Element> rows = {
      Ui::Label("Header", Str::Settings).Font(T().font.title).Height(T().size.dialogHeaderHeight),
      InfoBelow("UserID", Str::UserIdLabel, m->idLabel),
      Info("Version", Str::VersionLabel, m->versionLabel),
      Wide("Tutorial", Str::Tutorial, m->tutorialButton),
      Wide("Terms", Str::Terms, m->termsOfServiceButton),
      Wide("Privacy", Str::Privacy, m->privacyButton),
      Wide("License", Str::Licenses, m->licenseButton),
      Wide("Faq", Str::Faq, m->faqButton),
      Wide("Contact", Str::Contact, m->contactButton),
      Wide("Social", Str::SocialAccount, m->twitterButton),
  };
  // In other environments the row is not added and debugButton stays null, which Awake accepts.
  if (AppManager::Environment() == Const::Environment::Develop)
    rows.push_back(Wide("Debug", Str::Debug, m->debugButton).Background(T().color.muted));
  // The flexible spacer takes the leftover height and pushes the close button to the bottom edge,
  // whether or not the debug row is there.
  rows.push_back(Ui::Spacer().Flex());
  rows.push_back(Ui::Button("CloseButton", Str::Close).Size(T().size.dialogButton).Bind(m->closeButton));
  Ui::Fill(root.get(), Ui::Stack("", {
      Backdrop(&m->background),
      Ui::Column("Body", std::move(rows)).Size(T().settings.dialog).Place(Ui::Anchor::Center)
          .Background(T().color.paper).Padding(T().space.dialogEdge).Spacing(T().space.buttons),
  }));
  // The back action uses the same button as a tap on Close, so both run the one handler attached
  // in Awake.
  m->backButton = m->closeButton;
  return root;
}

ConfigModal* ConfigModal::Open() { return ModalManager::Open<ConfigModal>(); }

void ConfigModal::Awake() {
  // Shared by the close button and the backdrop. The IsClosing test makes a second tap during
  // closing do nothing.
  auto close = [this] {
    if (!IsClosing()) Close();
  };
  if (closeButton) closeButton->onClick += close;
  if (background) background->onClick += close;
  if (tutorialButton) tutorialButton->onClick += [] {
    auto* confirm = ModalManager::Open<ConfirmModal>();
    if (!confirm) return;
    // The tutorial starts only from the confirm callback. CloseAll comes after it and clears the
    // whole modal stack, this dialog included, so the callback captures nothing from the dialog.
    confirm->SetValue(ModalMessage{Str::Tutorial.jp, Str::TutorialQuestion.jp}, [] {
      if (playTutorial) playTutorial();
      ModalManager::CloseAll();
    });
  };
  if (termsOfServiceButton) termsOfServiceButton->onClick += [] { ModalManager::Open<TermsOfServiceModal>(); };
  if (privacyButton) privacyButton->onClick += [] { ModalManager::Open<PrivacyModal>(); };
  if (licenseButton) licenseButton->onClick += [] { ModalManager::Open<LicenseModal>(); };
  if (faqButton) faqButton->onClick += [] { ModalManager::Open<FAQModal>(); };
  // The address is put together at the tap, not when the dialog opens, so it uses the
  // configuration values of that moment.
  if (contactButton) contactButton->onClick += [] { ServiceDialogs::OpenURL(ContactMailURL()); };
  if (twitterButton) twitterButton->onClick += [] { ServiceDialogs::OpenURL(ServiceConfig::Values().socialAccountUrl); };
  if (debugButton) debugButton->onClick += [] {
    // The environment is tested again at the tap, so the button alone is not enough to open the
    // debug dialog.
    if (AppManager::Environment() == Const::Environment::Develop) ModalManager::Open<DebugModal>();
  };
  // Without a signed-in user there is no ID, and a dash stands in its place.
  if (idLabel) idLabel->SetText(User::Self ? User::Self->id : "-");
  if (versionLabel) versionLabel->SetText(DeviceInfo::appVersion);
}

std::string ConfigModal::Escape(const std::string& text) {
  std::string out;
  // Works byte by byte, so a multi-byte UTF-8 character becomes several escapes: "あ" (E3 81 82)
  // gives "%E3%81%82". The unsigned type matters: a negative char would be widened to an int and
  // print as more than two hex digits.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Exactly enough for one escape: the percent sign, two hex digits and the terminating zero.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string ConfigModal::ContactMailURL() {
  std::string subject = std::string(ProductName) + Str::ContactSubject.jp;
  std::string body = "\n\nversion：" + DeviceInfo::appVersion + "\nPlatform：" + DeviceInfo::platform;
  // Only subject and body are escaped; the address goes in as configured. The line breaks in the
  // body become "%0A".
  return "mailto:" + ServiceConfig::Values().contactMail + "?subject=" + Escape(subject) + "&body=" + Escape(body);
}

// --- Debug ---------------------------------------------------------------------

bool DebugModal::ReadWholeNumber(const std::string& text, int& out) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "12" passes, while "12a", " 12", "+12" and an empty text
  // fail. "-5" passes, because from_chars takes a minus sign for an int. A number too large for
  // int fails through `error`.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
  // Written only on success, so a caller's variable keeps its former value after bad input.
  out = value;
  return true;
}

std::unique_ptr<Node> DebugModal::Build() {
  DebugModal* m = nullptr;
  auto root = Ui::Screen("DebugModal", m);
  // One caption and input row. The limit of 9 characters keeps typed numbers at or below
  // 999999999, which fits a 32-bit int.
  auto field = [](std::string name, const Phrase& caption, InputField*& bound) {
    return Ui::Row(name, {
        Ui::Label("Caption", caption).Font(T().font.small).Align(TextAnchor::MiddleLeft).Flex(),
        Ui::TextField("Field", "").Limit(9).Font(T().font.body).Background(T().profile.field)
            .Size(T().size.termField).Bind(bound),
    }).Height(T().profile.rowHeight);
  };
  Ui::Fill(root.get(), Ui::Stack("", {
      Backdrop(nullptr),
      Ui::Column("Body", {
          Ui::Label("Header", Str::Debug).Font(T().font.title).Height(T().size.dialogHeaderHeight),
          Ui::Row("StageMode", {
              Ui::Label("Caption", Str::DebugStageMode).Font(T().font.small).Align(TextAnchor::MiddleLeft).Flex(),
              Ui::Toggle("Toggle", Str::Off).Size(T().profile.toggle).Bind(m->stageModeToggle)
                  .With([m](Node* n) { m->stageModeLabel = n->GetComponentInChildren<Text>(); }),
          }).Height(T().profile.rowHeight),
          field("StageCount", Str::DebugStageCount, m->stageCountField),
          field("Exp", Str::DebugExp, m->expField),
          field("Level", Str::DebugLevel, m->levelField),
          Ui::Spacer().Flex(),
          Ui::Button("CloseButton", Str::Close).Size(T().size.dialogButton).Bind(m->closeButton),
      }).Size(T().settings.debugDialog).Place(Ui::Anchor::Center).Background(T().color.paper)
        .Padding(T().space.dialogEdge).Spacing(T().space.row),
  }));
  // Backdrop was given nullptr above, so this dialog keeps no pointer to its background and Awake
  // attaches closing to the button alone.
  m->backButton = m->closeButton;
  return root;
}

void DebugModal::Awake() {
  if (closeButton) closeButton->onClick += [this] {
    if (!IsClosing()) Close();
  };
  if (stageModeToggle) {
    // Shows the stored state without raising onValueChanged, so the label has to be set separately
    // on the next line.
    stageModeToggle->SetIsOnWithoutNotify(openStageCountMode);
    if (stageModeLabel) stageModeLabel->SetText(openStageCountMode ? Str::On.Get() : Str::Off.Get());
    stageModeToggle->onValueChanged += [this](bool on) {
      openStageCountMode = on;
      if (stageModeLabel) stageModeLabel->SetText(on ? Str::On.Get() : Str::Off.Get());
    };
  }
  if (stageCountField) {
    stageCountField->SetText(std::to_string(openStageCount));
    // Passing openStageCount as the output writes straight into SoloRecords. Text that is not a
    // whole number leaves the count as it was.
    stageCountField->onEndEdit += [](const std::string& text) { ReadWholeNumber(text, openStageCount); };
  }
  if (expField) {
    if (User::Self) expField->SetText(std::to_string(User::Self->exp));
    expField->onEndEdit += [](const std::string& text) {
      int exp = 0;
      // Parses into a local first, so a rejected edit never touches the user. User::Self is tested
      // again because the handler runs later than Awake.
      if (!ReadWholeNumber(text, exp) || !User::Self || AppManager::Environment() != Const::Environment::Develop)
        return;
      User::Self->exp = exp;
      // Called after the new value is in User::Self, since it takes no argument and cannot be told
      // the value otherwise.
      User::Update();
    };
  }
  if (levelField) {
    if (User::Self) levelField->SetText(std::to_string(User::Self->level));
    levelField->onEndEdit += [](const std::string& text) {
      int level = 0;
      if (!ReadWholeNumber(text, level) || !User::Self) return;
      // Unlike exp, the level is not assigned directly but goes through UpdateLevel, followed by
      // the same User::Update call.
      User::UpdateLevel(level);
      User::Update();
    };
  }
}

void DebugModal::ResetForTests() {
  // Because both names refer to SoloRecords, this also resets the values the solo records use:
  // override off, count 1.
  openStageCountMode = false;
  openStageCount = 1;
}
