#include "desk/desk_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "desk/toolkit_scripted.h"

namespace kadrel::desk {

void PrintTo(const Rect& r, std::ostream* os) { *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")"; }

namespace {

using Step = ScriptStep;

std::unique_ptr<DeskWindow> makeDesk(ScriptedToolkit& toolkit) {
  auto desk = DeskWindow::create(toolkit);
  EXPECT_TRUE(desk.has_value()) << (desk ? "" : desk.error());
  return desk ? std::move(*desk) : nullptr;
}

const View* findLabel(const View& root, std::string_view text) {
  if (root.kind() == ViewKind::Label && static_cast<const Label&>(root).string() == text) return &root;
  for (const auto& child : root.subviews()) {
    if (const View* found = findLabel(*child, text)) return found;
  }
  return nullptr;
}

TEST(DeskWindowTest, LaysOutTheEditorInContentCoordinates) {
  ScriptedToolkit toolkit;
  auto desk = makeDesk(toolkit);
  ASSERT_TRUE(desk);
  const View& content = *desk->window().contentView();
  EXPECT_EQ(desk->window().contentSize(), DESK_CONTENT_SIZE);
  EXPECT_EQ(desk->window().title(), "Kadrel");
  EXPECT_FALSE(desk->window().titleVisible());
  EXPECT_FALSE(desk->window().releasedWhenClosed());
  EXPECT_TRUE(desk->window().isVisible());

  // Every fixed text is there, inside the window, and no two texts or controls overlap.
  const char* texts[] = {
      "Kadrel", "Editing brief", "Instagram  \u00b7  TikTok  \u00b7  Facebook  \u00b7  YouTube  \u00b7  X",
      "Describe the story, audience, pace and language\u2026", "Free preview", "Style reference", "Footage",
      "Output folder", "One video to guide the pacing", "1\u201324 original clips",
      "Where to save the finished edits", "Choose your videos and a destination.",
  };
  const Rect bounds{0, 0, DESK_CONTENT_SIZE.width, DESK_CONTENT_SIZE.height};
  auto inside = [](const Rect& r, const Rect& outer) {
    return r.x >= outer.x && r.y >= outer.y && r.x + r.width <= outer.x + outer.width &&
           r.y + r.height <= outer.y + outer.height;
  };
  auto overlap = [](const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  for (const char* text : texts) {
    const View* label = findLabel(content, text);
    ASSERT_NE(label, nullptr) << text << "\n" << ScriptedToolkit::describe(content);
    EXPECT_TRUE(inside(label->frame(), bounds)) << text;
  }
  std::vector<const View*> parts;
  std::vector<Rect> cards;
  for (const auto& child : content.subviews()) {
    if (child->kind() == ViewKind::Box && child->frame().height > 1) cards.push_back(child->frame());
    // The placeholder lies under the editor on purpose: it shows through while the brief is empty.
    if (child->kind() == ViewKind::Box || child.get() == &desk->placeholder()) continue;
    EXPECT_TRUE(inside(child->frame(), bounds)) << ScriptedToolkit::describe(*child);
    parts.push_back(child.get());
  }
  for (std::size_t i = 0; i < parts.size(); ++i)
    for (std::size_t j = i + 1; j < parts.size(); ++j)
      EXPECT_FALSE(overlap(parts[i]->frame(), parts[j]->frame()))
          << ScriptedToolkit::describe(*parts[i]) << ScriptedToolkit::describe(*parts[j]);
  // The brief and the three rows each sit inside their card; the rows go down in their order.
  ASSERT_EQ(cards.size(), 2u);
  const auto& rows = desk->rows();
  double above = DESK_CONTENT_SIZE.height;
  for (const DeskRow& row : rows) {
    for (const View* part : {static_cast<const View*>(row.title_label.get()), static_cast<const View*>(row.value_label.get()),
                             static_cast<const View*>(row.choose_button.get())})
      EXPECT_TRUE(inside(part->frame(), cards[1])) << row.title;
    EXPECT_LT(row.title_label->frame().y + row.title_label->frame().height, above) << row.title;
    EXPECT_GT(row.title_label->frame().y, row.value_label->frame().y) << row.title << ": the title above its value";
    above = row.value_label->frame().y;
  }
  for (const auto& child : content.subviews()) {
    if (child->kind() == ViewKind::ScrollView) {
      EXPECT_TRUE(inside(child->frame(), cards[0]));
    }
  }

  // Buttons in creation order: tags follow it, the action table maps them.
  struct ButtonRow {
    Button* button;
    long tag;
    const char* symbol;
  };
  const ButtonRow buttons[] = {
      {rows[0].choose_button.get(), 0, ""},
      {rows[1].choose_button.get(), 1, ""},
      {rows[2].choose_button.get(), 2, ""},
      {&desk->reviewButton(), 3, "play.rectangle"},
      {&desk->sendButton(), 4, "arrow.up.forward.square"},
      {&desk->createButton(), 5, "scissors"},
  };
  for (const ButtonRow& row : buttons) {
    EXPECT_EQ(row.button->tag(), row.tag) << row.button->title();
    EXPECT_EQ(row.button->image() ? row.button->image()->symbol : "", row.symbol) << row.button->title();
    EXPECT_EQ(row.button->imagePosition(), *row.symbol ? ImagePosition::Leading : ImagePosition::None);
  }
  EXPECT_EQ(desk->delegate().actionCount(), 6u);
  EXPECT_EQ(desk->createButton().keyEquivalent(), (KeyEquivalent{KEY_RETURN, CommandModifier}));
  EXPECT_EQ(desk->createButton().toolTip(), systemText(SystemText::CreateToolTip));
  EXPECT_EQ(desk->createButton().controlSize(), ControlSize::Large);

  // Separators sit between the rows only; the icons carry the rows' symbols.
  std::vector<Rect> separators;
  std::vector<std::string> icons;
  for (const auto& child : content.subviews()) {
    if (child->kind() == ViewKind::Box && child->frame().height == 0.5) separators.push_back(child->frame());
    if (child->kind() == ViewKind::ImageView) {
      const auto& image = static_cast<const ImageView&>(*child).image();
      icons.push_back(image && image->application_icon ? "app" : image ? image->symbol : "none");
    }
  }
  // One line between each two rows, clear of both.
  ASSERT_EQ(separators.size(), 2u);
  for (std::size_t i = 0; i < separators.size(); ++i) {
    EXPECT_LT(separators[i].y, rows[i].value_label->frame().y) << i;
    EXPECT_GT(separators[i].y, rows[i + 1].title_label->frame().y + rows[i + 1].title_label->frame().height) << i;
  }
  // The three action buttons stand in one row under the status text: Review, the hand-off, Create.
  const Rect status = desk->statusLabel().frame();
  const Rect review = desk->reviewButton().frame(), send = desk->sendButton().frame(),
             create = desk->createButton().frame();
  EXPECT_LT(review.x + review.width, send.x);
  EXPECT_LT(send.x + send.width, create.x);
  for (const Rect& button : {review, send, create}) EXPECT_LE(button.y + button.height, status.y);
  EXPECT_EQ(icons, (std::vector<std::string>{"app", "film", "rectangle.stack", "folder"}));

  // The editor lies above the placeholder, so the hint shows through it.
  std::size_t placeholder_at = 0, editor_at = 0;
  for (std::size_t i = 0; i < content.subviews().size(); ++i) {
    if (content.subviews()[i].get() == &desk->placeholder()) placeholder_at = i;
    if (content.subviews()[i]->kind() == ViewKind::ScrollView) {
      editor_at = i;
      EXPECT_TRUE(overlap(content.subviews()[i]->frame(), desk->placeholder().frame()));
    }
  }
  EXPECT_LT(placeholder_at, editor_at);
  EXPECT_FALSE(desk->placeholder().isAccessibilityElement());
  EXPECT_EQ(desk->delegate().textView().accessibilityLabel(), "Editing brief");
  EXPECT_FALSE(desk->delegate().textView().isRichText());
  EXPECT_TRUE(desk->delegate().textView().allowsUndo());
  EXPECT_EQ(desk->window().initialFirstResponder().get(), &desk->delegate().textView());
}

TEST(DeskWindowTest, RefreshShowsNamesTitlesAndEnabledStates) {
  ScriptedToolkit toolkit;
  auto desk = makeDesk(toolkit);
  ASSERT_TRUE(desk);
  const auto& rows = desk->rows();
  struct Case {
    const char* reference;
    const char* footage;
    const char* output;
    bool can_create;
    bool has_result;
  };
  const Case cases[] = {
      {"", "", "", false, false},
      {"ref.mov", "", "", false, false},
      {"ref.mov", "3 clips \u00b7 beach-at-dawn-with-a-very-long-name-indeed-take-07-final.mov", "Drafts", true, true},
      {"", "one.mp4", "Drafts", false, true},
  };
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    desk->refresh(c.reference, c.footage, c.output, "Status text", c.can_create, c.has_result);
    const std::array<std::string, 3> names{c.reference, c.footage, c.output};
    for (std::size_t i = 0; i < 3; ++i) {
      const bool chosen = !names[i].empty();
      const std::string value = chosen ? names[i] : rows[i].default_subtitle;
      EXPECT_EQ(rows[i].value_label->string(), value) << "case " << n << " row " << i;
      EXPECT_EQ(rows[i].value_label->toolTip(), value) << "case " << n << " row " << i;
      EXPECT_EQ(rows[i].value_label->lineBreakMode(), LineBreak::TruncateMiddle);
      EXPECT_EQ(rows[i].choose_button->title(), chosen ? "Change\u2026" : "Choose\u2026") << "case " << n;
      EXPECT_EQ(rows[i].choose_button->accessibilityLabel(), (chosen ? "Change " : "Choose ") + rows[i].title)
          << "case " << n;
    }
    EXPECT_EQ(desk->statusLabel().string(), "Status text");
    EXPECT_EQ(desk->statusLabel().toolTip(), "Status text");
    EXPECT_EQ(desk->createButton().isEnabled(), c.can_create) << "case " << n;
    EXPECT_EQ(desk->reviewButton().isEnabled(), c.has_result) << "case " << n;
    EXPECT_EQ(desk->sendButton().isEnabled(), c.has_result) << "case " << n;
  }
  EXPECT_EQ(rows[0].choose_button->accessibilityLabel(), "Choose Style reference");
}

TEST(DeskWindowTest, CollectsOneActionAtATime) {
  ScriptedToolkit toolkit;
  auto desk = makeDesk(toolkit);
  ASSERT_TRUE(desk);
  desk->refresh("a", "", "", "", true, true);
  Button& footage = *desk->rows()[1].choose_button;
  Button& create = desk->createButton();

  toolkit.queue({Step::press("Change\u2026"), Step::press("Review"), Step::press(std::string(SEND_TITLE)),
                 Step::pressKey({KEY_RETURN, CommandModifier})});
  EXPECT_EQ(desk->nextAction(), DeskAction::ChooseReference);

  // A second press before the first is collected is dropped.
  footage.performClick();
  create.performClick();
  EXPECT_EQ(desk->delegate().pending(), static_cast<std::uint8_t>(DeskAction::ChooseFootage));
  EXPECT_EQ(desk->nextAction(), DeskAction::ChooseFootage);

  // A tag outside the table does nothing.
  auto stray = toolkit.makeButton("Stray", [&](Button& b) { desk->delegate().kadrelPress(b); });
  stray->setTag(40);
  stray->performClick();
  EXPECT_EQ(desk->delegate().pending(), NO_ACTION);

  // Disabled buttons do not press.
  desk->refresh("a", "b", "c", "", false, false);
  create.performClick();
  EXPECT_EQ(desk->delegate().pending(), NO_ACTION);
  desk->refresh("a", "b", "c", "", true, true);
  EXPECT_EQ(desk->nextAction(), DeskAction::Review);
  EXPECT_EQ(desk->nextAction(), DeskAction::SendToEditor);
  EXPECT_EQ(desk->nextAction(), DeskAction::CreateCuts) << "Command-Return presses Create";

  // Closing replaces what is pending and then stays.
  footage.performClick();
  desk->window().performClose();
  EXPECT_EQ(desk->nextAction(), DeskAction::WindowClosed);
  EXPECT_EQ(desk->nextAction(), DeskAction::WindowClosed);
  create.performClick();
  EXPECT_EQ(desk->nextAction(), DeskAction::WindowClosed);
  EXPECT_FALSE(desk->window().isVisible());
}

TEST(DeskWindowTest, QuitFromTheMenuClosesTheWindow) {
  ScriptedToolkit toolkit;
  auto desk = makeDesk(toolkit);
  ASSERT_TRUE(desk);
  toolkit.queue({Step::menu("Quit")});
  EXPECT_EQ(desk->nextAction(), DeskAction::WindowClosed);
  EXPECT_TRUE(toolkit.mismatches.empty());
}

std::string keyText(const std::optional<KeyEquivalent>& key) {
  if (!key) return "-";
  std::string text;
  if ((key->modifiers & CommandModifier) != 0) text += "Ctrl+";
  if ((key->modifiers & ShiftModifier) != 0) text += "Shift+";
  return text + (key->key == KEY_RETURN ? "Return" : key->key == KEY_ESCAPE ? "Esc" : key->key);
}

TEST(DeskWindowTest, ThePrimaryMenuAndTheKeys) {
  ScriptedToolkit toolkit;
  auto desk = makeDesk(toolkit);
  ASSERT_TRUE(desk);
  const MainMenu& menu = toolkit.main_menu;
  std::vector<std::string> lines;
  for (const auto& section : menu.sections) {
    for (const auto& item : section) lines.push_back(item.title + " " + keyText(item.key));
    lines.push_back("--");
  }
  for (const auto& item : menu.keys) lines.push_back(item.title + " " + keyText(item.key));
  EXPECT_EQ(lines, (std::vector<std::string>{"Keyboard Shortcuts Ctrl+?", "Help F1", "About Kadrel -", "--",
                                             "Quit Ctrl+q", "--", "Undo Ctrl+z", "Redo Ctrl+Shift+z", "Cut Ctrl+x",
                                             "Copy Ctrl+c", "Paste Ctrl+v", "Select All Ctrl+a", "Minimize Ctrl+m",
                                             "Close Ctrl+w"}));
  // Every key with an item is in the window of keyboard shortcuts, and so are the buttons' keys.
  std::vector<std::string> listed;
  for (const auto& group : menu.shortcuts)
    for (const auto& shortcut : group.shortcuts) listed.push_back(keyText(shortcut.key));
  for (const auto& item : menu.keys) EXPECT_NE(std::count(listed.begin(), listed.end(), keyText(item.key)), 0) << item.title;
  for (const auto& section : menu.sections)
    for (const auto& item : section)
      if (item.key) {
        EXPECT_NE(std::count(listed.begin(), listed.end(), keyText(item.key)), 0) << item.title;
      }
  for (const char* key : {"Ctrl+Return", "Esc", "F10"}) EXPECT_NE(std::count(listed.begin(), listed.end(), key), 0) << key;

  EXPECT_EQ(menu.about.name, "Kadrel");
  EXPECT_EQ(menu.about.version, programVersion());
  EXPECT_FALSE(programVersion().empty());
  EXPECT_EQ(menu.about.licence, "MIT");
  ASSERT_FALSE(menu.help.paragraphs.empty());
  EXPECT_EQ(menu.help.title, "Kadrel Help");

  toolkit.queue({Step::menu("Keyboard Shortcuts"), Step::menu("Help"), Step::menu("About Kadrel"), Step::menu("Close")});
  EXPECT_EQ(desk->nextAction(), DeskAction::WindowClosed);
  EXPECT_EQ(toolkit.menu_panels, (std::vector<std::string>{"shortcuts", "help", "about"}));
}

TEST(DeskWindowTest, MnemonicsAreUniqueAndPointAtTheirControls) {
  ScriptedToolkit toolkit;
  auto desk = makeDesk(toolkit);
  ASSERT_TRUE(desk);
  std::string letters;
  auto take = [&](char letter, const std::string& text, const std::string& what) {
    ASSERT_NE(letter, 0) << what;
    EXPECT_NE(text.find(letter), std::string::npos) << what << ": the letter is in its text";
    EXPECT_EQ(letters.find(static_cast<char>(std::tolower(letter))), std::string::npos) << what << " shares its letter";
    letters += static_cast<char>(std::tolower(letter));
  };
  for (const DeskRow& row : desk->rows()) {
    take(row.title_label->mnemonic(), row.title_label->string(), row.title);
    EXPECT_EQ(row.title_label->mnemonicTarget().lock().get(), row.choose_button.get()) << row.title;
  }
  for (const auto& child : desk->window().contentView()->subviews()) {
    if (child->kind() != ViewKind::Label) continue;
    const auto& label = static_cast<const Label&>(*child);
    if (label.string() != "Editing brief") continue;
    take(label.mnemonic(), label.string(), "the brief's heading");
    EXPECT_EQ(label.mnemonicTarget().lock().get(), &desk->delegate().textView());
  }
  for (Button* button : {&desk->reviewButton(), &desk->sendButton(), &desk->createButton()})
    take(button->mnemonic(), button->title(), button->title());
  EXPECT_EQ(letters.size(), 7u);
}

TEST(DeskWindowTest, AlertButtonsTakeTheirFirstFreeLetter) {
  ScriptedToolkit toolkit;
  auto alert = toolkit.makeAlert();
  for (const char* title : {"Cancel", "All five", "Instagram", "TikTok", "Facebook", "YouTube", "X", "Cut", "..."})
    alert->addButtonWithTitle(title);
  std::string letters;
  for (const auto& button : alert->buttons()) letters += button->mnemonic() != 0 ? button->mnemonic() : '-';
  EXPECT_EQ(letters, "CAITFYXu-");
}

TEST(DeskWindowTest, ALargerWindowCentresTheEditorAndGivesTheBriefTheHeight) {
  ScriptedToolkit toolkit;
  auto desk = makeDesk(toolkit);
  ASSERT_TRUE(desk);
  const View& content = *desk->window().contentView();
  EXPECT_EQ(desk->window().contentMinSize(), DESK_CONTENT_SIZE);
  std::vector<Rect> before;
  for (const auto& child : content.subviews()) before.push_back(child->frame());
  const View* brief = nullptr;
  for (const auto& child : content.subviews())
    if (child->kind() == ViewKind::ScrollView) brief = child.get();
  ASSERT_NE(brief, nullptr);
  const Rect brief_before = brief->frame();

  struct Case {
    Size asked;
    Size laid_out;  // never below the minimum
  };
  const Case cases[] = {{{900, 700}, {900, 700}}, {{564, 800}, {564, 800}}, {{400, 300}, {564, 526}}, {{564, 526}, {564, 526}}};
  for (const Case& c : cases) {
    toolkit.resizeMainWindow(c.asked);
    EXPECT_EQ(desk->window().contentSize(), c.laid_out) << c.asked.width << "x" << c.asked.height;
    EXPECT_EQ(content.frame(), (Rect{0, 0, c.laid_out.width, c.laid_out.height}));
    const double dx = (c.laid_out.width - DESK_CONTENT_SIZE.width) / 2, dy = c.laid_out.height - DESK_CONTENT_SIZE.height;
    for (std::size_t i = 0; i < content.subviews().size(); ++i) {
      const View& child = *content.subviews()[i];
      const Rect& was = before[i];
      const Rect now = child.frame();
      EXPECT_DOUBLE_EQ(now.x, was.x + dx) << ScriptedToolkit::describe(child) << " keeps in the centred column";
      EXPECT_DOUBLE_EQ(now.width, was.width) << ScriptedToolkit::describe(child);
      // What reaches the brief's top (the hint over it included): up by the extra
      // height; what lies below: in place; the brief and its card grow.
      const bool above = was.y + was.height >= brief_before.y + brief_before.height;
      const bool grows = (child.autoresizingMask() & ViewHeightSizable) != 0;
      if (grows) {
        EXPECT_DOUBLE_EQ(now.height, was.height + dy) << ScriptedToolkit::describe(child);
        EXPECT_DOUBLE_EQ(now.y, was.y) << ScriptedToolkit::describe(child);
      } else {
        EXPECT_DOUBLE_EQ(now.height, was.height) << ScriptedToolkit::describe(child);
        EXPECT_DOUBLE_EQ(now.y, was.y + (above ? dy : 0)) << ScriptedToolkit::describe(child);
      }
    }
  }
}

TEST(DeskWindowTest, TheBriefShowsItsSizeNearTheLimit) {
  const std::size_t limit = 8192;
  const struct {
    std::string typed;
    std::string shown;
  } cases[] = {
      {"", ""},
      {std::string(limit - 1025, 'b'), ""},
      {std::string(limit - 1024, 'b'), "7168 of 8192 bytes"},
      {"  " + std::string(limit, 'b') + "\n", "8192 of 8192 bytes"},
      {std::string(9000, 'b'), "9000 of 8192 bytes: too long"},
      // Thai letters take three bytes each: 2731 of them pass the limit.
      {[] { std::string t; for (int i = 0; i < 2731; ++i) t += "\u0e01"; return t; }(), "8193 of 8192 bytes: too long"},
  };
  for (const auto& c : cases) EXPECT_EQ(briefSizeText(c.typed, limit), c.shown) << c.typed.size();
  EXPECT_EQ(briefSizeText(std::string(9000, 'b'), 0), "") << "no limit, no line";

  ScriptedToolkit toolkit;
  auto desk = makeDesk(toolkit);
  ASSERT_TRUE(desk);
  EXPECT_TRUE(desk->briefSize().isHidden());
  desk->delegate().setBriefLimit(limit);
  desk->delegate().textView().userDidEdit(std::string(9000, 'b'));
  EXPECT_FALSE(desk->briefSize().isHidden());
  EXPECT_EQ(desk->briefSize().string(), "9000 of 8192 bytes: too long");
  desk->delegate().textView().userDidEdit("Short");
  EXPECT_TRUE(desk->briefSize().isHidden());
}

TEST(DeskWindowTest, AHeldCloseKeepsTheWindowOpenAndIsReported) {
  ScriptedToolkit toolkit;
  auto desk = makeDesk(toolkit);
  ASSERT_TRUE(desk);
  desk->delegate().setHoldsCloses(true);
  desk->window().performClose();
  EXPECT_TRUE(desk->window().isVisible());
  EXPECT_EQ(desk->delegate().pending(), NO_ACTION);
  EXPECT_TRUE(desk->delegate().takeCloseRequest());
  EXPECT_FALSE(desk->delegate().takeCloseRequest()) << "taken once";
  desk->delegate().setHoldsCloses(false);
  desk->window().performClose();
  EXPECT_FALSE(desk->window().isVisible());
  EXPECT_EQ(desk->nextAction(), DeskAction::WindowClosed);
}

TEST(DeskWindowTest, PlaceholderFollowsTheEditorsText) {
  ScriptedToolkit toolkit;
  auto desk = makeDesk(toolkit);
  ASSERT_TRUE(desk);
  const struct {
    const char* typed;
    bool hidden;
  } cases[] = {{"   ", true}, {"", false}, {"\n", true}, {"Slow sunset story", true}, {"", false}};
  for (const auto& c : cases) {
    desk->delegate().textView().userDidEdit(c.typed);
    EXPECT_EQ(desk->placeholder().isHidden(), c.hidden) << "typed \"" << c.typed << "\"";
    EXPECT_EQ(desk->briefText(), c.typed);
  }
}

TEST(DeskWindowTest, ConstructionErrorsAreReturned) {
  {
    ScriptedToolkit toolkit;
    toolkit.fail_content_view = true;
    auto desk = DeskWindow::create(toolkit);
    ASSERT_FALSE(desk);
    EXPECT_EQ(desk.error(), "Kadrel needs a window content view");
  }
  {
    ScriptedToolkit toolkit;
    toolkit.fail_document_view = true;
    auto desk = DeskWindow::create(toolkit);
    ASSERT_FALSE(desk);
    EXPECT_EQ(desk.error(), "Kadrel could not create the brief editor");
  }
}

TEST(DeskWindowTest, UnknownSymbolLeavesTheButtonWithoutImage) {
  ScriptedToolkit toolkit;
  toolkit.unknown_symbols.insert("scissors");
  auto desk = makeDesk(toolkit);
  ASSERT_TRUE(desk);
  EXPECT_FALSE(desk->createButton().image());
  EXPECT_EQ(desk->createButton().imagePosition(), ImagePosition::None);
  EXPECT_TRUE(desk->reviewButton().image());
}

}  // namespace
}  // namespace kadrel::desk
