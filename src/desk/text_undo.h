#pragma once
// The brief editor's undo history: the user's edits grouped one step per user
// action, with typing that continues the previous typing joined into one step.
// Pure: the backend records what its text buffer did and applies what this
// hands back.
#include <cstddef>
#include <string>
#include <vector>

namespace kadrel::desk {

/// One change to the text; the offset counts characters (Unicode scalar values).
struct TextEdit {
  bool insert = true;
  std::size_t offset = 0;
  std::string text;  ///< UTF-8
  bool operator==(const TextEdit&) const = default;
};

/// How a user action came about, which decides whether it may join the step before it.
enum class EditOrigin {
  Typing,  ///< keys typed one after another
  Paste,   ///< always a step of its own
};

class TextUndoStack {
 public:
  /// A user action starts; actions may nest, only the outermost one counts.
  void beginAction();
  /// Records an edit of the action under way; edits outside an action are
  /// taken as a step of their own.
  void record(TextEdit edit);
  /// Marks the action under way (or the next one to start) as coming from `origin`.
  void setOrigin(EditOrigin origin);
  /// The outermost action ends: its edits become one undo step, or join the
  /// previous step when both are typing of one piece of text with nothing
  /// between them. A new step drops whatever could have been redone.
  void endAction();

  /// The edits that undo the last step, in the order to apply them; empty when
  /// there is nothing to undo. The step moves to the redo side.
  std::vector<TextEdit> undo();
  /// The edits that redo the last undone step, in order; empty when none.
  std::vector<TextEdit> redo();

  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  /// Forgets everything (the text was replaced from code).
  void clear();

 private:
  struct Step {
    std::vector<TextEdit> edits;
    bool joinable = false;  ///< typing that later typing may continue
  };
  void close(std::vector<TextEdit> edits, EditOrigin origin);

  std::vector<Step> undo_;
  std::vector<Step> redo_;
  std::vector<TextEdit> group_;
  EditOrigin origin_ = EditOrigin::Typing;
  int depth_ = 0;
};

}  // namespace kadrel::desk
