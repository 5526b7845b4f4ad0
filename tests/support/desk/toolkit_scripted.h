#pragma once
// The scripted toolkit: no real window. It keeps every view the program makes
// (with its frame, texts and states) and plays a queue of user actions, panel
// answers and alert answers, so that the desktop's whole flow runs headless in
// tests. When the program waits for something the script does not hold next,
// the mismatch is recorded and the main window is closed, so every script ends.
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desk/toolkit.h"

namespace kadrel::desk {

/// One step the scripted user takes, or one answer ready for a panel or alert.
struct ScriptStep {
  enum class Kind {
    Press,        ///< click the one visible button titled or labelled `text` in the main window
    PressKey,     ///< type the key equivalent `key` in the main window
    Type,         ///< replace the brief editor's text with `text`, as typing would
    CloseWindow,  ///< the main window's close button
    Menu,         ///< the main menu item titled `text` (or a key of the menu's)
    Call,         ///< run `call` when the program next waits for an event
    PanelAnswer,  ///< the next open panel returns `paths` (empty: cancelled)
    AlertAnswer,  ///< the next alert's button titled `text` (or code `code`)
    SessionAnswer,  ///< the next tick of a modal session answers the button titled `text` (or code `code`)
    SessionClose,   ///< the main window's close button, at the next tick of a modal session
  };
  Kind kind;
  std::string text;
  KeyEquivalent key;
  std::optional<std::vector<std::filesystem::path>> paths;
  int code = 0;
  std::function<void()> call;

  static ScriptStep press(std::string title) { return {Kind::Press, std::move(title)}; }
  static ScriptStep pressKey(KeyEquivalent key) { return {Kind::PressKey, {}, std::move(key)}; }
  static ScriptStep type(std::string text) { return {Kind::Type, std::move(text)}; }
  static ScriptStep closeWindow() { return {Kind::CloseWindow}; }
  static ScriptStep menu(std::string title) { return {Kind::Menu, std::move(title)}; }
  static ScriptStep then(std::function<void()> f) { return {Kind::Call, {}, {}, {}, 0, std::move(f)}; }
  static ScriptStep choose(std::vector<std::filesystem::path> paths) {
    return {Kind::PanelAnswer, {}, {}, std::move(paths)};
  }
  static ScriptStep cancelPanel() { return {Kind::PanelAnswer}; }
  static ScriptStep answer(std::string title) { return {Kind::AlertAnswer, std::move(title)}; }
  static ScriptStep answerCode(int code) { return {Kind::AlertAnswer, {}, {}, {}, code}; }
  static ScriptStep sessionAnswer(std::string title) { return {Kind::SessionAnswer, std::move(title)}; }
  /// The session's window destroyed from outside, as a window manager may do.
  static ScriptStep destroySessionWindow() { return {Kind::SessionAnswer, {}, {}, {}, MODAL_ABORT}; }
  static ScriptStep closeDuringSession() { return {Kind::SessionClose}; }
};

/// What an alert showed when it was run (modally or in a session).
struct AlertRecord {
  std::string message;
  std::string informative;
  std::vector<std::string> buttons;
  std::string mnemonics;  ///< each button's mnemonic letter, '-' for none
  bool first_button_enabled = true;
  bool has_progress_indicator = false;
  std::string progress_label;   ///< the accessory's line under the bar
  std::string progress_name;    ///< the bar's accessibility label
  bool progress_animating = false;
  bool progress_indeterminate = true;
  double progress_value = 0;    ///< of progress_maximum, when not indeterminate
  double progress_maximum = 0;
  bool in_session = false;
  bool operator==(const AlertRecord&) const = default;
};

class ScriptedToolkit : public Toolkit {
 public:
  ScriptedToolkit();
  ~ScriptedToolkit() override;

