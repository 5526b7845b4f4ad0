#include "desk/desk_window.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/replace_all.h"
#include "common/utf8.h"

namespace kadrel::desk {

namespace {

constexpr double CONTENT_HEIGHT = DESK_CONTENT_SIZE.height;
constexpr Font SYSTEM_12{12, false};
constexpr Font SYSTEM_13{13, false};
constexpr Font SYSTEM_15{15, false};
constexpr Font BOLD_13{13, true};
constexpr Font BOLD_22{22, true};
constexpr double EVENT_WAIT_SECONDS = 0.5;

// How the editor follows the window: a column of fixed width, centred; the
// brief takes any extra height, what lies above it keeps to the top and the
// rest to the bottom.
constexpr unsigned CENTRED = ViewMinXMargin | ViewMaxXMargin;
constexpr unsigned TOP = CENTRED | ViewMinYMargin;
constexpr unsigned BOTTOM = CENTRED;
constexpr unsigned TALL = CENTRED | ViewHeightSizable;

struct RowSpec {
  const char* title;
  const char* default_subtitle;
  const char* symbol;
  DeskAction action;
  double top;  // measured down from the content's top edge
  char mnemonic;  // with Alt, presses the row's button
};

constexpr std::array<RowSpec, 3> ROW_SPECS{{
    {"Style reference", "One video to guide the pacing", "film", DeskAction::ChooseReference, 225, 'S'},
    {"Footage", "1\u201324 original clips", "rectangle.stack", DeskAction::ChooseFootage, 284, 'F'},
    {"Output folder", "Where to save the finished edits", "folder", DeskAction::ChooseOutput, 343, 'O'},
}};

// The mnemonics of the rest of the window, none shared with the rows'.
constexpr char BRIEF_MNEMONIC = 'E';
constexpr char REVIEW_MNEMONIC = 'R';
constexpr char SEND_MNEMONIC = 't';
constexpr char CREATE_MNEMONIC = 'C';

std::shared_ptr<Label> addLabel(Toolkit& toolkit, View& parent, std::string text, Rect frame, Font font,
                                unsigned autoresizing, Colour colour = Colour::Label) {
  auto label = toolkit.makeLabel(std::move(text));
  label->setFont(font);
  label->setTextColour(colour);
  label->setFrame(frame);
  label->setAutoresizingMask(autoresizing);
  parent.addSubview(label);
  return label;
}

void addCard(Toolkit& toolkit, View& parent, Rect frame, unsigned autoresizing) {
  auto card = toolkit.makeBox();
  card->setBorderWidth(0);
  card->setCornerRadius(14);
  card->setFillColour(Colour::ControlBackground);
  card->setBorderColour(Colour::Separator);
  card->setBorderWidth(0.5);
  card->setFrame(frame);
  card->setAutoresizingMask(autoresizing);
  parent.addSubview(card);
}

// The title without its trailing ellipses: "Choose…" reads "Choose".
std::string withoutTrailingEllipsis(std::string title) {
  static constexpr std::string_view ellipsis = "\u2026";
  while (title.ends_with(ellipsis)) title.resize(title.size() - ellipsis.size());
  return title;
}

KeyEquivalent command(const char* key, unsigned modifiers = CommandModifier) { return {key, modifiers}; }

HelpPage helpPage() {
  const std::string show_folder(systemText(SystemText::ShowFolder));
  const std::string send(systemText(SystemText::SendTitle));
  return {
      "Kadrel Help",
      {
          "Kadrel makes five short-video drafts, one each for Instagram, TikTok, Facebook, YouTube and X, from a "
          "short brief, one style-reference video and 1\u201324 footage clips. Everything happens on this computer; "
          "nothing is published.",
          "1. Write the brief: the story, the audience, the pace and the language (English or Thai), at most 8192 "
          "bytes. A Thai letter takes three bytes; the size shows once the brief nears the limit.",
          "2. Choose the style reference: one video whose cutting rhythm the drafts follow.",
          "3. Choose 1\u201324 footage clips (MOV, MP4 or M4V files).",
          "4. Choose the output folder. Each run makes a new Kadrel-\u2026 folder in it.",
          "5. Create five cuts (Ctrl+Return). The run can be cancelled with Cancel or Escape; its folder is then "
          "left without Ready.txt.",
          "Review shows the drafts with their cut lists, texts and editing guide in this window; " + show_folder +
              " opens the run folder. " + send + " opens one draft or all five in the editor.",
          "The same run works on the command line: kadrel --preview BRIEF OUTPUT_DIR REFERENCE FOOTAGE\u2026",
      },
  };
}

MainMenu mainMenu(Window& window) {
  MainMenu menu;
  menu.sections = {
      {
          {MENU_SHORTCUTS, MenuCommand::ShowShortcuts, command("?")},
          {MENU_HELP, MenuCommand::ShowHelp, command("F1", NoModifier)},
          {MENU_ABOUT, MenuCommand::ShowAbout, std::nullopt},
      },
      {
          {MENU_QUIT, MenuCommand::Close, command("q"), &window},
      },
  };
  menu.keys = {
      {"Undo", MenuCommand::Undo, command("z")},
      {"Redo", MenuCommand::Redo, command("z", CommandModifier | ShiftModifier)},
      {"Cut", MenuCommand::Cut, command("x")},
      {"Copy", MenuCommand::Copy, command("c")},
      {"Paste", MenuCommand::Paste, command("v")},
      {"Select All", MenuCommand::SelectAll, command("a")},
      {"Minimize", MenuCommand::Miniaturize, command("m")},
      {"Close", MenuCommand::Close, command("w")},
  };
  menu.shortcuts = {
      {"Making cuts",
       {
           {command(KEY_RETURN), CREATE_TITLE},
           {command(KEY_ESCAPE, NoModifier), "Cancel the run"},
           {command(KEY_ESCAPE, NoModifier), "Back to the editor from the review"},
       }},
      {"Brief",
       {
           {command("z"), "Undo"},
           {command("z", CommandModifier | ShiftModifier), "Redo"},
           {command("x"), "Cut"},
           {command("c"), "Copy"},
           {command("v"), "Paste"},
           {command("a"), "Select all"},
       }},
      {"Window",
       {
           {command("F10", NoModifier), "Open the main menu"},
           {command("?"), "Keyboard shortcuts"},
           {command("F1", NoModifier), "Help"},
           {command("m"), "Minimize the window"},
           {command("w"), "Close the window"},
           {command("q"), "Quit"},
       }},
  };
  menu.about = {WINDOW_TITLE, std::string(programVersion()), LICENCE, ABOUT_COMMENTS};
  menu.help = helpPage();
  return menu;
}

}  // namespace

class KadrelDeskDelegate::TableBorrow {
 public:
  explicit TableBorrow(KadrelDeskDelegate& owner) : owner_(owner) {
    if (owner_.table_borrowed_) {
      std::fputs("the desk action table is already in use\n", stderr);
      std::abort();
    }
    owner_.table_borrowed_ = true;
  }
  ~TableBorrow() { owner_.table_borrowed_ = false; }
  TableBorrow(const TableBorrow&) = delete;
  TableBorrow& operator=(const TableBorrow&) = delete;

