#include "desk/text_undo.h"

#include <utility>

namespace kadrel::desk {

namespace {

std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

TextEdit inverse(const TextEdit& edit) { return {!edit.insert, edit.offset, edit.text}; }

}  // namespace

void TextUndoStack::beginAction() { ++depth_; }

void TextUndoStack::record(TextEdit edit) {
  if (depth_ > 0) {
    group_.push_back(std::move(edit));
    return;
  }
  std::vector<TextEdit> alone;
  alone.push_back(std::move(edit));
  close(std::move(alone), EditOrigin::Paste);
}

void TextUndoStack::setOrigin(EditOrigin origin) { origin_ = origin; }

void TextUndoStack::endAction() {
  if (depth_ == 0) return;
  if (--depth_ > 0) return;
  const EditOrigin origin = origin_;
  origin_ = EditOrigin::Typing;
  if (group_.empty()) return;
  close(std::exchange(group_, {}), origin);
}

void TextUndoStack::close(std::vector<TextEdit> edits, EditOrigin origin) {
  redo_.clear();
  // One inserted piece of typing (a line break starts a new step) may continue the step before it.
  const bool typing = origin == EditOrigin::Typing && edits.size() == 1 && edits[0].insert && edits[0].text != "\n";
  if (typing && !undo_.empty() && undo_.back().joinable) {
    TextEdit& previous = undo_.back().edits.back();
    if (previous.offset + characters(previous.text) == edits[0].offset) {
      previous.text += edits[0].text;
      return;
    }
  }
  undo_.push_back({std::move(edits), typing});
}

std::vector<TextEdit> TextUndoStack::undo() {
  if (undo_.empty()) return {};
  Step step = std::move(undo_.back());
  undo_.pop_back();
  std::vector<TextEdit> out;
  for (auto it = step.edits.rbegin(); it != step.edits.rend(); ++it) out.push_back(inverse(*it));
  // After an undo, new typing starts a step of its own.
  step.joinable = false;
  redo_.push_back(std::move(step));
  return out;
}

std::vector<TextEdit> TextUndoStack::redo() {
  if (redo_.empty()) return {};
  Step step = std::move(redo_.back());
  redo_.pop_back();
  std::vector<TextEdit> out = step.edits;
  undo_.push_back(std::move(step));
  return out;
}

void TextUndoStack::clear() {
  undo_.clear();
  redo_.clear();
  group_.clear();
  origin_ = EditOrigin::Typing;
  depth_ = 0;
}

}  // namespace kadrel::desk
