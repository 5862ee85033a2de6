/*
 * Builds and runs a notice with one button: Build lays out the nodes and fills in the widget
 * pointers, Awake makes the button close the dialog, and SetValue supplies the texts and the
 * action to run afterwards. Header and body are built empty, so SetValue has to follow the
 * opening.
 */
#include "screens/main/RareBotModal.h"

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "shell/ScreenBuilder.h"
#include "shell/Theme.h"

void RareBotModal::SetValue(const std::string& header, const std::string& body, const std::string& button,
                            std::function<void()> unityAction) {
  if (headerLabel) headerLabel->SetText(header);
  if (bodyLabel) bodyLabel->SetText(body);
  if (buttonLabel) buttonLabel->SetText(button);
  // Assigned, not added: a second SetValue replaces the action given by the first.
  OnFinishClose = std::move(unityAction);
}

void RareBotModal::Awake() {
  if (startButton)
    startButton->onClick += [this] {
      // Further taps while the dialog is already closing do nothing.
      if (!IsClosing()) Close();
    };
}

std::unique_ptr<Node> RareBotModal::Build() {
  const Theme& t = Theme::Current();
  RareBotModal* m = nullptr;
  auto root = Ui::Screen("RareBotModal", m);
  Ui::Fill(root.get(), Ui::Stack("", {
      Ui::Image("Background", t.color.dim),
      Ui::Column("Body", {
          Ui::Label("Header", "").Font(t.font.title).Height(t.size.dialogHeaderHeight).Bind(m->headerLabel),
          Ui::Image("Character", t.color.white).Size(t.main.character).With([](Node* n) {
            n->GetComponent<Image>()->sprite = Resources::LoadSprite("Characters/Kestrel/glad");
          }),
          Ui::Label("BodyText", "").Flex().Bind(m->bodyLabel),
          Ui::Button("StartButton", "OK").Size(t.size.dialogButton).Bind(m->startButton).Bind(m->buttonLabel),
      }).Size(t.size.noticeDialog).Place(Ui::Anchor::Center).Background(t.color.paper)
        .Padding({t.space.dialogEdge, t.space.dialogEdge, t.space.dialogTop, t.space.dialogEdge})
        .Spacing(t.space.buttons),
  }));
  // Copied after Fill, once Bind has set startButton.
  m->backButton = m->startButton;
  return root;
}