  // Set-up of the scripted world.
  void queue(std::vector<ScriptStep> steps);
  bool fail_content_view = false;
  bool fail_document_view = false;
  bool fail_web_load = false;
  /// Starting a web view's load runs the event loop once, taking the next
  /// script step, as a backend that waits for WebKit on the main loop does.
  bool web_load_runs_events = false;
  std::optional<Rect> screen_visible = Rect{0, 0, 1440, 875};
  std::optional<std::filesystem::path> videos = std::filesystem::path("/home/someone/Videos");
  /// Whether a file manager (or the default handler) takes "show this folder".
  bool file_viewer_answers = true;
  std::set<std::string, std::less<>> unknown_symbols;
  /// Runs on every tick of a modal session, after the tick was recorded.
  std::function<void(const Alert&)> on_session_tick;

  // What happened.
  std::vector<std::string> mismatches;  ///< script steps that did not fit, and script overruns
  std::vector<AlertRecord> alerts;      ///< every alert run modally or in a session, in order
  std::vector<OpenPanelOptions> panels;
  std::vector<std::string> session_texts;  ///< the alert's informative text at each session tick
  std::vector<std::string> informative_history;  ///< every informative text set on a session alert
  std::vector<std::vector<std::filesystem::path>> file_viewer_requests;
  std::vector<std::string> focus_log;  ///< kind names of views given focus
  std::vector<std::string> menu_panels;  ///< "about", "help" and "shortcuts", as the menu showed them
  MainMenu main_menu;
  bool launched = false;
  std::size_t remaining() const { return script_.size(); }

  /// The main window (the first document window made), if any.
  Window* mainWindow() const { return main_window_; }
  /// Every live view, in creation order.
  std::vector<View*> views() const;
  /// The live buttons titled or labelled `title` under the main window's content view.
  std::vector<Button*> buttonsTitled(std::string_view title) const;
  /// A readable tree of the view and its subviews: kind, frame, texts, states.
  static std::string describe(const View& view, int depth = 0);
  /// The user resizes the main window to this content size.
  void resizeMainWindow(Size size);

  // Toolkit.
  void finishLaunching() override;
  void activateIgnoringOtherApps() override {}
  bool dispatchNextEvent(double seconds) override;
  void setMainMenu(const MainMenu& menu) override { main_menu = menu; }
  ModalSession beginModalSession(Window& window) override;
  int runModalSession(ModalSession& session) override;
  void endModalSession(ModalSession& session) override;
  std::optional<std::vector<std::filesystem::path>> runOpenPanel(const OpenPanelOptions& options) override;
  bool activateFileViewerSelecting(const std::vector<std::filesystem::path>& paths) override;
  std::optional<std::filesystem::path> videosFolder() const override { return videos; }

  void viewCreated(View& view) override;
  void viewDestroyed(View& view) override;
  void viewChanged(View&) override {}
  void subviewAdded(View&, View&) override {}
  bool knowsSymbol(std::string_view name) const override;
  bool makeDocumentView(ScrollView&) override { return !fail_document_view; }
  bool providesContentView() const override { return !fail_content_view; }
  bool webViewLoad(WebView& view, const std::string& url, const std::string& read_access_url) override;
  void windowCreated(Window& window) override;
  void windowDestroyed(Window& window) override;
  void windowChanged(Window& window) override;
  void windowContentChanged(Window&) override {}
  Rect windowFrame(const Window& window) const override;
  void windowSetFrame(Window& window, Rect frame) override;
  std::optional<Rect> windowScreenVisibleFrame(const Window& window) const override;
  void windowCenter(Window& window) override;
  void windowOrderFront(Window&) override {}
  void windowOrderOut(Window&) override {}
  void windowMiniaturize(Window&) override {}
  void windowFocus(Window& window, View& view) override;
  void alertCreated(Alert&) override {}
  void alertDestroyed(Alert& alert) override;
  void alertChanged(Alert& alert) override;
  void alertLayout(Alert& alert) override;
  int alertRunModal(Alert& alert) override;

 private:
  void performUserStep(ScriptStep& step);
  void endScript(const std::string& why);
  AlertRecord record(const Alert& alert, bool in_session) const;

  std::deque<ScriptStep> script_;
  std::vector<View*> views_;
  Window* main_window_ = nullptr;
  std::vector<std::pair<const Window*, Rect>> frames_;
  const Alert* session_alert_ = nullptr;
  bool session_window_gone_ = false;
  Alert* laid_out_ = nullptr;
};

}  // namespace kadrel::desk
