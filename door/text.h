// Fixed-size zero-terminated texts, as the door keeps its fields: copying never runs past
// the field, and what does not fit is cut off.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// Copies at most N - 1 characters of `source` into `field` and terminates it.
template <std::size_t N>
void copy_text(char (&field)[N], std::string_view source) {
  static_assert(N > 0);
  const std::size_t n = source.size() < N - 1 ? source.size() : N - 1;
  std::memcpy(field, source.data(), n);
  field[n] = '\0';
}

// The text a zero-terminated field holds (up to its terminator or its end).
template <std::size_t N>
std::string_view text_of(const char (&field)[N]) {
  const void* end = std::memchr(field, '\0', N);
  return {field,
          end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : N};
}
