#pragma once

#include <string>

namespace parlavox_test {

// Runs the disabled tests of a suite (exactly one is expected) in a child process of this test program on
// another session bus, so that libsecret and GIO in the child never see the test session's keyring; fails
// the calling test unless the child passes.
void expectChildTestsPass(const std::string& suite, const std::string& busAddress);

// A session bus where nothing answers.
inline constexpr const char* deadBusAddress = "unix:path=/nonexistent/parlavox-bus";

} // namespace parlavox_test
