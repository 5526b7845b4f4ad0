#pragma once
// The two ways a run's stage messages reach the user: lines on standard error,
// or texts sent over a channel to the desktop window.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "run/run_types.h"

namespace kadrel {

/// True when a terminal of this type (TERM's value, null when unset) can move
/// back to the start of a line and erase it: any type but none, "" and "dumb".
bool terminal_redraws_lines(const char* type);

/// Writes each message and a line feed to standard error as one whole line,
/// even when several workers report at the same moment. When standard error is a
/// terminal that redraws lines, it also keeps one live line under the messages:
/// the shots encoded so far of all and the seconds since the sink was made,
/// replaced in place and cleared once every shot is encoded or the sink ends.
/// Elsewhere it writes the messages only.
class CommandLineSink final : public ProgressSink {
 public:
  /// Standard error, with the terminal type from TERM.
  CommandLineSink();
  /// Writes to `fd`, which stays the caller's and must outlive the sink;
  /// `terminal_type` as TERM would give it.
  CommandLineSink(int fd, const char* terminal_type);
  ~CommandLineSink() override;
  CommandLineSink(const CommandLineSink&) = delete;
  CommandLineSink& operator=(const CommandLineSink&) = delete;

  void report(std::string_view message) override;
  void report_shots(std::size_t done, std::size_t total) override;

 private:
  std::string live_line() const;  // with line_lock_ held
  void keep_time();               // the ticker thread: redraws the line as the seconds go by

  const int fd_;
  const bool terminal_;
  const std::chrono::steady_clock::time_point start_;
  std::mutex line_lock_;
  std::condition_variable ended_or_ticked_;
  bool live_ = false;   // the live line is on the screen
  bool ended_ = false;  // the live line is gone for good
  std::size_t done_ = 0, total_ = 0;
  std::thread ticker_;
};

/// Shots encoded so far of all shots in the run.
struct ShotCount {
  std::size_t done = 0;
  std::size_t total = 0;
  bool operator==(const ShotCount&) const = default;
};

/// The count as both front ends show it: "3 of 12 shots encoded".
std::string shot_count_text(ShotCount count);

namespace detail {
struct ChannelState {
  std::mutex lock;
  std::deque<std::string> texts;
  std::optional<ShotCount> shots;  ///< the latest count not yet received
  std::optional<std::filesystem::path> run_folder;  ///< not yet received
  bool receiver_alive = true;
};
}  // namespace detail

/// The sending end of an unbounded channel of texts; copies share one channel.
class TextSender {
 public:
  /// Never blocks; a text sent after the receiver is gone is dropped.
  void send(std::string text) const;
  /// Never blocks; replaces a count the receiver has not taken yet.
  void send_shots(ShotCount count) const;
  /// Never blocks.
  void send_run_folder(std::filesystem::path folder) const;

 private:
  friend std::pair<TextSender, class TextReceiver> make_text_channel();
  explicit TextSender(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::ChannelState> state_;
};

/// The receiving end; dropping it makes later sends silent no-ops.
class TextReceiver {
 public:
  TextReceiver(TextReceiver&&) = default;
  TextReceiver& operator=(TextReceiver&&) = default;
  ~TextReceiver();

  /// The oldest waiting text, or nothing when none is waiting. Never blocks.
  std::optional<std::string> try_receive();
  /// The latest shot count sent since the last call, if any. Never blocks.
  std::optional<ShotCount> try_receive_shots();
  /// The run folder, if it was sent since the last call. Never blocks.
  std::optional<std::filesystem::path> try_receive_run_folder();

 private:
  friend std::pair<TextSender, TextReceiver> make_text_channel();
  explicit TextReceiver(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::ChannelState> state_;
};

/// A new, empty channel.
std::pair<TextSender, TextReceiver> make_text_channel();

/// Sends an owned copy of every message over the channel.
class DesktopSink final : public ProgressSink {
 public:
  explicit DesktopSink(TextSender sender) : sender_(std::move(sender)) {}
  void report(std::string_view message) override { sender_.send(std::string(message)); }
  void report_shots(std::size_t done, std::size_t total) override { sender_.send_shots({done, total}); }
  void report_run_folder(const std::filesystem::path& folder) override { sender_.send_run_folder(folder); }

 private:
  TextSender sender_;
};

}  // namespace kadrel
