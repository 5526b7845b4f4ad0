#pragma once
// The desktop's small toolkit layer: an application with its event pump, one
// kind of window, the handful of views and controls the desk window and the
// review use, alerts, open panels, a web view and the file manager's "show
// this folder". The layer keeps every view's state itself (frame, texts,
// flags) and tells a backend about each change; the backend draws it. Two
// backends exist: GTK with WebKitGTK for the real window, and a scripted one
// for tests that plays queued user actions (toolkit_scripted.h).
//
// Frames are points in the parent's coordinates with the origin at the
// bottom-left corner and y growing upwards; a backend with a top-left origin
// converts.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kadrel::desk {

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

/// The named colours of the system palette the desktop uses.
enum class Colour : std::uint8_t {
  Label,
  SecondaryLabel,
  PlaceholderText,
  Text,
  Accent,  ///< the system's indigo
  Separator,
  ControlBackground,
};

struct Font {
  double points = 13;
  bool bold = false;
  bool operator==(const Font&) const = default;
};

/// An image by name: the application's icon, or a symbol of the system's icon set.
struct Image {
  bool application_icon = false;
  std::string symbol;
  bool operator==(const Image&) const = default;
};

enum class ViewKind : std::uint8_t {
  Container,
  Label,
  Box,
  ImageView,
  ScrollView,
  TextView,
  Button,
  ProgressIndicator,
  WebView,
};

enum class TextAlignment : std::uint8_t { Natural, Right };
enum class LineBreak : std::uint8_t { Clip, WordWrap, TruncateMiddle };
enum class ImagePosition : std::uint8_t { None, Leading };
enum class ControlSize : std::uint8_t { Regular, Large };

/// How a view follows its parent's size (AppKit's autoresizing mask): the
/// flexible parts of each axis (margins, size) share a change of the parent's
/// size equally; a view with none keeps its distance to the bottom-left corner.
enum AutoresizingMask : unsigned {
  ViewNotSizable = 0,
  ViewMinXMargin = 1,     ///< the left margin grows
  ViewWidthSizable = 2,
  ViewMaxXMargin = 4,     ///< the right margin grows
  ViewMinYMargin = 8,     ///< the bottom margin grows: the view keeps to the top
  ViewHeightSizable = 16,
  ViewMaxYMargin = 32,    ///< the top margin grows: the view keeps to the bottom
};

/// Modifier keys of a key equivalent. Command is the system's command key
/// (Control on Linux).
enum ModifierMask : unsigned {
  NoModifier = 0,
  ShiftModifier = 1,
  CommandModifier = 2,
};

class Toolkit;
class Window;
class TextView;
class Button;

/// Something on screen inside a window. Views are shared: a parent keeps its
/// subviews alive, and so may whoever else holds them.
class View : public std::enable_shared_from_this<View> {
 public:
  View(Toolkit& toolkit, ViewKind kind);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  ViewKind kind() const { return kind_; }
  Toolkit& toolkit() const { return toolkit_; }

  const Rect& frame() const { return frame_; }
  /// Moves and sizes the view; a new size resizes the subviews by their masks.
  void setFrame(Rect frame);
  unsigned autoresizingMask() const { return autoresizing_; }
  void setAutoresizingMask(unsigned mask) { autoresizing_ = mask; }

  /// Adds the view above the existing subviews.
  void addSubview(std::shared_ptr<View> view);
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  View* superview() const { return superview_; }

  const std::string& toolTip() const { return tool_tip_; }
  void setToolTip(std::string text);
  const std::string& accessibilityLabel() const { return accessibility_label_; }
  void setAccessibilityLabel(std::string text);
  bool isAccessibilityElement() const { return accessibility_element_; }
  void setAccessibilityElement(bool element);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);

  /// Backend data for this view (the real widget); owned by the backend.
  void* peer = nullptr;

 protected:
  /// Tells the backend that a property changed.
  void changed();

 private:
  /// Follows the parent's change of size from `old_size` by the mask.
  void resizeWithOldSuperviewSize(Size old_size);

  Toolkit& toolkit_;
  ViewKind kind_;
  Rect frame_;
  unsigned autoresizing_ = ViewNotSizable;
  std::vector<std::shared_ptr<View>> subviews_;
  View* superview_ = nullptr;
  std::string tool_tip_;
  std::string accessibility_label_;
  bool accessibility_element_ = true;
  bool hidden_ = false;
};

