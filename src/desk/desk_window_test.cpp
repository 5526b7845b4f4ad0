#include "desk/desk_window.h"

#include <gtest/gtest.h>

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
  toolkit.queue({Step::menu("Quit Kadrel")});
  EXPECT_EQ(desk->nextAction(), DeskAction::WindowClosed);
  EXPECT_TRUE(toolkit.mismatches.empty());

  std::vector<std::string> lines;
  for (const auto& submenu : toolkit.main_menu) {
    for (const auto& item : submenu.items) lines.push_back(submenu.title + " " + item.title + " " + item.key);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Kadrel Hide Kadrel h", "Kadrel Quit Kadrel q", "Edit Undo z",
                                             "Edit Redo Z", "Edit  ", "Edit Cut x", "Edit Copy c", "Edit Paste v",
                                             "Edit Select All a", "Window Minimize m", "Window Close w"}));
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
