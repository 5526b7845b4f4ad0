#include "desk/toolkit.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "system/main_thread.h"

namespace kadrel::desk {

View::View(Toolkit& toolkit, ViewKind kind) : toolkit_(toolkit), kind_(kind) {}

View::~View() {
  // Children go first so that a backend never sees a child outliving its parent's peer.
  subviews_.clear();
  toolkit_.viewDestroyed(*this);
}

void View::changed() { toolkit_.viewChanged(*this); }

void View::setFrame(Rect frame) {
  const Size old_size{frame_.width, frame_.height};
  frame_ = frame;
  changed();
  if (old_size != Size{frame.width, frame.height}) {
    for (const auto& child : subviews_) child->resizeWithOldSuperviewSize(old_size);
  }
}

namespace {

// One axis of a view in its parent: the change of the parent's length goes in
// equal shares to the flexible parts among the leading margin, the length and
// the trailing margin. Equal shares (not AppKit's shares by size) keep a column
// of views with both margins flexible in one piece, centred.
void followAxis(double& origin, double& length, double change, bool leading, bool sized, bool trailing) {
  const int parts = int(leading) + int(sized) + int(trailing);
  if (parts == 0) return;
  const double share = change / parts;
  if (leading) origin += share;
  if (sized) length += share;
}

}  // namespace

void View::resizeWithOldSuperviewSize(Size old_size) {
  if (superview_ == nullptr || autoresizing_ == ViewNotSizable) return;
  Rect next = frame_;
  followAxis(next.x, next.width, superview_->frame_.width - old_size.width, (autoresizing_ & ViewMinXMargin) != 0,
             (autoresizing_ & ViewWidthSizable) != 0, (autoresizing_ & ViewMaxXMargin) != 0);
  followAxis(next.y, next.height, superview_->frame_.height - old_size.height, (autoresizing_ & ViewMinYMargin) != 0,
             (autoresizing_ & ViewHeightSizable) != 0, (autoresizing_ & ViewMaxYMargin) != 0);
  if (next != frame_) setFrame(next);
}

void View::addSubview(std::shared_ptr<View> view) {
  if (!view) return;
  view->superview_ = this;
  subviews_.push_back(view);
  toolkit_.subviewAdded(*this, *view);
}

void View::setToolTip(std::string text) {
  tool_tip_ = std::move(text);
  changed();
}

void View::setAccessibilityLabel(std::string text) {
  accessibility_label_ = std::move(text);
  changed();
}

void View::setAccessibilityElement(bool element) {
  accessibility_element_ = element;
  changed();
}

void View::setHidden(bool hidden) {
  hidden_ = hidden;
  changed();
}

Label::Label(Toolkit& toolkit, std::string text, bool wrapping)
    : View(toolkit, ViewKind::Label),
      string_(std::move(text)),
      wraps_(wrapping),
      line_break_(wrapping ? LineBreak::WordWrap : LineBreak::Clip),
      maximum_lines_(wrapping ? 0 : 1) {}

void Label::setString(std::string text) {
  string_ = std::move(text);
  changed();
}
void Label::setFont(Font font) {
  font_ = font;
  changed();
}
void Label::setTextColour(Colour colour) {
  text_colour_ = colour;
  changed();
}
void Label::setAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  changed();
}
void Label::setLineBreakMode(LineBreak mode) {
  line_break_ = mode;
  changed();
}
void Label::setMaximumNumberOfLines(int lines) {
  maximum_lines_ = lines;
  changed();
}
void Label::setMnemonic(char letter, std::weak_ptr<View> target) {
  mnemonic_ = letter;
  mnemonic_target_ = std::move(target);
  changed();
}

Box::Box(Toolkit& toolkit) : View(toolkit, ViewKind::Box) {}
void Box::setCornerRadius(double radius) {
  corner_radius_ = radius;
  changed();
}
void Box::setFillColour(Colour colour) {
  fill_ = colour;
  changed();
}
void Box::setBorderWidth(double width) {
  border_width_ = width;
  changed();
}
void Box::setBorderColour(Colour colour) {
  border_colour_ = colour;
  changed();
}

