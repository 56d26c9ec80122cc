#pragma once

#include <QString>

// Where the burned-in text sits: the regular layout, or the compact one whose
// larger type stays readable on the smallest proxies.
enum class OverlayLayout { regular, compact };

// The picture size, overlay layout and encoder rates of one kind of proxy.
struct ProxyFormat {
    int width;
    OverlayLayout layout;
    QString videoBitrate;
    QString maxRate;
    QString bufferSize;
    QString audioBitrate;
};
