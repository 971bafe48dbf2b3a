#pragma once
#include <string>
#include <vector>

namespace sn::test {

struct CommandResult {
  int status = -1;  // exit status, -1 when a signal ended it
  std::string out, err;
};

// Runs `argv` (argv[0] found on PATH of `env`, or a path) with exactly the environment `env`
// ("NAME=value"), no standard input, and collects its output. `boundSeconds` kills it after
// that long (status -1).
CommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         int boundSeconds = 120);

// The environment of this test process with `extra` added (later entries win).
std::vector<std::string> ThisEnvironment(const std::vector<std::string>& extra = {});

}  // namespace sn::test