ImageView::ImageView(Toolkit& toolkit) : View(toolkit, ViewKind::ImageView) {}
void ImageView::setImage(std::optional<Image> image) {
  image_ = std::move(image);
  changed();
}
void ImageView::setContentTintColour(Colour colour) {
  tint_ = colour;
  changed();
}
void ImageView::setScalesProportionally(bool proportional) {
  proportional_ = proportional;
  changed();
}

TextView::TextView(Toolkit& toolkit) : View(toolkit, ViewKind::TextView) {}
void TextView::setString(std::string text) {
  string_ = std::move(text);
  changed();
}
void TextView::setRichText(bool rich) {
  rich_text_ = rich;
  changed();
}
void TextView::setImportsGraphics(bool imports) {
  imports_graphics_ = imports;
  changed();
}
void TextView::setAllowsUndo(bool allows) {
  allows_undo_ = allows;
  changed();
}
void TextView::setDrawsBackground(bool draws) {
  draws_background_ = draws;
  changed();
}
void TextView::setTextColour(Colour colour) {
  text_colour_ = colour;
  changed();
}
void TextView::setInsertionPointColour(Colour colour) {
  insertion_colour_ = colour;
  changed();
}
void TextView::setFont(Font font) {
  font_ = font;
  changed();
}
void TextView::userDidEdit(std::string text) {
  string_ = std::move(text);
  if (delegate_ != nullptr) delegate_->textDidChange(*this);
}

ScrollView::ScrollView(Toolkit& toolkit) : View(toolkit, ViewKind::ScrollView) {}
void ScrollView::setDocumentView(std::shared_ptr<View> view) {
  document_ = std::move(view);
  changed();
}
void ScrollView::setBorderType(BorderType type) {
  border_ = type;
  changed();
}
void ScrollView::setDrawsBackground(bool draws) {
  draws_background_ = draws;
  changed();
}
void ScrollView::setAutohidesScrollers(bool autohides) {
  autohides_ = autohides;
  changed();
}

Button::Button(Toolkit& toolkit, std::string title, Action action)
    : View(toolkit, ViewKind::Button), title_(std::move(title)), action_(std::move(action)) {}
void Button::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}
void Button::setTag(long tag) {
  tag_ = tag;
  changed();
}
void Button::setImage(std::optional<Image> image) {
  image_ = std::move(image);
  changed();
}
void Button::setImagePosition(ImagePosition position) {
  image_position_ = position;
  changed();
}
void Button::setEnabled(bool enabled) {
  enabled_ = enabled;
  changed();
}
void Button::setKeyEquivalent(std::string key) {
  if (key.empty()) {
    key_.reset();
  } else {
    key_ = KeyEquivalent{std::move(key), key_modifiers_};
  }
  changed();
}
void Button::setKeyEquivalentModifierMask(unsigned modifiers) {
  key_modifiers_ = modifiers;
  if (key_) key_->modifiers = modifiers;
  changed();
}
void Button::setControlSize(ControlSize size) {
  control_size_ = size;
  changed();
}
void Button::setBezelColour(Colour colour) {
  bezel_ = colour;
  changed();
}
void Button::setMnemonic(char letter) {
  mnemonic_ = letter;
  changed();
}
bool Button::performClick() {
  if (!enabled_ || !action_) return false;
  // The action may replace the view tree around this button; keep it alive until it returns.
  auto keep = shared_from_this();
  action_(*this);
  return true;
}

ProgressIndicator::ProgressIndicator(Toolkit& toolkit) : View(toolkit, ViewKind::ProgressIndicator) {}
void ProgressIndicator::setIndeterminate(bool indeterminate) {
  indeterminate_ = indeterminate;
  changed();
}
void ProgressIndicator::startAnimation() {
  animating_ = true;
  changed();
}
void ProgressIndicator::stopAnimation() {
  animating_ = false;
  changed();
}
void ProgressIndicator::setDoubleValue(double value) {
  value_ = value;
  changed();
}
void ProgressIndicator::setMaxValue(double maximum) {
  maximum_ = maximum;
  changed();
}

