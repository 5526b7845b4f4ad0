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

  struct Row {
    const char* label;
    Rect frame;
  };
  const Row labels[] = {
      {"Kadrel", {68, 487, 108, 30}},
      {"Editing brief", {38, 429, 144, 20}},
      {"Instagram  \u00b7  TikTok  \u00b7  Facebook  \u00b7  YouTube  \u00b7  X", {190, 430, 335, 18}},
      {"Describe the story, audience, pace and language\u2026", {38, 394, 480, 24}},
      {"Free preview", {350, 493, 176, 18}},
      {"Style reference", {72, 272, 326, 19}},
      {"Footage", {72, 213, 326, 19}},
      {"Output folder", {72, 154, 326, 19}},
      {"One video to guide the pacing", {72, 252, 340, 19}},
      {"1\u201324 original clips", {72, 193, 340, 19}},
      {"Where to save the finished edits", {72, 134, 340, 19}},
      {"Choose your videos and a destination.", {25, 71, 514, 36}},
  };
  for (const Row& row : labels) {
    const View* label = findLabel(content, row.label);
    ASSERT_NE(label, nullptr) << row.label << "\n" << ScriptedToolkit::describe(content);
    EXPECT_EQ(label->frame(), row.frame) << row.label;
  }

  // Buttons in creation order: tags follow it, the action table maps them.
  struct ButtonRow {
    Button* button;
    long tag;
    Rect frame;
    const char* symbol;
  };
  const auto& rows = desk->rows();
  const ButtonRow buttons[] = {
      {rows[0].choose_button.get(), 0, {423, 255, 105, 32}, ""},
      {rows[1].choose_button.get(), 1, {423, 196, 105, 32}, ""},
      {rows[2].choose_button.get(), 2, {423, 137, 105, 32}, ""},
      {&desk->reviewButton(), 3, {22, 25, 103, 40}, "play.rectangle"},
      {&desk->capcutButton(), 4, {135, 25, 158, 40}, "arrow.up.forward.square"},
      {&desk->createButton(), 5, {354, 24, 188, 42}, "scissors"},
  };
  for (const ButtonRow& row : buttons) {
    EXPECT_EQ(row.button->tag(), row.tag) << row.button->title();
    EXPECT_EQ(row.button->frame(), row.frame) << row.button->title();
    EXPECT_EQ(row.button->image() ? row.button->image()->symbol : "", row.symbol) << row.button->title();
    EXPECT_EQ(row.button->imagePosition(), *row.symbol ? ImagePosition::Leading : ImagePosition::None);
  }
  EXPECT_EQ(desk->delegate().actionCount(), 6u);
  EXPECT_EQ(desk->createButton().keyEquivalent(), (KeyEquivalent{KEY_RETURN, CommandModifier}));
  EXPECT_EQ(desk->createButton().toolTip(), platformText(PlatformText::CreateToolTip));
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
  EXPECT_EQ(separators, (std::vector<Rect>{{72, 241.5, 454, 0.5}, {72, 182.5, 454, 0.5}}));
  EXPECT_EQ(icons, (std::vector<std::string>{"app", "film", "rectangle.stack", "folder"}));

  // The editor lies above the placeholder, so the hint shows through it.
  std::size_t placeholder_at = 0, editor_at = 0;
  for (std::size_t i = 0; i < content.subviews().size(); ++i) {
    if (content.subviews()[i].get() == &desk->placeholder()) placeholder_at = i;
    if (content.subviews()[i]->kind() == ViewKind::ScrollView) {
      editor_at = i;
      EXPECT_EQ(content.subviews()[i]->frame(), (Rect{35, 331, 494, 87}));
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
    EXPECT_EQ(desk->capcutButton().isEnabled(), c.has_result) << "case " << n;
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

  toolkit.queue({Step::press("Change\u2026"), Step::press("Review"), Step::press(std::string(CAPCUT_TITLE)),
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
  EXPECT_EQ(desk->nextAction(), DeskAction::SendToCapCut);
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
