/*
 * Describes the shell's dialogs as node trees and lists them as templates. A builder makes a
 * screen root carrying the dialog's component, then fills it with a backdrop and a centred panel,
 * and binding writes the new buttons, labels and images into that component's fields. Attaching
 * the tree later runs the component's Awake, which reads those fields, so whatever Awake needs
 * must be set before the builder returns. A builder runs for a template's prototype and again for
 * each copy, so it should do nothing beyond making its tree.
 */
#include "shell/ModalTemplates.h"

#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "shell/Modals.h"
#include "shell/RuleModal.h"
#include "shell/ScreenBuilder.h"
#include "shell/Theme.h"

namespace ModalTemplates {
namespace {

// Asks for the current theme on each call instead of keeping it, so a dialog takes the colours and
// sizes in force when it is built.
const Theme& T() { return Theme::Current(); }


// The backdrop and, centred on it, the panel ("Body") with its content in a column.
Ui::Element Frame(Vec2 panel, ::Padding padding, std::vector<Ui::Element> content, Button** backdrop = nullptr) {
  // With `backdrop` left null the dimmed area still holds a button, but no dialog field points to
  // it, so Awake puts no close handler on it.
  return Ui::Stack("", {
      Backdrop(backdrop),
      Ui::Column("Body", std::move(content)).Size(panel).Place(Ui::Anchor::Center)
          .Background(T().color.paper).Padding(padding).Spacing(T().space.buttons),
  });
}

::Padding DialogPadding() {
  const auto& s = T().space;
  return {s.dialogEdge, s.dialogEdge, s.dialogTop, s.dialogEdge};
}

Ui::Element Header(Ui::Caption text) {
  return Ui::Label("Header", std::move(text)).Font(T().font.title).Height(T().size.dialogHeaderHeight);
}

// `bound` is written when the element is built, not when this returns, so it must refer to
// something that lives until then, such as a field of the dialog's component.
Ui::Element DialogButton(std::string name, Ui::Caption caption, Button*& bound) {
  return Ui::Button(std::move(name), std::move(caption)).Size(T().size.dialogButton).Bind(bound);
}

std::unique_ptr<Node> BuildMessage() {
  MessageModal* m = nullptr;
  // Ui::Screen points `m` at the new component, so it has to come before the layout, which binds
  // into m's fields. The texts stay empty until MessageModal::SetValue.
  auto root = Ui::Screen("MessageModal", m);
  Ui::Fill(root.get(), Frame(T().size.messageDialog, DialogPadding(), {
      Header("").Bind(m->headerLabel),
      Ui::Label("BodyText", "").Flex().Bind(m->bodyLabel),
      DialogButton("CloseButton", Str::Ok, m->closeButton),
  }));
  // Set after Ui::Fill, which is what gives closeButton its value; any earlier this would copy
  // null.
  m->backButton = m->closeButton;
  return root;
}

std::unique_ptr<Node> BuildConfirm() {
  ConfirmModal* m = nullptr;
  auto root = Ui::Screen("ConfirmModal", m);
  // Both buttons are bound twice: DialogButton binds the Button, and the further Bind takes the
  // caption's Text, which SetButtonLabelWords rewrites. The spacers at both ends keep the pair in
  // the middle of the row.
  Ui::Fill(root.get(), Frame(T().size.messageDialog, DialogPadding(), {
      Header("").Bind(m->headerLabel),
      Ui::Label("BodyText", "").Flex().Bind(m->bodyLabel),
      Ui::Row("Buttons", {
          Ui::Spacer(),
          DialogButton("DenyButton", Str::No, m->denyButton).Background(T().color.muted).Bind(m->denyButtonLabel),
          DialogButton("AcceptButton", Str::Yes, m->acceptButton).Bind(m->acceptButtonLabel),
          Ui::Spacer(),
      }).Height(T().size.dialogButton.y).Spacing(T().space.section),
  }));
  m->backButton = m->denyButton;
  return root;
}

std::unique_ptr<Node> BuildLoading() {
  LoadingModal* m = nullptr;
  auto root = Ui::Screen("LoadingModal", m);
  Ui::Fill(root.get(), Frame(T().size.loadingDialog, {0, 0, T().space.dialogTop, 0}, {
      Ui::Image("Spinner", T().color.accent).Size(T().size.spinner).Bind(m->spinner).With([](Node* n) {
        // A child of the spinner, so it goes round with it when LoadingModal::Update turns the
        // spinner 360 degrees a second.
        Ui::Add(n, Ui::Image("Notch", T().color.paper).Size(T().size.notch)
                       .Place(Ui::Anchor::Top));
      }),
      Ui::Label("Caption", Str::Loading).Font(T().font.small).TextColor(T().color.muted)
          .Height(T().size.captionHeight),
  }));
  return root;
}

// A static information page: a header, a text and a close button.
template <typename Modal>
std::unique_ptr<Node> BuildPage(const std::string& name, const Phrase& title, const Phrase& body) {
  // Modal must have the closeButton and background fields of ClosableModal. Both are bound here,
  // and ClosableModal::Awake makes a tap on either close the page.
  Modal* m = nullptr;
  auto root = Ui::Screen(name, m);
  const auto& s = T().space;
  Ui::Fill(root.get(), Frame(T().size.pageDialog, {s.dialogEdge, s.dialogEdge, s.section + s.buttons, s.section}, {
      Header(title),
      Ui::Label("BodyText", body).Font(T().font.small).Align(TextAnchor::UpperLeft).Flex(),
      DialogButton("CloseButton", Str::Close, m->closeButton),
  }, &m->background));
  m->backButton = m->closeButton;
  return root;
}

// A template's builder takes no arguments, so these small functions fix the type, title and text
// of each page.
std::unique_ptr<Node> BuildSimple() { return BuildPage<SimpleModal>("SimpleModal", Str::Notice, Phrase{}); }
std::unique_ptr<Node> BuildFaq() { return BuildPage<FAQModal>("FAQModal", Str::Faq, Str::FaqBody); }
std::unique_ptr<Node> BuildLicense() {
  return BuildPage<LicenseModal>("LicenseModal", Str::Licenses, Str::LicensesBody);
}
std::unique_ptr<Node> BuildPrivacy() {
  return BuildPage<PrivacyModal>("PrivacyModal", Str::Privacy, Str::PrivacyBody);
}
std::unique_ptr<Node> BuildTerms() {
  return BuildPage<TermsOfServiceModal>("TermsOfServiceModal", Str::Terms, Str::TermsBody);
}

std::unique_ptr<Node> BuildFirstMessage() {
  FirstMessageModal* m = nullptr;
  auto root = Ui::Screen("FirstMessageModal", m);
  Ui::Fill(root.get(), Frame(T().size.noticeDialog, DialogPadding(), {
      Header(Str::Welcome).Bind(m->headerLabel),
      Ui::Stack("Message", {
          Ui::Image("MessageImage", T().color.white).Bind(m->messageImage),
          Ui::Label("MessageText", "").Bind(m->messageLabel),
      }).Flex(),
      DialogButton("CloseButton", Str::Ok, m->closeButton),
  }));
  // Both languages are stored because the choice falls in Awake, which copies one of them into the
  // label.
  m->JPText = Str::WelcomeBody.jp;
  m->ENText = Str::WelcomeBody.en;
  m->backButton = m->closeButton;
  return root;
}

// One page of the rules: its title pops in whenever the page is centred.
Ui::Element RulePage(std::size_t index, const RulePagePhrases& text, RuleModal* m) {
  // Numbers start at 1: index 0 gives the node "Page1" and the trigger "page1". Code that fires
  // the trigger must use the same numbering.
  const std::string number = std::to_string(index + 1);
  const auto& s = T().space;
  struct Parts {
    Node* title = nullptr;
    Node* blockArea = nullptr;
  };
  // Shared because the bindings and the With callback run when the page is built, after this
  // function has returned; plain locals would be gone by then.
  auto parts = std::make_shared<Parts>();
  return Ui::Column("Page" + number, {
      Ui::Label("Title", text.title).Font(T().font.heading).Height(T().size.dialogHeaderHeight).Bind(parts->title),
      Ui::Label("Text", text.body).Font(T().font.page).Align(TextAnchor::UpperLeft).Flex(),
      Ui::Stack("BlockArea", {}).Overlay().Bind(parts->blockArea),
  }).Background(T().color.white).Padding({s.dialogEdge, s.dialogEdge, s.section, s.section}).Spacing(s.section)
    .With([m, number, parts](Node* page) {
      auto* p = page->AddComponent<RuleModalPage>();
      p->rectTransform = page;
      p->blockArea = parts->blockArea;
      p->animator = page->AddComponent<Animator>();
      // The title pointer is copied into the trigger here, so the title must already be bound: the
      // callback relies on the page's children being built before it runs.
      p->animator->AddTrigger("page" + number, [title = parts->title](Animator& a) {
        // Going back to 0.85 first makes the pop start from the same size each time; OutBack then
        // carries the scale a little past 1 before it settles.
        title->SetLocalScale(0.85f);
        a.Play(Tweens::Scale(title, 1, 0.25f).SetEase(Ease::OutBack));
      });
      // Pages are appended as they are built, so the order of building decides their index in the
      // dialog.
      m->pages.push_back(p);
    });
}

template <typename M>
std::unique_ptr<Node> BuildPages(const char* name, const Phrase& header, const std::vector<RulePagePhrases>& texts) {
  // M has to be RuleModal or derive from it, since RulePage takes a RuleModal pointer.
  M* m = nullptr;
  auto root = Ui::Screen(name, m);
  // One page and one dot per text, the dots between two spacers that centre them: three texts give
  // three pages and a row of five elements.
  std::vector<Ui::Element> pages, dots{Ui::Spacer()};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    pages.push_back(RulePage(i, texts[i], m));
    dots.push_back(Ui::Image("Dot" + std::to_string(i + 1), T().color.muted).Size({T().size.dot, T().size.dot}));
  }
  dots.push_back(Ui::Spacer());
  const auto& s = T().space;
  Ui::Fill(root.get(), Frame(T().size.rulesDialog, {s.dialogEdge, s.dialogEdge, s.dialogTop, s.dialogEdge}, {
      Header(header),
      Ui::Stack("Pages", std::move(pages)).Size(T().size.rulePage).With([](Node* n) { n->AddComponent<RectMask>(); }),
      Ui::Spacer(),
      Ui::Row("NavigationBar", std::move(dots)).Height(T().size.dot).Spacing(s.dot).With([m](Node* n) {
        // The Image test passes over the spacers, so circles holds just the dots. With three texts
        // that is Dot1 to Dot3 at indices 0 to 2, matching the pages.
        m->navigationBar = n->AddComponent<NavigationBar>();
        for (auto& child : n->Children())
          if (auto* dot = child->GetComponent<Image>()) m->navigationBar->circles.push_back(dot);
      }),
      Ui::Spacer(),
      DialogButton("CloseButton", Str::Close, m->closeButton),
  }, &m->background));
  m->backButton = m->closeButton;
  return root;
}

std::unique_ptr<Node> BuildRules() { return BuildPages<RuleModal>("RuleModal", Str::HowToPlay, RulePagePhraseList()); }
std::unique_ptr<Node> BuildSoloHowTo() {
  return BuildPages<SoloModeHowToModal>("SoloModeHowToModal", Str::SoloHowToPlay, SoloHowToPhraseList());
}

std::unique_ptr<Node> BuildTutorialRule() {
  TutorialRuleModal* m = nullptr;
  auto root = Ui::Screen("TutorialRuleModal", m);
  Ui::Fill(root.get(), Frame(T().size.tutorialRuleDialog, DialogPadding(), {
      Header(Str::HowToPlay),
      Ui::Image("MessageImage", T().color.white).Size(T().size.tutorialRulePicture).Bind(m->messageImage),
      Ui::Label("Caption", Str::TutorialRuleCaption).Font(T().font.body).Flex().Bind(m->captionLabel),
      DialogButton("CloseButton", Str::Close, m->closeButton),
  }));
  // Loaded before the component wakes, because Awake picks one of the two by device language.
  m->JPImage = Resources::LoadSprite("Tutorial/Rule/JP");
  m->ENImage = Resources::LoadSprite("Tutorial/Rule/EN");
  m->backButton = m->closeButton;
  return root;
}

}  // namespace

