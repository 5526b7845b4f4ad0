#pragma once
// "Send to CapCut" (Shotcut on Linux) in the desk window: the choice of one
// platform or all five, the hand-off, and the alert with its result.
#include <functional>
#include <span>

#include "desk/toolkit.h"
#include "run/run_types.h"
#include "ui/editor_handoff.h"

namespace kadrel::ui {

inline constexpr std::string_view SEND_MESSAGE = desk::systemText(desk::SystemText::SendMessage);
inline constexpr std::string_view SEND_INFORMATIVE = desk::systemText(desk::SystemText::SendInformative);
inline constexpr const char* SEND_CANCEL = "Cancel";
inline constexpr const char* SEND_ALL = "All five";
inline constexpr const char* RESULT_BUTTON = "OK";

/// Hands a selection of drafts to the editor.
using HandOff = std::function<HandOffResult(std::span<const RenderedFile>)>;

/// Asks which drafts to send; for "All five" or a platform with a rendered
/// file, hands them off and shows the result. Cancel shows nothing more.
void sendToEditor(desk::Toolkit& toolkit, const std::filesystem::path& run_folder,
                  std::span<const RenderedFile> files, const HandOff& hand_off);

}  // namespace kadrel::ui
