#pragma once
// The lines of a text, as the engine splits what the server joins, what
// pg_restore and psql say and what brqadmin is given: at "\n" only (a "\r"
// before it is the caller's to drop). For engine/ and admin/ only.
#include <cstddef>
#include <string_view>

namespace brq {

// Hands `line` each line of `text` that a "\n" ends, with its "\n"; where
// the rest (a line not ended yet, or nothing) begins.
template <typename Line>
std::size_t ForEachEndedLine(std::string_view text, Line&& line) {
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string_view::npos; from = end + 1) {
    line(text.substr(from, end + 1 - from));
  }
  return from;
}

// Hands `line` each line of `text` without its "\n", a last one that no
// "\n" ends too (a "\n" at the end begins no further line).
template <typename Line>
void ForEachLine(std::string_view text, Line&& line) {
  const std::size_t rest =
      ForEachEndedLine(text, [&](std::string_view ended) { line(ended.substr(0, ended.size() - 1)); });
  if (rest < text.size()) line(text.substr(rest));
}

}  // namespace brq
