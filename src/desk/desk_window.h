#pragma once
// The single main window of the desktop application: the brief editor, the
// three input rows, the status text, the three action buttons and the main
// menu. It holds no application logic: it shows what the controller tells it
// through refresh and hands back the user's intent one action at a time.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desk/system_texts.h"
#include "desk/toolkit.h"

namespace kadrel::desk {

/// What the user asked for; one byte, collected by DeskWindow::nextAction.
enum class DeskAction : std::uint8_t {
  ChooseReference = 0,
  ChooseFootage = 1,
  ChooseOutput = 2,
  CreateCuts = 3,
  Review = 4,  ///< also "Back to editor" in the review layout
  ShowFolder = 5,
  SendToEditor = 6,
  WindowClosed = 7,
};

/// The pending-action value that means nothing is waiting.
inline constexpr std::uint8_t NO_ACTION = 255;

/// The editor's size as laid out, and its smallest: a larger window centres the
/// editor and gives the brief the extra height; a smaller one scrolls it.
inline constexpr Size DESK_CONTENT_SIZE{564, 526};
inline constexpr const char* WINDOW_TITLE = "Kadrel";
inline constexpr const char* NEEDS_CONTENT_VIEW = "Kadrel needs a window content view";
inline constexpr const char* NO_BRIEF_EDITOR = "Kadrel could not create the brief editor";
inline constexpr const char* FIRST_STATUS = "Choose your videos and a destination.";
inline constexpr const char* CHOOSE_TITLE = "Choose\u2026";
inline constexpr const char* CHANGE_TITLE = "Change\u2026";
inline constexpr const char* BRIEF_HEADING = "Editing brief";
inline constexpr const char* PLATFORM_LINE =
    "Instagram  \u00b7  TikTok  \u00b7  Facebook  \u00b7  YouTube  \u00b7  X";
inline constexpr const char* BRIEF_PLACEHOLDER = "Describe the story, audience, pace and language\u2026";
inline constexpr const char* PREVIEW_BADGE = "Free preview";
inline constexpr const char* REVIEW_TITLE = "Review";
inline constexpr std::string_view SEND_TITLE = systemText(SystemText::SendTitle);
inline constexpr const char* CREATE_TITLE = "Create five cuts";
inline constexpr std::string_view CREATE_TOOL_TIP = systemText(SystemText::CreateToolTip);

/// The brief's size is shown once it is this many bytes (trimmed) below its limit.
inline constexpr std::size_t BRIEF_SIZE_SHOWN_WITHIN = 1024;
/// "{bytes}" and "{limit}" stand for the numbers.
inline constexpr const char* BRIEF_SIZE = "{bytes} of {limit} bytes";
inline constexpr const char* BRIEF_SIZE_OVER = "{bytes} of {limit} bytes: too long";

// The primary menu.
inline constexpr const char* MENU_SHORTCUTS = "Keyboard Shortcuts";
inline constexpr const char* MENU_HELP = "Help";
inline constexpr const char* MENU_ABOUT = "About Kadrel";
inline constexpr const char* MENU_QUIT = "Quit";
/// The program's licence, as the about panel names it (SPDX).
inline constexpr const char* LICENCE = "MIT";
inline constexpr const char* ABOUT_COMMENTS =
    "Five short-video drafts from a brief, a style reference and your footage, made on this computer.";
/// The program's version, from the build.
std::string_view programVersion();

/// The brief's size line for the text as typed: empty while its trimmed size is
/// more than BRIEF_SIZE_SHOWN_WITHIN below the limit (or there is no limit),
/// else BRIEF_SIZE or, over the limit, BRIEF_SIZE_OVER.
std::string briefSizeText(std::string_view typed, std::size_t limit);
/// The trimmed brief's size in bytes, as the limit counts it.
std::size_t briefBytes(std::string_view typed);

/// The window's delegate: target of every button, delegate of the brief
/// editor and of the window. Keeps the action table (entry i is the action of
/// the button tagged i) and the one pending action.
class KadrelDeskDelegate : public TextViewDelegate, public WindowDelegate {
 public:
  KadrelDeskDelegate(std::shared_ptr<TextView> text_view, std::shared_ptr<Label> placeholder,
                     std::shared_ptr<Label> brief_size);

