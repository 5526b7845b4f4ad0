#include "main/progress_sinks.h"

#include <unistd.h>

#include <utility>

#include "common/files.h"

namespace kadrel {

void CommandLineSink::report(std::string_view message) {
  std::string line(message);
  line += '\n';
  std::lock_guard guard(line_lock_);
  (void)write_all(STDERR_FILENO, line);  // progress never fails towards the run
}

void TextSender::send(std::string text) const {
  std::lock_guard guard(state_->lock);
  if (state_->receiver_alive) state_->texts.push_back(std::move(text));
}

void TextSender::send_shots(ShotCount count) const {
  std::lock_guard guard(state_->lock);
  if (state_->receiver_alive) state_->shots = count;
}

TextReceiver::~TextReceiver() {
  if (!state_) return;
  std::lock_guard guard(state_->lock);
  state_->receiver_alive = false;
  state_->texts.clear();
}

std::optional<std::string> TextReceiver::try_receive() {
  std::lock_guard guard(state_->lock);
  if (state_->texts.empty()) return std::nullopt;
  std::string text = std::move(state_->texts.front());
  state_->texts.pop_front();
  return text;
}

std::optional<ShotCount> TextReceiver::try_receive_shots() {
  std::lock_guard guard(state_->lock);
  return std::exchange(state_->shots, std::nullopt);
}

std::pair<TextSender, TextReceiver> make_text_channel() {
  auto state = std::make_shared<detail::ChannelState>();
  return {TextSender(state), TextReceiver(state)};
}

}  // namespace kadrel
