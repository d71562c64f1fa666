// Golden files of the source tree (tests/golden/...): the text a test expects, kept as a file
// so that a change shows as a diff. With OMPAIR_UPDATE_GOLDEN set in the environment, a test
// writes the file anew from what it saw before comparing: only on purpose, after a change
// to a picture, and the diff is then read like any other change.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// The source tree (OMPAIR_SOURCE_DIR, else the working folder).
std::filesystem::path source_dir();

// The golden file `relative` (under tests/golden/) as it stands, after writing `shown` to
// it when OMPAIR_UPDATE_GOLDEN is set; empty when the file cannot be read.
std::string golden(const std::filesystem::path& relative, const std::string& shown);

}  // namespace testing_support
