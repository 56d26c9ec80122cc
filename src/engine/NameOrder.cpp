/*
 * Compares two names by walking them side by side: where both have a digit, the whole runs are
 * compared as numbers, elsewhere one character at a time ignoring case. lessThan() turns that
 * three-way result into a strict order for std::sort, breaking ties by character code. Digit runs
 * are never converted to integers, so long ones cannot overflow.
 */
#include "engine/NameOrder.h"

#include <algorithm>

namespace NameOrder {

namespace {

qsizetype digitRunEnd(const QString& text, qsizetype from)
{
    while (from < text.size() && text[from].isDigit())
        ++from;
    return from;
}

// Two runs of digits by value: without leading zeros the longer is larger,
// and runs of one length compare digit by digit.
int compareNumbers(QStringView a, QStringView b)
{
    // Keeps the last digit even when it is zero, so "000" becomes "0" rather than nothing.
    const auto stripZeros = [](QStringView digits) {
        qsizetype first = 0;
        while (first + 1 < digits.size() && digits[first] == u'0')
            ++first;
        return digits.mid(first);
    };
    const QStringView x = stripZeros(a);
    const QStringView y = stripZeros(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

int naturalCompare(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype endA = digitRunEnd(a, i);
            const qsizetype endB = digitRunEnd(b, j);
            if (const int order = compareNumbers(QStringView(a).mid(i, endA - i), QStringView(b).mid(j, endB - j)))
                return order;
            i = endA;
            j = endB;
            continue;
        }
        const int order = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
        if (order != 0)
            return order;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace

bool lessThan(const QString& a, const QString& b)
{
    const int order = naturalCompare(a, b);
    // CLIP_007 and CLIP_7 compare as equal above, so the character codes decide and CLIP_007 comes
    // first.
    return order != 0 ? order < 0 : a < b;
}

void sort(QStringList& names)
{
    std::sort(names.begin(), names.end(), lessThan);
}

} // namespace NameOrder
