#include "ui/send_dialog.h"

#include <string>

#include "copy/platforms.h"
#include "ui/alerts.h"

namespace kadrel::ui {

namespace {
constexpr int ALL_FIVE_CODE = desk::ALERT_FIRST_BUTTON + 1;
constexpr int FIRST_PLATFORM_CODE = desk::ALERT_FIRST_BUTTON + 2;
}  // namespace

void sendToEditor(desk::Toolkit& toolkit, const std::filesystem::path& run_folder,
                  std::span<const RenderedFile> files, const HandOff& hand_off) {
  auto choice =
      makeAlert(toolkit, std::string(SEND_MESSAGE), std::string(SEND_INFORMATIVE), SEND_CANCEL, std::string(SEND_ALL));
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

  HandOffAlertText text = handOffAlertText(hand_off(selection), run_folder);
  makeAlert(toolkit, std::move(text.message), std::move(text.informative), RESULT_BUTTON)->runModal();
}

}  // namespace kadrel::ui
