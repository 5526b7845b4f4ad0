#include "ui/capcut_dialog.h"

#include <string>

#include "brain/platforms.h"
#include "ui/alerts.h"

namespace kadrel::ui {

namespace {
constexpr int ALL_FIVE_CODE = desk::ALERT_FIRST_BUTTON + 1;
constexpr int FIRST_PLATFORM_CODE = desk::ALERT_FIRST_BUTTON + 2;
}  // namespace

void sendToCapCut(desk::Toolkit& toolkit, std::span<const RenderedFile> files, const HandOff& hand_off) {
  auto choice = makeAlert(toolkit, SEND_MESSAGE, SEND_INFORMATIVE, SEND_CANCEL, std::string(SEND_ALL));
  for (const Platform& platform : PLATFORMS) choice->addButtonWithTitle(std::string(platform.name));
  const int code = choice->runModal();
  choice.reset();

  std::span<const RenderedFile> selection;
  if (code == ALL_FIVE_CODE) {
    selection = files;
  } else if (code >= FIRST_PLATFORM_CODE && code < FIRST_PLATFORM_CODE + static_cast<int>(PLATFORMS.size()) &&
             static_cast<std::size_t>(code - FIRST_PLATFORM_CODE) < files.size()) {
    selection = files.subspan(static_cast<std::size_t>(code - FIRST_PLATFORM_CODE), 1);
  } else {
    return;
  }

  const HandOffAlertText text = handOffAlertText(hand_off(selection));
  makeAlert(toolkit, std::string(text.message), std::string(text.informative), RESULT_BUTTON)->runModal();
}

}  // namespace kadrel::ui