 private:
  KadrelDeskDelegate& owner_;
};

std::string_view programVersion() { return KADREL_VERSION; }

std::size_t briefBytes(std::string_view typed) {
  return is_valid_utf8(typed) ? trim_unicode(typed).size() : typed.size();
}

std::string briefSizeText(std::string_view typed, std::size_t limit) {
  const std::size_t bytes = briefBytes(typed);
  if (limit == 0 || bytes + BRIEF_SIZE_SHOWN_WITHIN < limit) return "";
  const std::string line = replace_all(bytes > limit ? BRIEF_SIZE_OVER : BRIEF_SIZE, "{bytes}", std::to_string(bytes));
  return replace_all(line, "{limit}", std::to_string(limit));
}

KadrelDeskDelegate::KadrelDeskDelegate(std::shared_ptr<TextView> text_view, std::shared_ptr<Label> placeholder,
                                       std::shared_ptr<Label> brief_size)
    : text_view_(std::move(text_view)), placeholder_(std::move(placeholder)), brief_size_(std::move(brief_size)) {}

void KadrelDeskDelegate::kadrelPress(Button& sender) {
  if (pending_ != NO_ACTION) return;
  TableBorrow borrow(*this);
  const long tag = sender.tag();
  if (tag >= 0 && static_cast<std::size_t>(tag) < actions_.size()) pending_ = actions_[static_cast<std::size_t>(tag)];
}

void KadrelDeskDelegate::textDidChange(TextView& view) {
  // Any text hides the hint, white space included.
  placeholder_->setHidden(!view.string().empty());
  const std::string size = briefSizeText(view.string(), brief_limit_);
  if (size != brief_size_->string()) brief_size_->setString(size);
  if (brief_size_->isHidden() != size.empty()) brief_size_->setHidden(size.empty());
}

void KadrelDeskDelegate::setBriefLimit(std::size_t bytes) {
  brief_limit_ = bytes;
  textDidChange(*text_view_);
}

bool KadrelDeskDelegate::windowShouldClose(Window&) {
  if (!holds_closes_) return true;
  close_requested_ = true;
  return false;
}

void KadrelDeskDelegate::windowWillClose(Window&) { pending_ = static_cast<std::uint8_t>(DeskAction::WindowClosed); }

long KadrelDeskDelegate::appendAction(DeskAction action) {
  TableBorrow borrow(*this);
  actions_.push_back(static_cast<std::uint8_t>(action));
  return static_cast<long>(actions_.size() - 1);
}

void KadrelDeskDelegate::truncateActions(std::size_t count) {
  TableBorrow borrow(*this);
  if (count < actions_.size()) actions_.resize(count);
}

std::shared_ptr<Button> addActionButton(KadrelDeskDelegate& delegate, View& parent, DeskAction action,
                                        std::string title, std::optional<std::string_view> symbol, Rect frame,
                                        unsigned autoresizing) {
  KadrelDeskDelegate* target = &delegate;
  auto button = parent.toolkit().makeButton(std::move(title), [target](Button& sender) { target->kadrelPress(sender); });
  button->setTag(delegate.appendAction(action));
  if (symbol) {
    if (auto image = parent.toolkit().symbolImage(*symbol)) {
      button->setImage(std::move(image));
      button->setImagePosition(ImagePosition::Leading);
    }
  }
  button->setFrame(frame);
  button->setAutoresizingMask(autoresizing);
  parent.addSubview(button);
  return button;
}

DeskWindow::DeskWindow(Toolkit& toolkit) : toolkit_(toolkit) {}

DeskWindow::~DeskWindow() {
  if (window_) window_->setDelegate(nullptr);
}

std::expected<std::unique_ptr<DeskWindow>, std::string> DeskWindow::create(Toolkit& toolkit) {
  std::unique_ptr<DeskWindow> desk(new DeskWindow(toolkit));
  desk->window_ = toolkit.makeWindow(DESK_CONTENT_SIZE);
  Window& window = *desk->window_;
  window.setReleasedWhenClosed(false);
  window.setTitle(WINDOW_TITLE);
  window.setTitleVisible(false);
  window.setTitlebarAppearsTransparent(true);

  std::shared_ptr<View> content = window.contentView();
  if (!content) return std::unexpected(NEEDS_CONTENT_VIEW);
  window.setContentMinSize(DESK_CONTENT_SIZE);

  auto icon = toolkit.makeImageView();
  icon->setImage(toolkit.applicationIconImage());
  icon->setFrame({21, 483, 40, 40});
  icon->setAutoresizingMask(TOP);
  content->addSubview(icon);
  addLabel(toolkit, *content, WINDOW_TITLE, {68, 487, 108, 30}, BOLD_22, TOP);
  addCard(toolkit, *content, {22, 317, 520, 147}, TALL);
  addCard(toolkit, *content, {22, 124, 520, 177}, BOTTOM);
  auto heading = addLabel(toolkit, *content, BRIEF_HEADING, {38, 429, 144, 20}, BOLD_13, TOP);
  auto platforms =
      addLabel(toolkit, *content, PLATFORM_LINE, {190, 430, 335, 18}, SYSTEM_12, TOP, Colour::SecondaryLabel);
  platforms->setAlignment(TextAlignment::Right);
  auto placeholder =
      addLabel(toolkit, *content, BRIEF_PLACEHOLDER, {38, 394, 480, 24}, SYSTEM_15, TOP, Colour::PlaceholderText);
  placeholder->setAccessibilityElement(false);
  desk->placeholder_ = placeholder;

  // The editor leaves a line at the card's foot for the brief's size near its limit.
  auto scroll = toolkit.makeScrollableTextView();
  scroll->setFrame({35, 337, 494, 81});
  scroll->setAutoresizingMask(TALL);
  scroll->setBorderType(BorderType::None);
  scroll->setDrawsBackground(false);
  scroll->setAutohidesScrollers(true);
  std::shared_ptr<View> document = scroll->documentView();
  if (!document || document->kind() != ViewKind::TextView) return std::unexpected(NO_BRIEF_EDITOR);
  auto text_view = std::static_pointer_cast<TextView>(document);
  text_view->setRichText(false);
  text_view->setImportsGraphics(false);
  text_view->setAllowsUndo(true);
  text_view->setDrawsBackground(false);
  text_view->setTextColour(Colour::Text);
  text_view->setInsertionPointColour(Colour::Accent);
  text_view->setFont(SYSTEM_15);
  text_view->setAccessibilityLabel(BRIEF_HEADING);
  content->addSubview(scroll);
  heading->setMnemonic(BRIEF_MNEMONIC, text_view);

  auto brief_size = addLabel(toolkit, *content, "", {285, 320, 244, 15}, Font{11, false}, BOTTOM, Colour::SecondaryLabel);
  brief_size->setAlignment(TextAlignment::Right);
  brief_size->setHidden(true);
  desk->brief_size_ = brief_size;

  desk->delegate_ = std::make_unique<KadrelDeskDelegate>(text_view, placeholder, brief_size);
  KadrelDeskDelegate& delegate = *desk->delegate_;
  window.setDelegate(&delegate);
  text_view->setDelegate(&delegate);
  window.setInitialFirstResponder(text_view);

  auto badge =
      addLabel(toolkit, *content, PREVIEW_BADGE, {350, 493, 176, 18}, SYSTEM_12, TOP, Colour::SecondaryLabel);
  badge->setAlignment(TextAlignment::Right);

  for (std::size_t i = 0; i < ROW_SPECS.size(); ++i) {
    const RowSpec& spec = ROW_SPECS[i];
    const double t = spec.top;
    DeskRow& row = desk->rows_[i];
    row.title = spec.title;
    row.default_subtitle = spec.default_subtitle;
    if (t > ROW_SPECS.front().top) {
      auto separator = toolkit.makeBox();
      separator->setBorderWidth(0);
      separator->setCornerRadius(0);
      separator->setFillColour(Colour::Separator);
      separator->setFrame({72, CONTENT_HEIGHT - t - 0.5, 454, 0.5});
      separator->setAutoresizingMask(BOTTOM);
      content->addSubview(separator);
    }
    auto row_icon = toolkit.makeImageView();
    row_icon->setImage(toolkit.symbolImage(spec.symbol));
    row_icon->setContentTintColour(Colour::Accent);
    row_icon->setScalesProportionally(true);
    row_icon->setAccessibilityElement(false);
    row_icon->setFrame({39, CONTENT_HEIGHT - (t + 18) - 22, 22, 22});
    row_icon->setAutoresizingMask(BOTTOM);
    content->addSubview(row_icon);
    row.title_label =
        addLabel(toolkit, *content, spec.title, {72, CONTENT_HEIGHT - (t + 10) - 19, 326, 19}, BOLD_13, BOTTOM);
    row.value_label = addLabel(toolkit, *content, "", {72, CONTENT_HEIGHT - (t + 30) - 19, 340, 19}, SYSTEM_12,
                               BOTTOM, Colour::SecondaryLabel);
    row.value_label->setLineBreakMode(LineBreak::TruncateMiddle);
    row.choose_button = addActionButton(delegate, *content, spec.action, CHOOSE_TITLE, std::nullopt,
                                        {423, CONTENT_HEIGHT - (t + 14) - 32, 105, 32}, BOTTOM);
    row.title_label->setMnemonic(spec.mnemonic, row.choose_button);
  }

  auto status = toolkit.makeWrappingLabel("");
  status->setTextColour(Colour::SecondaryLabel);
  status->setFont(SYSTEM_13);
  status->setMaximumNumberOfLines(2);
  status->setFrame({25, 71, 514, 36});
  status->setAutoresizingMask(BOTTOM);
  content->addSubview(status);
  desk->status_label_ = status;

  desk->review_button_ = addActionButton(delegate, *content, DeskAction::Review, REVIEW_TITLE, "play.rectangle",
                                         {22, 25, 103, 40}, BOTTOM);
  desk->review_button_->setMnemonic(REVIEW_MNEMONIC);
  desk->send_button_ = addActionButton(delegate, *content, DeskAction::SendToEditor, std::string(SEND_TITLE),
                                       "arrow.up.forward.square", {135, 25, 158, 40}, BOTTOM);
  desk->send_button_->setMnemonic(SEND_MNEMONIC);
  auto create = addActionButton(delegate, *content, DeskAction::CreateCuts, CREATE_TITLE, "scissors",
                                {354, 24, 188, 42}, BOTTOM);
  create->setControlSize(ControlSize::Large);
  create->setBezelColour(Colour::Accent);
  create->setKeyEquivalent(KEY_RETURN);
  create->setKeyEquivalentModifierMask(CommandModifier);
  create->setToolTip(std::string(CREATE_TOOL_TIP));
  create->setMnemonic(CREATE_MNEMONIC);
  desk->create_button_ = create;

  desk->refresh("", "", "", FIRST_STATUS, false, false);

  toolkit.setMainMenu(mainMenu(window));
  window.center();
  window.makeKeyAndOrderFront();
  return desk;
}

void DeskWindow::refresh(std::string_view reference_name, std::string_view footage_label,
                         std::string_view output_name, std::string_view status, bool can_create, bool has_result) {
  const std::array<std::string_view, 3> names{reference_name, footage_label, output_name};
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    DeskRow& row = rows_[i];
    const std::string value = names[i].empty() ? row.default_subtitle : std::string(names[i]);
    row.value_label->setString(value);
    row.value_label->setToolTip(value);
    const std::string title = names[i].empty() ? CHOOSE_TITLE : CHANGE_TITLE;
    row.choose_button->setTitle(title);
    row.choose_button->setAccessibilityLabel(withoutTrailingEllipsis(title) + " " + row.title);
  }
  status_label_->setString(std::string(status));
  status_label_->setToolTip(std::string(status));
  create_button_->setEnabled(can_create);
  review_button_->setEnabled(has_result);
  send_button_->setEnabled(has_result);
}

DeskAction DeskWindow::nextAction() {
  while (delegate_->pending() == NO_ACTION) {
    toolkit_.dispatchNextEvent(EVENT_WAIT_SECONDS);
  }
  const std::uint8_t code = delegate_->pending();
  if (code != static_cast<std::uint8_t>(DeskAction::WindowClosed)) delegate_->setPending(NO_ACTION);
  return static_cast<DeskAction>(code);
}

std::string DeskWindow::briefText() const { return delegate_->textView().string(); }

void DeskWindow::focusBrief() {
  // The editor is not in the window while the review layout is shown.
  if (window_->isVisible()) window_->makeFirstResponder(delegate_->textViewHandle());
}

}  // namespace kadrel::desk
