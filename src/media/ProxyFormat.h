#pragma once

#include "media/OverlayStyle.h"

#include <QString>

// The picture width, overlay style and encoder rates of one kind of proxy.
struct ProxyFormat {
    // The proxy's width; a narrower source keeps its own.
    int width;
    OverlayStyle overlay;
    QString videoBitrate;
    QString maxRate;
    QString bufferSize;
    QString audioBitrate;
};