/// A static text field: a one-line label or a wrapping label.
class Label : public View {
 public:
  Label(Toolkit& toolkit, std::string text, bool wrapping);
  const std::string& string() const { return string_; }
  void setString(std::string text);
  bool wraps() const { return wraps_; }
  const Font& font() const { return font_; }
  void setFont(Font font);
  Colour textColour() const { return text_colour_; }
  void setTextColour(Colour colour);
  TextAlignment alignment() const { return alignment_; }
  void setAlignment(TextAlignment alignment);
  LineBreak lineBreakMode() const { return line_break_; }
  void setLineBreakMode(LineBreak mode);
  int maximumNumberOfLines() const { return maximum_lines_; }  ///< 0: no limit
  void setMaximumNumberOfLines(int lines);
  /// The letter of the text that, with Alt, activates `target` (a button is
  /// pressed, an editor takes the keyboard); 0 for none.
  char mnemonic() const { return mnemonic_; }
  const std::weak_ptr<View>& mnemonicTarget() const { return mnemonic_target_; }
  void setMnemonic(char letter, std::weak_ptr<View> target);

 private:
  std::string string_;
  char mnemonic_ = 0;
  std::weak_ptr<View> mnemonic_target_;
  bool wraps_;
  Font font_;
  Colour text_colour_ = Colour::Label;
  TextAlignment alignment_ = TextAlignment::Natural;
  LineBreak line_break_;
  int maximum_lines_;
};

/// A filled rectangle with rounded corners and an optional border: cards and separators.
class Box : public View {
 public:
  explicit Box(Toolkit& toolkit);
  double cornerRadius() const { return corner_radius_; }
  void setCornerRadius(double radius);
  Colour fillColour() const { return fill_; }
  void setFillColour(Colour colour);
  double borderWidth() const { return border_width_; }
  void setBorderWidth(double width);
  Colour borderColour() const { return border_colour_; }
  void setBorderColour(Colour colour);

 private:
  double corner_radius_ = 0;
  Colour fill_ = Colour::ControlBackground;
  double border_width_ = 0;
  Colour border_colour_ = Colour::Separator;
};

class ImageView : public View {
 public:
  explicit ImageView(Toolkit& toolkit);
  const std::optional<Image>& image() const { return image_; }
  void setImage(std::optional<Image> image);
  std::optional<Colour> contentTintColour() const { return tint_; }
  void setContentTintColour(Colour colour);
  bool scalesProportionally() const { return proportional_; }
  void setScalesProportionally(bool proportional);

 private:
  std::optional<Image> image_;
  std::optional<Colour> tint_;
  bool proportional_ = false;
};

/// Hears about edits the user makes in a text view.
class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  virtual void textDidChange(TextView& view) = 0;
};

/// A plain-text editor; lives inside a ScrollView.
class TextView : public View {
 public:
  explicit TextView(Toolkit& toolkit);
  const std::string& string() const { return string_; }
  void setString(std::string text);  ///< from code: the delegate is not told
  bool isRichText() const { return rich_text_; }
  void setRichText(bool rich);
  bool importsGraphics() const { return imports_graphics_; }
  void setImportsGraphics(bool imports);
  bool allowsUndo() const { return allows_undo_; }
  void setAllowsUndo(bool allows);
  bool drawsBackground() const { return draws_background_; }
  void setDrawsBackground(bool draws);
  Colour textColour() const { return text_colour_; }
  void setTextColour(Colour colour);
  Colour insertionPointColour() const { return insertion_colour_; }
  void setInsertionPointColour(Colour colour);
  const Font& font() const { return font_; }
  void setFont(Font font);
  void setDelegate(TextViewDelegate* delegate) { delegate_ = delegate; }

  /// The user changed the text to `text`: stores it and tells the delegate.
  void userDidEdit(std::string text);

