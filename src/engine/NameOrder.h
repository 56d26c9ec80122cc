#pragma once

#include <QString>
#include <QStringList>

// The order file managers show names in: runs of digits compare by their
// value (CLIP_9 before CLIP_10), everything else ignoring case. Names equal
// that way fall back to their character codes, so the order is total. Pure.
namespace NameOrder {

bool lessThan(const QString& a, const QString& b);
void sort(QStringList& names);

} // namespace NameOrder
