#pragma once
// "Send to CapCut" in the desk window: the choice of one platform or all five,
// the hand-off, and the alert with its result.
#include <functional>
#include <span>

#include "desk/toolkit.h"
#include "main/run_types.h"
#include "ui/capcut_handoff.h"

namespace kadrel::ui {

inline constexpr const char* SEND_MESSAGE = "Send finished MP4s to CapCut";
inline constexpr const char* SEND_INFORMATIVE =
    "Choose one platform or all five from this edit. Kadrel will ask macOS to open the files in CapCut.";
inline constexpr const char* SEND_CANCEL = "Cancel";
inline constexpr const char* SEND_ALL = "All five";
inline constexpr const char* RESULT_BUTTON = "OK";

/// Hands a selection of drafts to CapCut.
using HandOff = std::function<HandOffResult(std::span<const RenderedFile>)>;

/// Asks which drafts to send; for "All five" or a platform with a rendered
/// file, hands them off and shows the result. Cancel shows nothing more.
void sendToCapCut(desk::Toolkit& toolkit, std::span<const RenderedFile> files, const HandOff& hand_off);

}  // namespace kadrel::ui