 private:
  std::string string_;
  bool rich_text_ = true;
  bool imports_graphics_ = true;
  bool allows_undo_ = false;
  bool draws_background_ = true;
  Colour text_colour_ = Colour::Text;
  Colour insertion_colour_ = Colour::Text;
  Font font_{12, false};
  TextViewDelegate* delegate_ = nullptr;
};

enum class BorderType : std::uint8_t { None, Line };

/// A scrolling frame around one document view.
class ScrollView : public View {
 public:
  explicit ScrollView(Toolkit& toolkit);
  /// The document view; empty when the backend could not make one.
  std::shared_ptr<View> documentView() const { return document_; }
  void setDocumentView(std::shared_ptr<View> view);
  BorderType borderType() const { return border_; }
  void setBorderType(BorderType type);
  bool drawsBackground() const { return draws_background_; }
  void setDrawsBackground(bool draws);
  bool autohidesScrollers() const { return autohides_; }
  void setAutohidesScrollers(bool autohides);

 private:
  std::shared_ptr<View> document_;
  BorderType border_ = BorderType::Line;
  bool draws_background_ = true;
  bool autohides_ = false;
};

struct KeyEquivalent {
  std::string key;  ///< "\r" for Return, "\x1b" for Escape, "F1"…"F12", else one lower-case character
  unsigned modifiers = CommandModifier;
  bool operator==(const KeyEquivalent&) const = default;
};

inline constexpr const char* KEY_RETURN = "\r";
inline constexpr const char* KEY_ESCAPE = "\x1b";

/// A push button with a title, an optional image and one action.
class Button : public View {
 public:
  using Action = std::function<void(Button& sender)>;
  Button(Toolkit& toolkit, std::string title, Action action);
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  long tag() const { return tag_; }
  void setTag(long tag);
  const std::optional<Image>& image() const { return image_; }
  void setImage(std::optional<Image> image);
  ImagePosition imagePosition() const { return image_position_; }
  void setImagePosition(ImagePosition position);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  const std::optional<KeyEquivalent>& keyEquivalent() const { return key_; }
  void setKeyEquivalent(std::string key);  ///< keeps the modifier mask
  void setKeyEquivalentModifierMask(unsigned modifiers);
  ControlSize controlSize() const { return control_size_; }
  void setControlSize(ControlSize size);
  std::optional<Colour> bezelColour() const { return bezel_; }
  void setBezelColour(Colour colour);
  /// The letter of the title that, with Alt, presses the button; 0 for none.
  char mnemonic() const { return mnemonic_; }
  void setMnemonic(char letter);

  /// The user clicked the button (or typed its key equivalent): runs the
  /// action when the button is enabled. Returns whether it ran.
  bool performClick();

 private:
  std::string title_;
  Action action_;
  long tag_ = 0;
  std::optional<Image> image_;
  ImagePosition image_position_ = ImagePosition::None;
  bool enabled_ = true;
  std::optional<KeyEquivalent> key_;
  unsigned key_modifiers_ = CommandModifier;
  ControlSize control_size_ = ControlSize::Regular;
  std::optional<Colour> bezel_;
  char mnemonic_ = 0;
};

/// A bar: moving while indeterminate, else filled to value / maximum.
class ProgressIndicator : public View {
 public:
  explicit ProgressIndicator(Toolkit& toolkit);
  bool isIndeterminate() const { return indeterminate_; }
  void setIndeterminate(bool indeterminate);
  bool isAnimating() const { return animating_; }
  void startAnimation();
  void stopAnimation();
  double doubleValue() const { return value_; }
  void setDoubleValue(double value);
  double maxValue() const { return maximum_; }
  void setMaxValue(double maximum);

 private:
  bool indeterminate_ = false;
  bool animating_ = false;
  double value_ = 0;
  double maximum_ = 100;
};

/// Where a web view keeps cookies, storage and caches.
enum class WebsiteDataStore : std::uint8_t { NonPersistent };

