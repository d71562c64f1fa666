// Program execution with wait on Linux: fork and exec with the process's own environment,
// the interrupt and quit signals ignored by the door while the child owns the terminal.
#pragma once

#include "platform/program_runner.h"

namespace host {

class PosixProgramRunner final : public pc::ProgramRunner {
 public:
  std::optional<int> run(const std::string& program,
                         const std::vector<std::string>& arguments) override;
};

}  // namespace host
