#pragma once

#include <QString>

// The C library's message for an errno value. Safe on any thread, unlike
// strerror, whose text may live in one buffer shared by all of them.
namespace SystemError {

QString text(int error);

} // namespace SystemError
