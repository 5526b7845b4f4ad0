#include "run/progress_sinks.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <utility>

#include "system/files.h"

namespace kadrel {

namespace {
// Back to the start of the line and erase it: the live line is replaced in place.
constexpr std::string_view ERASE_LINE = "\r\x1b[K";
}  // namespace

bool terminal_redraws_lines(const char* type) {
  // "dumb" is the type of a terminal (an editor's shell buffer, a log) that shows
  // control characters as they are; without a type nothing is known to work.
  return type != nullptr && *type != '\0' && std::string_view(type) != "dumb";
}

std::string shot_count_text(ShotCount count) {
  return std::to_string(count.done) + " of " + std::to_string(count.total) + " shots encoded";
}

CommandLineSink::CommandLineSink() : CommandLineSink(STDERR_FILENO, std::getenv("TERM")) {}

CommandLineSink::CommandLineSink(int fd, const char* terminal_type)
    : fd_(fd),
      terminal_(::isatty(fd) == 1 && terminal_redraws_lines(terminal_type)),
      start_(std::chrono::steady_clock::now()) {}

CommandLineSink::~CommandLineSink() {
  {
    std::lock_guard guard(line_lock_);
    // Whatever is printed next (an error, a prompt) starts on a clean line.
    if (live_) (void)write_all(fd_, ERASE_LINE);
    live_ = false;
    ended_ = true;
  }
  ended_or_ticked_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

std::string CommandLineSink::live_line() const {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_);
  return std::string(ERASE_LINE) + shot_count_text({done_, total_}) + " \u00b7 " + std::to_string(seconds.count()) +
         " s";
}

void CommandLineSink::report(std::string_view message) {
  std::string line;
  std::lock_guard guard(line_lock_);
  // One write: the message takes the live line's place and the live line moves under it.
  if (live_) line += ERASE_LINE;
  line += message;
  line += '\n';
  if (live_) line += live_line();
  (void)write_all(fd_, line);  // progress never fails towards the run
}

void CommandLineSink::report_shots(std::size_t done, std::size_t total) {
  if (!terminal_) return;
  std::unique_lock guard(line_lock_);
  if (ended_) return;
  done_ = done;
  total_ = total;
  if (done >= total) {
    // The last shot is in: the line goes before the run prints its closing lines.
    if (live_) (void)write_all(fd_, ERASE_LINE);
    live_ = false;
    ended_ = true;
    guard.unlock();
    ended_or_ticked_.notify_all();
    return;
  }
  live_ = true;
  (void)write_all(fd_, live_line());
  if (!ticker_.joinable()) {
    try {
      ticker_ = std::thread(&CommandLineSink::keep_time, this);
    } catch (const std::system_error&) {
      // Without a ticker the line still changes with every shot.
    }
  }
}

void CommandLineSink::keep_time() {
  std::unique_lock guard(line_lock_);
  while (!ended_) {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    const auto next_second = start_ + std::chrono::duration_cast<std::chrono::seconds>(elapsed) + std::chrono::seconds(1);
    ended_or_ticked_.wait_until(guard, next_second, [&] { return ended_; });
    if (!ended_ && live_) (void)write_all(fd_, live_line());
  }
}

void TextSender::send(std::string text) const {
  std::lock_guard guard(state_->lock);
  if (state_->receiver_alive) state_->texts.push_back(std::move(text));
}

void TextSender::send_shots(ShotCount count) const {
  std::lock_guard guard(state_->lock);
  if (state_->receiver_alive) state_->shots = count;
}

void TextSender::send_run_folder(std::filesystem::path folder) const {
  std::lock_guard guard(state_->lock);
  if (state_->receiver_alive) state_->run_folder = std::move(folder);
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

std::optional<std::filesystem::path> TextReceiver::try_receive_run_folder() {
  std::lock_guard guard(state_->lock);
  return std::exchange(state_->run_folder, std::nullopt);
}

std::pair<TextSender, TextReceiver> make_text_channel() {
  auto state = std::make_shared<detail::ChannelState>();
  return {TextSender(state), TextReceiver(state)};
}

}  // namespace kadrel
