#include "desk/toolkit_scripted.h"

#include <algorithm>
#include <sstream>

namespace kadrel::desk {

namespace {

// The symbol names the scripted system knows unless a test says otherwise.
bool symbolName(std::string_view name) { return !name.empty(); }

const char* kindName(ViewKind kind) {
  switch (kind) {
    case ViewKind::Container: return "View";
    case ViewKind::Label: return "Label";
    case ViewKind::Box: return "Box";
    case ViewKind::ImageView: return "ImageView";
    case ViewKind::ScrollView: return "ScrollView";
    case ViewKind::TextView: return "TextView";
    case ViewKind::Button: return "Button";
    case ViewKind::ProgressIndicator: return "ProgressIndicator";
    case ViewKind::WebView: return "WebView";
  }
  return "?";
}

void collectButtons(const View& view, std::string_view title, std::vector<Button*>& out) {
  if (view.kind() == ViewKind::Button) {
    auto& button = static_cast<const Button&>(view);
    if (button.title() == title || button.accessibilityLabel() == title) out.push_back(const_cast<Button*>(&button));
  }
  for (const auto& child : view.subviews()) {
    if (!child->isHidden()) collectButtons(*child, title, out);
  }
}

void collectKeyButtons(const View& view, const KeyEquivalent& key, std::vector<Button*>& out) {
  if (view.kind() == ViewKind::Button) {
    auto& button = static_cast<const Button&>(view);
    if (button.keyEquivalent() == key) out.push_back(const_cast<Button*>(&button));
  }
  for (const auto& child : view.subviews()) {
    if (!child->isHidden()) collectKeyButtons(*child, key, out);
  }
}

TextView* findTextView(const View& view) {
  if (view.kind() == ViewKind::TextView) return const_cast<TextView*>(static_cast<const TextView*>(&view));
  if (view.kind() == ViewKind::ScrollView) {
    if (auto document = static_cast<const ScrollView&>(view).documentView()) {
      if (auto* found = findTextView(*document)) return found;
    }
  }
  for (const auto& child : view.subviews()) {
    if (auto* found = findTextView(*child)) return found;
  }
  return nullptr;
}

}  // namespace

ScriptedToolkit::ScriptedToolkit() = default;
ScriptedToolkit::~ScriptedToolkit() = default;

void ScriptedToolkit::queue(std::vector<ScriptStep> steps) {
  for (auto& step : steps) script_.push_back(std::move(step));
}

std::vector<View*> ScriptedToolkit::views() const { return views_; }

std::vector<Button*> ScriptedToolkit::buttonsTitled(std::string_view title) const {
  std::vector<Button*> out;
  if (main_window_ != nullptr && main_window_->contentView()) collectButtons(*main_window_->contentView(), title, out);
  return out;
}

std::string ScriptedToolkit::describe(const View& view, int depth) {
  std::ostringstream out;
  const Rect& f = view.frame();
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << kindName(view.kind()) << " (" << f.x << ", " << f.y
      << ", " << f.width << ", " << f.height << ")";
  switch (view.kind()) {
    case ViewKind::Label: out << " \"" << static_cast<const Label&>(view).string() << "\""; break;
    case ViewKind::Button: {
      auto& b = static_cast<const Button&>(view);
      out << " \"" << b.title() << "\" tag " << b.tag() << (b.isEnabled() ? " enabled" : " disabled");
      if (b.image()) out << " image " << b.image()->symbol;
      break;
    }
    case ViewKind::TextView: out << " \"" << static_cast<const TextView&>(view).string() << "\""; break;
    case ViewKind::WebView: out << " " << static_cast<const WebView&>(view).url(); break;
    default: break;
  }
  if (view.isHidden()) out << " hidden";
  if (!view.toolTip().empty()) out << " tip \"" << view.toolTip() << "\"";
  if (!view.accessibilityLabel().empty()) out << " ax \"" << view.accessibilityLabel() << "\"";
  out << "\n";
  if (view.kind() == ViewKind::ScrollView) {
    if (auto document = static_cast<const ScrollView&>(view).documentView()) out << describe(*document, depth + 1);
  }
  for (const auto& child : view.subviews()) out << describe(*child, depth + 1);
  return out.str();
}

void ScriptedToolkit::finishLaunching() { launched = true; }

void ScriptedToolkit::resizeMainWindow(Size size) {
  if (main_window_ != nullptr) windowUserResized(*main_window_, size);
}

void ScriptedToolkit::endScript(const std::string& why) {
  mismatches.push_back(why);
  if (main_window_ != nullptr) main_window_->performClose();
}

bool ScriptedToolkit::dispatchNextEvent(double) {
  if (script_.empty()) {
    endScript("the script ran out while the program waited for an event");
    return true;
  }
  ScriptStep step = std::move(script_.front());
  script_.pop_front();
  if (step.kind == ScriptStep::Kind::PanelAnswer || step.kind == ScriptStep::Kind::AlertAnswer ||
      step.kind == ScriptStep::Kind::SessionAnswer || step.kind == ScriptStep::Kind::SessionClose) {
    endScript("the program waited for an event, the script held an answer");
    return true;
  }
  performUserStep(step);
  return true;
}

void ScriptedToolkit::performUserStep(ScriptStep& step) {
  Window* window = main_window_;
  std::shared_ptr<View> content = window != nullptr ? window->contentView() : nullptr;
  switch (step.kind) {
    case ScriptStep::Kind::Press: {
      std::vector<Button*> found;
      if (content) collectButtons(*content, step.text, found);
      if (found.size() != 1) {
        mismatches.push_back("no single button \"" + step.text + "\" to press");
        return;
      }
      // A click on a disabled button does nothing, as on screen.
      found.front()->performClick();
      return;
    }
    case ScriptStep::Kind::PressKey: {
      std::vector<Button*> found;
      if (content) collectKeyButtons(*content, step.key, found);
      if (found.empty()) {
        mismatches.push_back("no button answers the key");
        return;
      }
      found.front()->performClick();
      return;
    }
    case ScriptStep::Kind::Type: {
      TextView* text = content ? findTextView(*content) : nullptr;
      if (text == nullptr) {
        mismatches.push_back("no text view to type into");
        return;
      }
      text->userDidEdit(step.text);
      return;
    }
    case ScriptStep::Kind::CloseWindow:
      if (window != nullptr) window->performClose();
      return;
    case ScriptStep::Kind::Menu: {
      std::vector<MenuItem> items = main_menu.keys;
      for (const auto& section : main_menu.sections) items.insert(items.end(), section.begin(), section.end());
      for (const auto& item : items) {
        if (item.title != step.text) continue;
        Window* target = item.target != nullptr ? item.target : window;
        switch (item.command) {
          case MenuCommand::Close:
            if (target != nullptr) target->performClose();
            break;
          case MenuCommand::Miniaturize:
            if (target != nullptr) target->performMiniaturize();
            break;
          case MenuCommand::ShowAbout: menu_panels.push_back("about"); break;
          case MenuCommand::ShowHelp: menu_panels.push_back("help"); break;
          case MenuCommand::ShowShortcuts: menu_panels.push_back("shortcuts"); break;
          default: break;
        }
        return;
      }
      mismatches.push_back("no menu item \"" + step.text + "\"");
      return;
    }
    case ScriptStep::Kind::Call:
      if (step.call) step.call();
      return;
    case ScriptStep::Kind::PanelAnswer:
    case ScriptStep::Kind::AlertAnswer:
    case ScriptStep::Kind::SessionAnswer:
    case ScriptStep::Kind::SessionClose:
      return;
  }
}

namespace {

const View* findKind(const View& view, ViewKind kind) {
  if (view.kind() == kind) return &view;
  for (const auto& child : view.subviews())
    if (const View* found = findKind(*child, kind)) return found;
  return nullptr;
}

}  // namespace

AlertRecord ScriptedToolkit::record(const Alert& alert, bool in_session) const {
  AlertRecord r;
  r.message = alert.messageText();
  r.informative = alert.informativeText();
  for (const auto& button : alert.buttons()) {
    r.buttons.push_back(button->title());
    r.mnemonics += button->mnemonic() != 0 ? button->mnemonic() : '-';
  }
  r.first_button_enabled = alert.buttons().empty() || alert.buttons().front()->isEnabled();
  const View* bar = alert.accessoryView() ? findKind(*alert.accessoryView(), ViewKind::ProgressIndicator) : nullptr;
  if (bar != nullptr) {
    r.has_progress_indicator = true;
    const auto& indicator = static_cast<const ProgressIndicator&>(*bar);
    r.progress_animating = indicator.isAnimating();
    r.progress_indeterminate = indicator.isIndeterminate();
    r.progress_value = indicator.doubleValue();
    r.progress_maximum = indicator.maxValue();
    r.progress_name = indicator.accessibilityLabel();
    if (const View* label = findKind(*alert.accessoryView(), ViewKind::Label))
      r.progress_label = static_cast<const Label&>(*label).string();
  }
  r.in_session = in_session;
  return r;
}

ModalSession ScriptedToolkit::beginModalSession(Window& window) {
  session_alert_ = nullptr;
  session_window_gone_ = false;
  if (laid_out_ != nullptr && &laid_out_->window() == &window) {
    session_alert_ = laid_out_;
    informative_history.push_back(session_alert_->informativeText());
  }
  return ModalSession{&window};
}

int ScriptedToolkit::runModalSession(ModalSession&) {
  if (session_alert_ == nullptr) {
    mismatches.push_back("a modal session ran without a laid-out alert");
    return MODAL_ABORT;
  }
  if (session_window_gone_) return MODAL_ABORT;
  session_texts.push_back(session_alert_->informativeText());
  if (alerts.empty() || !alerts.back().in_session || alerts.back().message != session_alert_->messageText()) {
    alerts.push_back(record(*session_alert_, true));
  } else {
    alerts.back() = record(*session_alert_, true);
  }
  if (on_session_tick) on_session_tick(*session_alert_);
  if (script_.empty()) return MODAL_CONTINUE;
  if (script_.front().kind == ScriptStep::Kind::SessionClose) {
    script_.pop_front();
    if (main_window_ != nullptr) main_window_->performClose();
    return MODAL_CONTINUE;
  }
  if (script_.front().kind != ScriptStep::Kind::SessionAnswer) return MODAL_CONTINUE;
  ScriptStep step = std::move(script_.front());
  script_.pop_front();
  if (step.text.empty()) {
    if (step.code == MODAL_ABORT) session_window_gone_ = true;
    return step.code;
  }
  const auto& buttons = session_alert_->buttons();
  for (const auto& button : buttons) {
    // A disabled button cannot be pressed: the session goes on.
    if (button->title() == step.text) return button->isEnabled() ? static_cast<int>(button->tag()) : MODAL_CONTINUE;
  }
  mismatches.push_back("the session's alert has no button \"" + step.text + "\"");
  return MODAL_CONTINUE;
}

void ScriptedToolkit::endModalSession(ModalSession&) { session_alert_ = nullptr; }

void ScriptedToolkit::alertLayout(Alert& alert) { laid_out_ = &alert; }

std::optional<std::vector<std::filesystem::path>> ScriptedToolkit::runOpenPanel(const OpenPanelOptions& options) {
  panels.push_back(options);
  if (script_.empty() || script_.front().kind != ScriptStep::Kind::PanelAnswer) {
    endScript("an open panel \"" + options.message + "\" found no answer in the script");
    return std::nullopt;
  }
  ScriptStep step = std::move(script_.front());
  script_.pop_front();
  if (!step.paths) return std::nullopt;
  return std::move(*step.paths);
}

bool ScriptedToolkit::activateFileViewerSelecting(const std::vector<std::filesystem::path>& paths) {
  file_viewer_requests.push_back(paths);
  return file_viewer_answers;
}

void ScriptedToolkit::viewCreated(View& view) { views_.push_back(&view); }

void ScriptedToolkit::viewDestroyed(View& view) { std::erase(views_, &view); }

bool ScriptedToolkit::knowsSymbol(std::string_view name) const {
  return symbolName(name) && !unknown_symbols.contains(name);
}

bool ScriptedToolkit::webViewLoad(WebView&, const std::string&, const std::string&) {
  if (web_load_runs_events && !script_.empty()) dispatchNextEvent(0);
  return !fail_web_load;
}

void ScriptedToolkit::windowCreated(Window& window) {
  if (main_window_ == nullptr && window.kind() == WindowKind::Document) main_window_ = &window;
  frames_.emplace_back(&window, Rect{0, 0, window.contentSize().width, window.contentSize().height});
}

void ScriptedToolkit::windowDestroyed(Window& window) {
  if (main_window_ == &window) main_window_ = nullptr;
  std::erase_if(frames_, [&](const auto& entry) { return entry.first == &window; });
}

void ScriptedToolkit::windowChanged(Window& window) {
  for (auto& [w, frame] : frames_) {
    if (w != &window) continue;
    // A new content size keeps the window's top-left corner in place.
    const double top = frame.y + frame.height;
    frame.width = window.contentSize().width;
    frame.height = window.contentSize().height;
    frame.y = top - frame.height;
  }
}

Rect ScriptedToolkit::windowFrame(const Window& window) const {
  for (const auto& [w, frame] : frames_) {
    if (w == &window) return frame;
  }
  return {};
}

void ScriptedToolkit::windowSetFrame(Window& window, Rect frame) {
  for (auto& [w, f] : frames_) {
    if (w == &window) f = frame;
  }
}

std::optional<Rect> ScriptedToolkit::windowScreenVisibleFrame(const Window&) const { return screen_visible; }

void ScriptedToolkit::windowCenter(Window& window) {
  if (!screen_visible) return;
  for (auto& [w, f] : frames_) {
    if (w != &window) continue;
    f.x = screen_visible->x + (screen_visible->width - f.width) / 2;
    f.y = screen_visible->y + (screen_visible->height - f.height) / 2;
  }
}

void ScriptedToolkit::windowFocus(Window&, View& view) { focus_log.push_back(kindName(view.kind())); }

void ScriptedToolkit::alertDestroyed(Alert& alert) {
  if (session_alert_ == &alert) session_alert_ = nullptr;
  if (laid_out_ == &alert) laid_out_ = nullptr;
}

void ScriptedToolkit::alertChanged(Alert& alert) {
  if (session_alert_ == &alert) informative_history.push_back(alert.informativeText());
}

int ScriptedToolkit::alertRunModal(Alert& alert) {
  alerts.push_back(record(alert, false));
  if (script_.empty() || script_.front().kind != ScriptStep::Kind::AlertAnswer) {
    endScript("the alert \"" + alert.messageText() + "\" found no answer in the script");
    return ALERT_FIRST_BUTTON;
  }
  ScriptStep step = std::move(script_.front());
  script_.pop_front();
  if (step.text.empty()) return step.code;
  for (std::size_t i = 0; i < alert.buttons().size(); ++i) {
    if (alert.buttons()[i]->title() == step.text) return ALERT_FIRST_BUTTON + static_cast<int>(i);
  }
  mismatches.push_back("the alert \"" + alert.messageText() + "\" has no button \"" + step.text + "\"");
  return ALERT_FIRST_BUTTON;
}

}  // namespace kadrel::desk
