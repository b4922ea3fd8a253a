// Running a piece of a test in a child process: for code that ends the
// process (the program, the fatal report) or that may run once per process.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ChildResult {
  bool exited = false;  // else killed by `signal`
  int status = -1;
  int signal = 0;
  std::string out;  // stdout
  std::string err;  // stderr
};

// Forks; the child runs `body` and ends with status 0 when it returns.
ChildResult run_in_child(const std::function<void()>& body);
// Runs `binary` with `args`, no terminal anywhere: standard input from the
// file `input_file` (empty: /dev/null), its output in pipes.
ChildResult run_program(const std::string& binary, const std::vector<std::string>& args,
                        const std::string& input_file = "");

// A check inside a child: on failure it reports on stderr and ends the
// child with status 97, which the parent's expectations then show.
void child_check(bool ok, const std::string& what);
#define CHILD_CHECK(cond) child_check((cond), std::string(__FILE__ ":") + std::to_string(__LINE__) + ": " #cond)
#define CHILD_CHECK_EQ(a, b) child_check((a) == (b), child_describe(#a, #b, (a), (b), __FILE__, __LINE__))

template <typename A, typename B>
std::string child_describe(const char* ea, const char* eb, const A& a, const B& b, const char* file,
                           int line) {
  using std::to_string;
  auto show = [](const auto& v) -> std::string {
    if constexpr (std::is_convertible_v<decltype(v), std::string>) return "\"" + std::string(v) + "\"";
    else return std::to_string(v);
  };
  return std::string(file) + ":" + std::to_string(line) + ": " + ea + " == " + eb + " (" + show(a) +
         " vs " + show(b) + ")";
}