  /// The action of every button: the sender's table entry becomes pending,
  /// unless something is pending already or the tag has no entry.
  void kadrelPress(Button& sender);
  /// Hides the placeholder exactly when the editor holds any text, and shows
  /// the brief's size near its limit.
  void textDidChange(TextView& view) override;
  /// While closes are held, a close the user asks for is kept for
  /// takeCloseRequest and the window stays open.
  bool windowShouldClose(Window& window) override;
  /// The window is closing: WindowClosed replaces whatever was pending.
  void windowWillClose(Window& window) override;
  void setHoldsCloses(bool holds) { holds_closes_ = holds; }
  /// The brief's limit in bytes, for its size line; 0: no line.
  void setBriefLimit(std::size_t bytes);
  /// Whether the user asked to close the window since the last call.
  bool takeCloseRequest() { return std::exchange(close_requested_, false); }

  /// Appends an action to the table and returns its tag.
  long appendAction(DeskAction action);
  std::size_t actionCount() const { return actions_.size(); }
  /// Drops the table entries from `count` on.
  void truncateActions(std::size_t count);

  std::uint8_t pending() const { return pending_; }
  void setPending(std::uint8_t code) { pending_ = code; }
  TextView& textView() const { return *text_view_; }
  const std::shared_ptr<TextView>& textViewHandle() const { return text_view_; }

 private:
  // A press and a new button never overlap on the main thread; an overlap is a programming error.
  class TableBorrow;

  std::shared_ptr<TextView> text_view_;
  std::shared_ptr<Label> placeholder_;
  std::shared_ptr<Label> brief_size_;
  std::vector<std::uint8_t> actions_;
  bool table_borrowed_ = false;
  std::uint8_t pending_ = NO_ACTION;
  bool holds_closes_ = false;
  bool close_requested_ = false;
  std::size_t brief_limit_ = 0;
};

/// A button whose press makes `action` pending; tagged with the action table's
/// next index. The symbol is shown before the title when the system knows it.
/// The button follows its parent's size by `autoresizing` (AutoresizingMask).
std::shared_ptr<Button> addActionButton(KadrelDeskDelegate& delegate, View& parent, DeskAction action,
                                        std::string title, std::optional<std::string_view> symbol, Rect frame,
                                        unsigned autoresizing = ViewNotSizable);

/// One input row: title, default subtitle, value label and choose button.
struct DeskRow {
  std::string title;
  std::string default_subtitle;
  std::shared_ptr<Label> title_label;
  std::shared_ptr<Label> value_label;
  std::shared_ptr<Button> choose_button;
};

class DeskWindow {
 public:
  /// Builds the window, its views and the main menu and shows it; the error
  /// text when the window has no content view or the editor could not be made.
  static std::expected<std::unique_ptr<DeskWindow>, std::string> create(Toolkit& toolkit);
  ~DeskWindow();
  DeskWindow(const DeskWindow&) = delete;
  DeskWindow& operator=(const DeskWindow&) = delete;

  /// Shows the names (empty: the row's default subtitle), the status text and
  /// which buttons may be used.
  void refresh(std::string_view reference_name, std::string_view footage_label, std::string_view output_name,
               std::string_view status, bool can_create, bool has_result);

  /// Pumps events until an action is pending and returns it. WindowClosed
  /// stays pending, so every later call returns it at once.
  DeskAction nextAction();

  /// The brief as typed, not trimmed.
  std::string briefText() const;
  /// Gives the keyboard to the brief editor.
  void focusBrief();

  Toolkit& toolkit() const { return toolkit_; }
  Window& window() const { return *window_; }
  KadrelDeskDelegate& delegate() const { return *delegate_; }
  const std::array<DeskRow, 3>& rows() const { return rows_; }
  Label& statusLabel() const { return *status_label_; }
  Label& placeholder() const { return *placeholder_; }
  Label& briefSize() const { return *brief_size_; }
  Button& createButton() const { return *create_button_; }
  Button& reviewButton() const { return *review_button_; }
  Button& sendButton() const { return *send_button_; }

 private:
  explicit DeskWindow(Toolkit& toolkit);

  Toolkit& toolkit_;
  std::unique_ptr<KadrelDeskDelegate> delegate_;
  std::unique_ptr<Window> window_;
  std::array<DeskRow, 3> rows_;
  std::shared_ptr<Label> placeholder_;
  std::shared_ptr<Label> brief_size_;
  std::shared_ptr<Label> status_label_;
  std::shared_ptr<Button> create_button_;
  std::shared_ptr<Button> review_button_;
  std::shared_ptr<Button> send_button_;
};

}  // namespace kadrel::desk
