#include "desk/text_undo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kadrel::desk {
namespace {

// A text buffer that records into the stack as the GTK buffer does, so a
// script of user actions can be played and the text read after each undo.
class Buffer {
 public:
  void type(std::size_t at, const std::string& typed, EditOrigin origin = EditOrigin::Typing) {
    stack.setOrigin(origin);
    stack.beginAction();
    apply({true, at, typed});
    stack.endAction();
  }
  void erase(std::size_t at, std::size_t count) {
    stack.beginAction();
    apply({false, at, slice(at, count)});
    stack.endAction();
  }
  // Select-and-replace: one action holding a delete and an insert.
  void replace(std::size_t at, std::size_t count, const std::string& typed, EditOrigin origin) {
    stack.setOrigin(origin);
    stack.beginAction();
    stack.beginAction();  // nested, as GTK's paste does inside its own action
    apply({false, at, slice(at, count)});
    stack.endAction();
    apply({true, at, typed});
    stack.endAction();
  }
  void undo() { replay(stack.undo()); }
  void redo() { replay(stack.redo()); }

  std::u32string text;
  TextUndoStack stack;

 private:
  static std::u32string decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t v = n == 1 ? c : c & (0x7F >> n);
      for (int k = 1; k < n; ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      out += v;
      i += n;
    }
    return out;
  }
  std::string slice(std::size_t at, std::size_t count) const {
    std::string out;
    for (char32_t c : text.substr(at, count)) {
      if (c < 0x80) out += static_cast<char>(c);
      else if (c < 0x800) out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      else out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
  }
  void apply(const TextEdit& edit, bool record = true) {
    const std::u32string piece = decode(edit.text);
    if (edit.insert) text.insert(edit.offset, piece);
    else text.erase(edit.offset, piece.size());
    if (record) stack.record(edit);
  }
  void replay(const std::vector<TextEdit>& edits) {
    for (const TextEdit& edit : edits) apply(edit, false);
  }
};

std::string utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0x800) out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (c & 0x3F))};
  }
  return out;
}

TEST(TextUndoStack, StepsAsAUserSeesThem) {
  struct Row {
    const char* name;
    std::function<void(Buffer&)> edits;
    std::vector<std::string> after_each_undo;  // the text after one, two, ... undos
  };
  const std::vector<Row> rows = {
      {"typed characters form one step",
       [](Buffer& b) {
         b.type(0, "c");
         b.type(1, "a");
         b.type(2, "t");
       },
       {""}},
      {"Thai typed characters join by character offsets",
       [](Buffer& b) {
         b.type(0, "\u0e2a");
         b.type(1, "\u0e38");
         b.type(2, "\u0e02");
       },
       {""}},
      {"a paste after typing is its own step",
       [](Buffer& b) {
         b.type(0, "calm ");
         b.type(5, "sunset story", EditOrigin::Paste);
       },
       {"calm ", ""}},
      {"typing after a paste does not join the paste",
       [](Buffer& b) {
         b.type(0, "calm", EditOrigin::Paste);
         b.type(4, "!");
       },
       {"calm", ""}},
      {"a paste over a selection undoes as one step",
       [](Buffer& b) {
         b.type(0, "slow story");
         b.replace(0, 4, "fast", EditOrigin::Paste);
       },
       {"slow story", ""}},
      {"a line break starts a new step",
       [](Buffer& b) {
         b.type(0, "a");
         b.type(1, "\n");
         b.type(2, "b");
       },
       {"a\n", "a", ""}},
      {"typing elsewhere starts a new step",
       [](Buffer& b) {
         b.type(0, "ab");
         b.type(0, "x");
       },
       {"ab", ""}},
      {"a deletion is a step of its own",
       [](Buffer& b) {
         b.type(0, "abc");
         b.erase(1, 1);
       },
       {"abc", ""}},
      {"nothing to undo changes nothing", [](Buffer&) {}, {""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Buffer buffer;
    row.edits(buffer);
    for (const std::string& expected : row.after_each_undo) {
      buffer.undo();
      EXPECT_EQ(utf8(buffer.text), expected);
    }
    EXPECT_FALSE(buffer.stack.canUndo());
  }
}

TEST(TextUndoStack, RedoReplaysAndANewEditDropsIt) {
  Buffer b;
  b.type(0, "calm ");
  b.type(5, "story", EditOrigin::Paste);
  b.undo();
  b.undo();
  EXPECT_EQ(utf8(b.text), "");
  b.redo();
  EXPECT_EQ(utf8(b.text), "calm ");
  b.redo();
  EXPECT_EQ(utf8(b.text), "calm story");
  b.undo();
  EXPECT_EQ(utf8(b.text), "calm ");
  // Typing right after an undo is a new step, and the undone paste cannot come back.
  b.type(5, "x");
  EXPECT_FALSE(b.stack.canRedo());
  b.undo();
  EXPECT_EQ(utf8(b.text), "calm ");
  b.stack.clear();
  EXPECT_FALSE(b.stack.canUndo());
}

}  // namespace
}  // namespace kadrel::desk
