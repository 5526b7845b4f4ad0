#include "ui/pickers.h"

namespace kadrel::ui {

namespace {

desk::OpenPanelOptions videoPanel(desk::OpenPanelKind kind, const char* prompt, const char* identifier) {
  return {kind, prompt, VIDEO_FILTER_NAME, {"mp4", "mov", "m4v"}, identifier, std::nullopt};
}

std::optional<std::filesystem::path> single(std::optional<std::vector<std::filesystem::path>> chosen) {
  if (!chosen || chosen->empty()) return std::nullopt;
  return std::move(chosen->front());
}

}  // namespace

std::optional<std::filesystem::path> chooseReference(desk::Toolkit& toolkit) {
  return single(toolkit.runOpenPanel(videoPanel(desk::OpenPanelKind::OneFile, REFERENCE_PROMPT, REFERENCE_PICKER)));
}

std::optional<std::vector<std::filesystem::path>> chooseFootage(desk::Toolkit& toolkit) {
  return toolkit.runOpenPanel(videoPanel(desk::OpenPanelKind::SeveralFiles, FOOTAGE_PROMPT, FOOTAGE_PICKER));
}

std::optional<std::filesystem::path> chooseOutputFolder(desk::Toolkit& toolkit) {
  return single(
      toolkit.runOpenPanel({desk::OpenPanelKind::OneFolder, OUTPUT_PROMPT, {}, {}, OUTPUT_PICKER, toolkit.videosFolder()}));
}

}  // namespace kadrel::ui
