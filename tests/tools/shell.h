#pragma once
// Running the tools/ scripts from a test: a shell command line and what it
// printed.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace brq::test {

// `s` as one word of a shell command line.
inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

struct Result {
  int exit = -1;
  std::string out;
};

// Runs a shell command line and returns its exit status and standard output.
inline Result Shell(const std::string& command) {
  Result run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace brq::test
