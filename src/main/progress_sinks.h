#pragma once
// The two ways a run's stage messages reach the user: lines on standard error,
// or texts sent over a channel to the desktop window.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "main/run_types.h"

namespace kadrel {

/// Writes each message and a line feed to standard error as one whole line,
/// even when several workers report at the same moment.
class CommandLineSink final : public ProgressSink {
 public:
  void report(std::string_view message) override;

 private:
  std::mutex line_lock_;
};

namespace detail {
struct ChannelState {
  std::mutex lock;
  std::deque<std::string> texts;
  bool receiver_alive = true;
};
}  // namespace detail

/// The sending end of an unbounded channel of texts; copies share one channel.
class TextSender {
 public:
  /// Never blocks; a text sent after the receiver is gone is dropped.
  void send(std::string text) const;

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

 private:
  TextSender sender_;
};

}  // namespace kadrel
