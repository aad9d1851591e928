// What the tests of the dormek commands share: streams into strings for what
// a command says, the names in a directory (to see that no temporary file is
// left), and host steps that fail one at a time the way a full or broken
// disk fails them.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pc/host_files.h"
#include "tests/support/failing_steps.h"
#include "tests/support/memory_streams.h"

namespace dormek_test {

using test_support::MemoryIn;
using test_support::MemoryOut;
using test_support::FailingSteps;
using test_support::names_in;

}  // namespace dormek_test
