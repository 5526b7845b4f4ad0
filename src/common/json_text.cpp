#include "common/json_text.h"

#include <cmath>

#include "common/number_text.h"

namespace kadrel {
namespace {

void write_string(std::string& out, const std::string& text) {
  // nlohmann's own escaping: the standard escapes, "/" and non-ASCII left as they are.
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write_value(std::string& out, const nlohmann::json& value, int indent, int depth) {
  using Type = nlohmann::json::value_t;
  const auto newline = [&](int level) {
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent * level), ' ');
  };
  switch (value.type()) {
    case Type::object: {
      if (value.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& [name, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        write_string(out, name);
        out += indent < 0 ? ":" : ": ";
        write_value(out, member, indent, depth + 1);
      }
      newline(depth);
      out += '}';
      return;
    }
    case Type::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        write_value(out, element, indent, depth + 1);
      }
      newline(depth);
      out += ']';
      return;
    }
    case Type::string:
      write_string(out, value.get_ref<const std::string&>());
      return;
    case Type::number_float: {
      const double number = value.get<double>();
      // JSON has no form for these; null is what JSON writers agree on.
      out += std::isfinite(number) ? json_number(number) : "null";
      return;
    }
    default:
      out += value.dump();
      return;
  }
}

}  // namespace

std::string json_pretty(const nlohmann::json& value) {
  std::string out;
  write_value(out, value, 2, 0);
  return out;
}

std::string json_compact(const nlohmann::json& value) {
  std::string out;
  write_value(out, value, -1, 0);
  return out;
}

std::expected<nlohmann::json, std::string> json_parse(std::string_view text) {
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    // Parse again with exceptions only to obtain the reader's message.
    try {
      nlohmann::json ignored = nlohmann::json::parse(text);
      (void)ignored;
    } catch (const nlohmann::json::exception& error) {
      return std::unexpected(std::string(error.what()));
    }
    return std::unexpected(std::string("invalid JSON"));
  }
  return value;
}

}  // namespace kadrel
