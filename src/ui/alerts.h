#pragma once
// The desktop's alerts, all made the same way.
#include <memory>
#include <optional>
#include <string>

#include "desk/toolkit.h"

namespace kadrel::ui {

/// An alert with the message, the informative text and one or two buttons
/// (the first answers 1000, the second 1001); nothing else is set.
std::unique_ptr<desk::Alert> makeAlert(desk::Toolkit& toolkit, std::string message, std::string informative,
                                       std::string first_button,
                                       std::optional<std::string> second_button = std::nullopt);

}  // namespace kadrel::ui
