// The figures as the benchmark prints them: one line each, its name, our figure, the
// reference measured in the same run, the unit, and what the reference is.
#pragma once

#include <optional>
#include <string_view>

namespace bench {

// The heading of the columns.
void print_figure_heading();
// One figure with `decimals` digits after the point; no reference: a dash.
void print_figure(std::string_view name, double ours, std::optional<double> reference,
                  std::string_view unit, std::string_view reference_is, int decimals);
// A line that stands for figures that could not be measured, and why.
void print_figure_note(std::string_view text);

}  // namespace bench
