#pragma once

#include <QString>

// How an encoder run ended: whether the proxy now exists, and the last error
// lines of the encoder for the job's error detail.
struct EncodeResult {
    bool success;
    QString stderrTail;
};
