// Program execution with wait (INT 21h 4B00h), as the host provides it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pc {

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs `program` with `arguments` and the process's own environment, waiting until it
  // ends. Returns its exit code, or nothing when it could not be started.
  virtual std::optional<int> run(const std::string& program,
                                 const std::vector<std::string>& arguments) = 0;
};

}  // namespace pc
