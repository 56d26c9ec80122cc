#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

// System calls that the kernel itself refuses, in a program a test starts and
// in every program that one starts: a seccomp filter makes each call of them
// fail with a chosen error, as storage that refuses them would. The program
// under test runs unchanged.
namespace FailingSystemCall {

// Why such a filter cannot be set up here (no seccomp), or an empty text.
QString whyUnavailable();

// A child process modifier (QProcess::setChildProcessModifier) that makes
// the systemCalls (__NR_ numbers) fail with error in the child from its exec
// on. A child that cannot set the filter up ends at once with status 125.
std::function<void()> failing(std::initializer_list<long> systemCalls, int error);

} // namespace FailingSystemCall
