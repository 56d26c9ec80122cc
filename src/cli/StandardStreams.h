#pragma once

// The standard streams as the program finds them when it starts.
namespace StandardStreams {

// False when standard output is closed (">&-"): nothing could report the
// run, so it is not started, as a run stops once its output is closed.
bool outputIsOpen();

} // namespace StandardStreams
