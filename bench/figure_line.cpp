/*
 * Prints a table to stdout one row at a time, the heading and figures sharing column widths so
 * that they line up, each line flushed at once so that it shows even when stdout is a pipe.
 */
#include "bench/figure_line.h"

#include <cstdio>
#include <string>

namespace bench {

namespace {

constexpr int name_width = 44;
constexpr int number_width = 11;
constexpr int unit_width = 12;

std::string number(double value, int decimals) {
  char text[32];
  // Cuts the text at 31 characters rather than overrun the buffer.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

void print_figure_heading() {
  std::printf("%-*s %*s %*s  %-*s %s\n", name_width, "figure", number_width, "ours", number_width,
              "reference", unit_width, "unit", "reference is");
  std::fflush(stdout);
}

void print_figure(std::string_view name, double ours, std::optional<double> reference,
                  std::string_view unit, std::string_view reference_is, int decimals) {
  const std::string theirs = reference ? number(*reference, decimals) : "-";
  // A string_view need not end in a null, so its size goes in as the precision; a name over 44
  // characters prints whole and pushes its row right.
  std::printf("%-*.*s %*s %*s  %-*.*s %.*s\n", name_width, static_cast<int>(name.size()),
              name.data(), number_width, number(ours, decimals).c_str(), number_width,
              theirs.c_str(), unit_width, static_cast<int>(unit.size()), unit.data(),
              static_cast<int>(reference_is.size()), reference_is.data());
  std::fflush(stdout);
}

void print_figure_note(std::string_view text) {
  std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stdout);
}

}  // namespace bench
