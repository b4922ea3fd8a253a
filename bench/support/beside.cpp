/*
 * Turns times and counters kept by a RatioReporter, or values known without a run, into labelled
 * figures, then prints one figure with its ratio to each yardstick. The text of a value is made
 * along with the figure, so print_beside needs no unit of its own; it divides the bare values,
 * which must therefore share one unit.
 */
#include "bench/support/beside.h"

#include <cstdio>
#include <utility>

namespace {

// Three significant digits: 0.0000025 becomes "2.5 us", while 0.9996 rounds up within its unit to
// "1e+03 ms".
std::string seconds_text(double seconds) {
  const char* unit = "s";
  if (seconds < 1e-6) {
    seconds *= 1e9;
    unit = "ns";
  } else if (seconds < 1e-3) {
    seconds *= 1e6;
    unit = "us";
  } else if (seconds < 1) {
    seconds *= 1e3;
    unit = "ms";
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3g %s", seconds, unit);
  return text;
}

std::string value_text(double value, const char* unit) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6g%s%s", value, *unit ? " " : "", unit);
  return text;
}

}  // namespace

Figure time_figure(const RatioReporter& reporter, std::string label, const std::string& name) {
  double t = reporter.time(name);
  // The reporter answers 0 for a name it has not kept, so 0 means not measured.
  return Figure{std::move(label), t, seconds_text(t), t > 0};
}

Figure counter_figure(const RatioReporter& reporter, std::string label, const std::string& name,
                      const std::string& counter, const char* unit) {
  // A benchmark that did not run has no time kept.
  double value = reporter.counter(name, counter);
  // Judged by the time, so that a counter of 0 still counts as measured.
  return Figure{std::move(label), value, value_text(value, unit), reporter.time(name) > 0};
}

Figure plain_figure(std::string label, double value, const char* unit) {
  return Figure{std::move(label), value, value_text(value, unit), true};
}

void print_beside(const char* what, const Figure& figure, const std::vector<Figure>& yardsticks) {
  if (!figure.measured) {
    std::printf("%s: %s not measured\n", what, figure.label.c_str());
    return;
  }
  std::printf("%s: %s %s", what, figure.label.c_str(), figure.shown.c_str());
  for (const Figure& y : yardsticks) {
    if (!y.measured)
      std::printf("   beside %s: not measured", y.label.c_str());
    else if (y.value > 0)
      std::printf("   = %.3g x %s (%s)", figure.value / y.value, y.label.c_str(), y.shown.c_str());
    else
      std::printf("   beside %s (%s)", y.label.c_str(), y.shown.c_str());
  }
  std::printf("\n");
}
