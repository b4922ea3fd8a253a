// The lines the benchmarks print under their table: a figure and, beside
// it, each yardstick of the same run with the figure's ratio to it.
#pragma once

#include <string>
#include <vector>

#include "bench/support/copy_ratio.h"

struct Figure {
  std::string label;  // what was measured, as the line names it
  double value = 0;
  std::string shown;  // the value with its unit
  bool measured = false;  // false: filtered out, skipped or failed
};

// The time per iteration the reporter kept for the benchmark `name`.
Figure time_figure(const RatioReporter& reporter, std::string label, const std::string& name);
// The benchmark's counter `counter`, shown with `unit` after it.
Figure counter_figure(const RatioReporter& reporter, std::string label, const std::string& name,
                      const std::string& counter, const char* unit);
// A figure known without a benchmark's run.
Figure plain_figure(std::string label, double value, const char* unit);

// "<what>: <figure>   = <ratio> x <yardstick> (<its value>)   ..."; a
// yardstick of 0 is shown without a ratio, one not measured as such.
void print_beside(const char* what, const Figure& figure, const std::vector<Figure>& yardsticks);