WebView::WebView(Toolkit& toolkit, WebsiteDataStore store) : View(toolkit, ViewKind::WebView), store_(store) {}
void WebView::setLoadingText(std::string text) {
  loading_text_ = std::move(text);
  changed();
}
bool WebView::loadFileURL(const std::string& url, const std::string& read_access_url) {
  if (!toolkit().webViewLoad(*this, url, read_access_url)) return false;
  url_ = url;
  read_access_ = read_access_url;
  return true;
}

Window::Window(Toolkit& toolkit, WindowKind kind, Size content_size)
    : toolkit_(toolkit), kind_(kind), content_size_(content_size) {}

Window::~Window() { toolkit_.windowDestroyed(*this); }

void Window::setContentView(std::shared_ptr<View> view) {
  content_ = std::move(view);
  // The content fills the window, whatever size it was made at.
  if (content_) content_->setFrame({0, 0, content_size_.width, content_size_.height});
  toolkit_.windowContentChanged(*this);
}
void Window::setContentSize(Size size) {
  content_size_ = size;
  if (content_) content_->setFrame({0, 0, size.width, size.height});
  toolkit_.windowChanged(*this);
}
void Window::setContentMinSize(Size size) {
  content_min_size_ = size;
  toolkit_.windowMinSizeChanged(*this);
}
void Window::setTitle(std::string title) {
  title_ = std::move(title);
  toolkit_.windowChanged(*this);
}
void Window::setTitleVisible(bool visible) {
  title_visible_ = visible;
  toolkit_.windowChanged(*this);
}
void Window::setTitlebarAppearsTransparent(bool transparent) {
  titlebar_transparent_ = transparent;
  toolkit_.windowChanged(*this);
}
void Window::setReleasedWhenClosed(bool released) { released_when_closed_ = released; }
void Window::setInitialFirstResponder(std::shared_ptr<View> view) { initial_responder_ = view; }
void Window::makeFirstResponder(std::shared_ptr<View> view) {
  responder_ = view;
  if (view) toolkit_.windowFocus(*this, *view);
}
Rect Window::frame() const { return toolkit_.windowFrame(*this); }
void Window::setFrame(Rect frame, bool display) {
  (void)display;  // every backend redraws on its own schedule
  toolkit_.windowSetFrame(*this, frame);
}
std::optional<Rect> Window::screenVisibleFrame() const { return toolkit_.windowScreenVisibleFrame(*this); }
void Window::center() { toolkit_.windowCenter(*this); }
void Window::makeKeyAndOrderFront() {
  visible_ = true;
  toolkit_.windowOrderFront(*this);
  if (responder_.expired()) {
    if (auto first = initial_responder_.lock()) makeFirstResponder(first);
  }
}
void Window::orderOut() {
  visible_ = false;
  toolkit_.windowOrderOut(*this);
}
void Window::performClose() {
  if (!visible_) return;
  if (delegate_ != nullptr && !delegate_->windowShouldClose(*this)) return;
  if (delegate_ != nullptr) delegate_->windowWillClose(*this);
  orderOut();
}
void Window::performMiniaturize() { toolkit_.windowMiniaturize(*this); }

Alert::Alert(Toolkit& toolkit) : toolkit_(toolkit) {}
Alert::~Alert() {
  toolkit_.alertDestroyed(*this);
  window_.reset();
}
void Alert::setMessageText(std::string text) {
  message_ = std::move(text);
  toolkit_.alertChanged(*this);
}
void Alert::setInformativeText(std::string text) {
  informative_ = std::move(text);
  toolkit_.alertChanged(*this);
}
std::shared_ptr<Button> Alert::addButtonWithTitle(std::string title) {
  const long code = ALERT_FIRST_BUTTON + static_cast<long>(buttons_.size());
  // The first letter no earlier button uses, in either case.
  char mnemonic = 0;
  for (char c : title) {
    if (std::isalpha(static_cast<unsigned char>(c)) == 0) continue;
    bool taken = false;
    for (const auto& earlier : buttons_)
      taken = taken || std::tolower(static_cast<unsigned char>(earlier->mnemonic())) ==
                           std::tolower(static_cast<unsigned char>(c));
    if (!taken) {
      mnemonic = c;
      break;
    }
  }
  auto button = toolkit_.makeButton(std::move(title), nullptr);
  button->setTag(code);
  button->setMnemonic(mnemonic);
  buttons_.push_back(button);
  toolkit_.alertChanged(*this);
  return button;
}
void Alert::setAccessoryView(std::shared_ptr<View> view) {
  accessory_ = std::move(view);
  toolkit_.alertChanged(*this);
}
void Alert::layout() {
  window();
  toolkit_.alertLayout(*this);
}
Window& Alert::window() {
  if (!window_) window_ = std::make_unique<Window>(toolkit_, WindowKind::Alert, Size{});
  return *window_;
}
int Alert::runModal() { return toolkit_.alertRunModal(*this); }