class WebView : public View {
 public:
  WebView(Toolkit& toolkit, WebsiteDataStore store);
  WebsiteDataStore websiteDataStore() const { return store_; }
  /// Starts loading a file URL; the page may read files only under
  /// `read_access_url` (a folder URL). False when loading could not start.
  bool loadFileURL(const std::string& url, const std::string& read_access_url);
  const std::string& url() const { return url_; }
  const std::string& readAccessURL() const { return read_access_; }
  /// Shown in the view's place until the page has been drawn; empty: a plain backdrop.
  const std::string& loadingText() const { return loading_text_; }
  void setLoadingText(std::string text);

 private:
  WebsiteDataStore store_;
  std::string loading_text_;
  std::string url_;
  std::string read_access_;
};

/// Hears about a window closing, and may keep it open.
class WindowDelegate {
 public:
  virtual ~WindowDelegate() = default;
  /// The user asked to close the window; false keeps it open.
  virtual bool windowShouldClose(Window& window) {
    (void)window;
    return true;
  }
  virtual void windowWillClose(Window& window) = 0;
};

enum class WindowKind : std::uint8_t { Document, Alert };

/// A titled window that can be closed, minimised, resized down to its content's
/// minimum size and maximised.
class Window {
 public:
  Window(Toolkit& toolkit, WindowKind kind, Size content_size);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Toolkit& toolkit() const { return toolkit_; }
  WindowKind kind() const { return kind_; }

  /// Empty when the backend has none.
  std::shared_ptr<View> contentView() const { return content_; }
  void setContentView(std::shared_ptr<View> view);
  /// The content's size; the user changes it by resizing the window.
  Size contentSize() const { return content_size_; }
  /// Resizes the window to this content size (a backend keeps it on the screen).
  void setContentSize(Size size);
  /// The content is never laid out smaller than this; a smaller window scrolls it.
  Size contentMinSize() const { return content_min_size_; }
  void setContentMinSize(Size size);
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  bool titleVisible() const { return title_visible_; }
  void setTitleVisible(bool visible);
  bool titlebarAppearsTransparent() const { return titlebar_transparent_; }
  void setTitlebarAppearsTransparent(bool transparent);
  bool releasedWhenClosed() const { return released_when_closed_; }
  void setReleasedWhenClosed(bool released);
  void setDelegate(WindowDelegate* delegate) { delegate_ = delegate; }

  void setInitialFirstResponder(std::shared_ptr<View> view);
  std::shared_ptr<View> initialFirstResponder() const { return initial_responder_.lock(); }
  /// Gives the keyboard focus to the view.
  void makeFirstResponder(std::shared_ptr<View> view);
  std::shared_ptr<View> firstResponder() const { return responder_.lock(); }

  /// Frame on the screen, title bar included, in screen coordinates.
  Rect frame() const;
  void setFrame(Rect frame, bool display);
  /// The visible frame of the window's screen (without menu bar and panels);
  /// empty when the window is on no screen.
  std::optional<Rect> screenVisibleFrame() const;

  void center();
  void makeKeyAndOrderFront();
  void orderOut();
  bool isVisible() const { return visible_; }
  /// Closes as the close button does: unless the delegate keeps the window
  /// open, it hears windowWillClose and the window is hidden, not released.
  void performClose();
  void performMiniaturize();

  void* peer = nullptr;

 private:
  Toolkit& toolkit_;
  WindowKind kind_;
  std::shared_ptr<View> content_;
  Size content_size_;
  Size content_min_size_;
  std::string title_;
  bool title_visible_ = true;
  bool titlebar_transparent_ = false;
  bool released_when_closed_ = true;
  bool visible_ = false;
  WindowDelegate* delegate_ = nullptr;
  std::weak_ptr<View> initial_responder_;
  std::weak_ptr<View> responder_;

  friend class Toolkit;
};

/// A modal message: a message text, an informative text, buttons answering
/// 1000, 1001, … in the order they were added, and an optional accessory view.
class Alert {
 public:
  explicit Alert(Toolkit& toolkit);
  ~Alert();
  Alert(const Alert&) = delete;
  Alert& operator=(const Alert&) = delete;

