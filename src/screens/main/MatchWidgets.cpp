/*
 * Shows the state of a running match by polling it: each frame the widgets read the shared
 * Progress, Timer and AnimationManager state and redraw their labels, images and gauge from it, so
 * no one has to notify them of a change. The round marks exist twice, as text cells that the area
 * builds when first enabled and as tinted images in the header. The hurry-up widget leaves its
 * decisions to HurryUpRules and only carries them out, with a coroutine for the ticking sound.
 */
#include "screens/main/MatchWidgets.h"

#include "engine/Node.h"
#include "engine/Tween.h"
#include "match/AnimationManager.h"
#include "match/Timer.h"
#include "playfield/Board.h"
#include "playfield/Colors.h"
#include "shell/ScreenBuilder.h"
#include "shell/SoundEffect.h"

using PS = Progress::ProgressStatus;

namespace {
Color BoardText() { return Colors::ChangeColorCodeToColor(Board::Current().TextColor, Board::defaultBoard.TextColor); }
}  // namespace

// --- ProgressCell ------------------------------------------------------------

std::string ProgressCell::Mark(PS s) {
  switch (s) {
    case PS::Clear: return "○";
    case PS::NotClear: return "×";
    case PS::NotYet: return "-";
  }
  return "";
}

void ProgressCell::SetValue(Player p, PS s, int n) {
  player = p;
  status = s;
  number = n;
}

void ProgressCell::SetValue(Player p, int n) {
  player = p;
  number = n;
}

void ProgressCell::Awake() {
  if (!label) label = GetComponent<Text>();
}

// A number of zero or less means the cell is not set up yet, so its label stays untouched. Numbers
// count from 1 and the arrays from 0: cell 3 shows list[2], and a cell past the end of the list
// goes blank.
void ProgressCell::Update() {
  if (!label || number <= 0) return;
  if (player == Player::Number) {
    label->SetText(std::to_string(number));
    return;
  }
  const auto& list = player == Player::You ? Progress::myProgressArray : Progress::opponentProgressArray;
  auto i = static_cast<std::size_t>(number - 1);
  label->SetText(i < list.size() ? Mark(list[i]) : "");
  label->color = BoardText();
}

// --- ProgressArea ------------------------------------------------------------

void ProgressArea::OnEnable() {
  // Enabling the area again must not add a second row of cells; the count is therefore fixed by
  // the array's size at the first enable.
  if (isProgressCellsExist) return;
  isProgressCellsExist = true;
  const int count = static_cast<int>(Progress::myProgressArray.size());
  for (int n = 1; n <= count; ++n) {
    ProgressCell* cell = nullptr;
    Ui::Add(GetNode(), Ui::Label("Cell" + std::to_string(n), "").Font(fontSize).Width(cellWidth).With([&](Node* c) {
      cell = c->AddComponent<ProgressCell>();
      cell->label = c->GetComponent<Text>();
    }));
    cell->SetValue(player, PS::NotYet, n);
  }
}

// --- ProgressInHeader ----------------------------------------------------------

void ProgressInHeader::Start() {
  Color text = BoardText();
  for (auto* list : {&myLiveScores, &oppLiveScores})
    for (Image* image : *list)
      if (image) image->color = text;
}

void ProgressInHeader::Update() {
  Color none = BoardText();
  none.a = noResultAlpha;
  auto show = [&](std::vector<Image*>& images, const std::vector<PS>& statuses) {
    // Images and results are paired by index, so when the counts differ the whole row keeps its
    // colors.
    if (images.empty() || images.size() != statuses.size()) return;
    for (std::size_t i = 0; i < images.size(); ++i) {
      if (!images[i]) continue;
      images[i]->color = statuses[i] == PS::Clear ? statusColors[0] : statuses[i] == PS::NotClear ? statusColors[1] : none;
    }
  };
  show(myLiveScores, Progress::myProgressArray);
  show(oppLiveScores, Progress::opponentProgressArray);
}

// --- TimerGameObject ------------------------------------------------------------

void TimerGameObject::Update() {
  // Between rounds the gauge holds its last fill.
  if (!gauge || AnimationManager::IsIntervalNow()) return;
  gauge->fillAmount = std::clamp(Timer::GaugeFillAmount(), 0.0f, 1.0f);
}

// --- CutInPlayer -----------------------------------------------------------------

void CutInPlayer::PlayOneShot() { PlaySoundEffect(Const::SE::CutIn); }

// --- HurryUpText -----------------------------------------------------------------

void HurryUpText::Update() {
  HurryUpRules::FrameInput in;
  in.remainingTime = Timer::RemainingTime;
  in.isInterval = AnimationManager::IsIntervalNow();
  // Both checks are needed: the flag alone would stay set if the sequence were ended from
  // elsewhere.
  in.tickRunning = ticking_ && IsSequenceRunning(tick_);
  in.cutInShown = cutInImages && cutInImages->ActiveSelf();
  in.applies = Progress::MyCurrentStatus() == PS::NotYet || Progress::IsSuddenDeath();
  HurryUpRules::FrameDecision d = HurryUpRules::Frame(in);
  // Stopping comes before starting, so a frame that asks for both ends the old ticking first and
  // keeps the new one.
  if (d.stopTick && ticking_) {
    StopSequence(tick_);
    ticking_ = false;
  }
  if (d.label && label) label->SetText(*d.label);
  if (d.startCutIn) {
    // Its sound comes from the CutInPlayer as it appears.
    tick_ = StartSequence(Ticks());
    ticking_ = true;
    if (cutInImages) {
      cutInImages->SetActive(true);
      // The cut-in slides in from the side.
      Vec2 home = cutInImages->AnchoredPosition();
      cutInImages->SetAnchoredPosition({home.x + 1080, home.y});
      Tweens::AnchoredMove(cutInImages, home, 0.25f).SetEase(Ease::OutBack).SetLink(cutInImages);
    }
  }
  if (d.hideCutIn && cutInImages) cutInImages->SetActive(false);
}

StepSequence HurryUpText::Ticks() {
  // The time is checked again before each tick, so the loop ends by itself once the rules say so.
  while (HurryUpRules::KeepTicking(Timer::RemainingTime)) {
    PlaySoundEffect(Const::SE::HurryUpTimerTick);
    co_await WaitSeconds(HurryUpRules::TickSeconds);
  }
  ticking_ = false;
}
