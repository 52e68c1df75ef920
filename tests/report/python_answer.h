// The cross-checks' Python: a script written beside the test, run with the
// interpreter the build found (PYTHON3_PATH, defined for each cross-check),
// and its JSON answer read back from the file it writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support.h"

namespace reporttest {

// `name`.py holding `script`, run with `arguments`; a failed run fails the
// test and leaves nothing to parse. Read as `Json`: a caller comparing
// objects key by key in order asks for nlohmann::ordered_json.
template <typename Json = nlohmann::json>
Json pythonAnswer(const std::string& name, const char* script,
                  const std::string& arguments) {
  std::ofstream(name + ".py") << script;
  std::string command = "false";
#ifdef PYTHON3_PATH
  command = std::string("'") + PYTHON3_PATH + "' " + name + ".py " + arguments +
            " > " + name + "-answer.json";
#endif
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return Json::parse(testsupport::readFileBytes(name + "-answer.json"));
}

}  // namespace reporttest
