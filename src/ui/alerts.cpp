#include "ui/alerts.h"

namespace kadrel::ui {

std::unique_ptr<desk::Alert> makeAlert(desk::Toolkit& toolkit, std::string message, std::string informative,
                                       std::string first_button, std::optional<std::string> second_button) {
  auto alert = toolkit.makeAlert();
  alert->setMessageText(std::move(message));
  alert->setInformativeText(std::move(informative));
  alert->addButtonWithTitle(std::move(first_button));
  if (second_button) alert->addButtonWithTitle(std::move(*second_button));
  return alert;
}

}  // namespace kadrel::ui