// Nothing is built here; the entries hold builder functions. ModalManager::Open takes the first
// template that carries the requested type, so order matters and a second entry for the same type
// would not be reached. Searching this list for ConfirmModal builds the prototypes of MessageModal
// and ConfirmModal and leaves the later ones unbuilt.
std::vector<NodeTemplate> All() {
  return {
      NodeTemplate("MessageModal", &BuildMessage),
      NodeTemplate("ConfirmModal", &BuildConfirm),
      NodeTemplate("LoadingModal", &BuildLoading),
      NodeTemplate("SimpleModal", &BuildSimple),
      NodeTemplate("FAQModal", &BuildFaq),
      NodeTemplate("LicenseModal", &BuildLicense),
      NodeTemplate("PrivacyModal", &BuildPrivacy),
      NodeTemplate("TermsOfServiceModal", &BuildTerms),
      NodeTemplate("FirstMessageModal", &BuildFirstMessage),
      NodeTemplate("RuleModal", &BuildRules),
      NodeTemplate("SoloModeHowToModal", &BuildSoloHowTo),
      NodeTemplate("TutorialRuleModal", &BuildTutorialRule),
  };
}

// The button is added once the image node exists, and `bound` is written at that moment, so the
// pointer passed in must still be valid then.
Ui::Element Backdrop(Button** bound) {
  return Ui::Image("Background", T().color.dim).With([bound](Node* n) {
    auto* button = n->AddComponent<Button>();
    button->targetGraphic = n->GetComponent<Image>();
    button->pressedColor = Color::White();
    if (bound) *bound = button;
  });
}

}  // namespace ModalTemplates