  const std::string& messageText() const { return message_; }
  void setMessageText(std::string text);
  const std::string& informativeText() const { return informative_; }
  void setInformativeText(std::string text);
  /// Adds a button; the first added answers 1000. Its mnemonic is the first
  /// letter of its title that no earlier button of the alert has.
  std::shared_ptr<Button> addButtonWithTitle(std::string title);
  const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
  const std::shared_ptr<View>& accessoryView() const { return accessory_; }
  void setAccessoryView(std::shared_ptr<View> view);
  /// Builds the alert's window so that it can be run in a modal session.
  void layout();
  /// The alert's own window (made on first use; the backend fills it in at layout).
  Window& window();
  /// Shows the alert and waits for a button; returns its code (1000 + index).
  int runModal();

  void* peer = nullptr;

 private:
  Toolkit& toolkit_;
  std::string message_;
  std::string informative_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::shared_ptr<View> accessory_;
  std::unique_ptr<Window> window_;
};

/// The first button's answer of an alert.
inline constexpr int ALERT_FIRST_BUTTON = 1000;
/// What a modal session answers while its window waits for the user.
inline constexpr int MODAL_CONTINUE = -1002;
/// What a modal session answers once its window is gone (destroyed from outside).
inline constexpr int MODAL_ABORT = -1001;

enum class MenuCommand : std::uint8_t {
  Close,  ///< closes the item's target window, else the main window
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Miniaturize,
  ShowShortcuts,  ///< the window of keyboard shortcuts
  ShowHelp,       ///< the help page
  ShowAbout,      ///< the about panel
};

struct MenuItem {
  std::string title;
  MenuCommand command = MenuCommand::Close;
  std::optional<KeyEquivalent> key;
  Window* target = nullptr;
};

/// A key and what it does, for the window of keyboard shortcuts.
struct Shortcut {
  KeyEquivalent key;
  std::string title;
};

struct ShortcutGroup {
  std::string title;
  std::vector<Shortcut> shortcuts;
};

/// What the about panel says.
struct AboutPanel {
  std::string name;
  std::string version;
  std::string licence;  ///< an SPDX identifier: "MIT"
  std::string comments;
};

/// The help page: a title and its paragraphs, each shown as one block of text.
struct HelpPage {
  std::string title;
  std::vector<std::string> paragraphs;
};

/// The application's menu: the primary menu's items in sections (the menu
/// button at the end of the title bar; F10 opens it), keys that have no item
/// of their own, and what the about panel, the help page and the window of
/// keyboard shortcuts show.
struct MainMenu {
  std::vector<std::vector<MenuItem>> sections;
  std::vector<MenuItem> keys;
  std::vector<ShortcutGroup> shortcuts;
  AboutPanel about;
  HelpPage help;
};

enum class OpenPanelKind : std::uint8_t { OneFile, SeveralFiles, OneFolder };

struct OpenPanelOptions {
  OpenPanelKind kind = OpenPanelKind::OneFile;
  std::string message;  ///< the panel's title
  std::string filter_name;
  std::vector<std::string> extensions;  ///< empty: any file (or folders)
  /// The panel opens in the folder last chosen in a panel of this identifier
  /// (kept across runs of the program); the first time, in `directory`.
  std::string identifier;
  std::optional<std::filesystem::path> directory;
};

/// A modal session for one window, from begin to end.
struct ModalSession {
  Window* window = nullptr;
};