bool isMainThread() { return is_main_thread(); }

bool Toolkit::isMainThread() const { return desk::isMainThread(); }

std::shared_ptr<View> Toolkit::makeView() {
  auto view = std::make_shared<View>(*this, ViewKind::Container);
  viewCreated(*view);
  return view;
}

std::shared_ptr<Label> Toolkit::makeLabel(std::string text) {
  auto view = std::make_shared<Label>(*this, std::move(text), false);
  viewCreated(*view);
  return view;
}

std::shared_ptr<Label> Toolkit::makeWrappingLabel(std::string text) {
  auto view = std::make_shared<Label>(*this, std::move(text), true);
  viewCreated(*view);
  return view;
}

std::shared_ptr<Box> Toolkit::makeBox() {
  auto view = std::make_shared<Box>(*this);
  viewCreated(*view);
  return view;
}

std::shared_ptr<ImageView> Toolkit::makeImageView() {
  auto view = std::make_shared<ImageView>(*this);
  viewCreated(*view);
  return view;
}

std::shared_ptr<ScrollView> Toolkit::makeScrollableTextView() {
  auto scroll = std::make_shared<ScrollView>(*this);
  viewCreated(*scroll);
  auto text = std::make_shared<TextView>(*this);
  viewCreated(*text);
  scroll->setDocumentView(text);
  if (!makeDocumentView(*scroll)) scroll->setDocumentView(nullptr);
  return scroll;
}

std::shared_ptr<Button> Toolkit::makeButton(std::string title, Button::Action action) {
  auto view = std::make_shared<Button>(*this, std::move(title), std::move(action));
  viewCreated(*view);
  return view;
}

std::shared_ptr<ProgressIndicator> Toolkit::makeProgressIndicator() {
  auto view = std::make_shared<ProgressIndicator>(*this);
  viewCreated(*view);
  return view;
}

std::shared_ptr<WebView> Toolkit::makeWebView(WebsiteDataStore store) {
  auto view = std::make_shared<WebView>(*this, store);
  viewCreated(*view);
  return view;
}

std::unique_ptr<Window> Toolkit::makeWindow(Size content_size) {
  auto window = std::make_unique<Window>(*this, WindowKind::Document, content_size);
  windowCreated(*window);
  if (providesContentView()) {
    auto content = makeView();
    content->setFrame(Rect{0, 0, content_size.width, content_size.height});
    window->setContentView(content);
  }
  return window;
}

std::unique_ptr<Alert> Toolkit::makeAlert() {
  auto alert = std::make_unique<Alert>(*this);
  alertCreated(*alert);
  return alert;
}

std::optional<Image> Toolkit::symbolImage(std::string_view name) {
  if (!knowsSymbol(name)) return std::nullopt;
  return Image{false, std::string(name)};
}

void Toolkit::windowUserClosed(Window& window) { window.performClose(); }

void Toolkit::windowUserResized(Window& window, Size size) {
  size.width = std::max(size.width, window.content_min_size_.width);
  size.height = std::max(size.height, window.content_min_size_.height);
  if (size == window.content_size_) return;
  window.content_size_ = size;
  if (window.content_) window.content_->setFrame({0, 0, size.width, size.height});
}

}  // namespace kadrel::desk