/// The application and the backend behind every view: what the layer asks the
/// real toolkit to do. One per process, used on the main thread only.
class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // The application.
  virtual void finishLaunching() = 0;
  virtual void activateIgnoringOtherApps() = 0;
  /// Waits up to `seconds` for one event and dispatches it; false when none came.
  virtual bool dispatchNextEvent(double seconds) = 0;
  virtual void setMainMenu(const MainMenu& menu) = 0;
  virtual ModalSession beginModalSession(Window& window) = 0;
  /// Handles the events waiting for the session's window, without waiting.
  /// MODAL_CONTINUE while the window waits; the code of a button the user
  /// chose (an alert's cancel button for Escape or its window's close), or
  /// MODAL_ABORT once the window is gone.
  virtual int runModalSession(ModalSession& session) = 0;
  virtual void endModalSession(ModalSession& session) = 0;
  /// True on the process's main thread.
  virtual bool isMainThread() const;

  // Factories; every view starts with an empty frame.
  std::shared_ptr<View> makeView();
  std::shared_ptr<Label> makeLabel(std::string text);
  std::shared_ptr<Label> makeWrappingLabel(std::string text);
  std::shared_ptr<Box> makeBox();
  std::shared_ptr<ImageView> makeImageView();
  /// A scroll view around a new plain-text view.
  std::shared_ptr<ScrollView> makeScrollableTextView();
  std::shared_ptr<Button> makeButton(std::string title, Button::Action action);
  std::shared_ptr<ProgressIndicator> makeProgressIndicator();
  std::shared_ptr<WebView> makeWebView(WebsiteDataStore store);
  std::unique_ptr<Window> makeWindow(Size content_size);
  std::unique_ptr<Alert> makeAlert();

  /// A symbol of the system's icon set; empty when the name is unknown.
  std::optional<Image> symbolImage(std::string_view name);
  Image applicationIconImage() const { return Image{true, {}}; }

  /// Runs the panel modally; the chosen paths, or empty when cancelled.
  virtual std::optional<std::vector<std::filesystem::path>> runOpenPanel(const OpenPanelOptions& options) = 0;
  /// The user's folder for videos; empty when the system names none.
  virtual std::optional<std::filesystem::path> videosFolder() const = 0;
  /// Asks the file manager to show the folders or files (each selected in its
  /// parent), else opens them with the desktop's default handler; false when
  /// nothing took them.
  virtual bool activateFileViewerSelecting(const std::vector<std::filesystem::path>& paths) = 0;

  // What the layer tells the backend. The backend keeps its own peers in sync.
  virtual void viewCreated(View& view) = 0;
  virtual void viewDestroyed(View& view) = 0;
  virtual void viewChanged(View& view) = 0;
  virtual void subviewAdded(View& parent, View& child) = 0;
  virtual bool knowsSymbol(std::string_view name) const = 0;
  /// Makes the text view a scroll view's document; false when that failed.
  virtual bool makeDocumentView(ScrollView& scroll) { (void)scroll; return true; }
  /// Whether a new window comes with a content view.
  virtual bool providesContentView() const { return true; }
  virtual bool webViewLoad(WebView& view, const std::string& url, const std::string& read_access_url) = 0;
  virtual void windowCreated(Window& window) = 0;
  virtual void windowDestroyed(Window& window) = 0;
  virtual void windowChanged(Window& window) = 0;
  virtual void windowContentChanged(Window& window) = 0;
  virtual Rect windowFrame(const Window& window) const = 0;
  virtual void windowSetFrame(Window& window, Rect frame) = 0;
  virtual std::optional<Rect> windowScreenVisibleFrame(const Window& window) const = 0;
  virtual void windowCenter(Window& window) = 0;
  virtual void windowOrderFront(Window& window) = 0;
  virtual void windowOrderOut(Window& window) = 0;
  virtual void windowMiniaturize(Window& window) = 0;
  virtual void windowMinSizeChanged(Window& window) { (void)window; }
  virtual void windowFocus(Window& window, View& view) = 0;
  virtual void alertCreated(Alert& alert) = 0;
  virtual void alertDestroyed(Alert& alert) = 0;
  virtual void alertChanged(Alert& alert) = 0;
  virtual void alertLayout(Alert& alert) = 0;
  virtual int alertRunModal(Alert& alert) = 0;

 protected:
  /// The window's close path for backends: asks the delegate, tells it and hides the window.
  static void windowUserClosed(Window& window);
  /// The user resized the window: its content is laid out at `size` (never below its minimum).
  static void windowUserResized(Window& window, Size size);
};

/// True on the process's main thread (the thread that started the program).
bool isMainThread();

/// The GTK toolkit; starts GTK. Empty when no display can be opened.
std::unique_ptr<Toolkit> makeGtkToolkit();

}  // namespace kadrel::desk
