#pragma once

#include <QFont>
#include <QList>
#include <QString>

// One overlay line of the help illustration: how it looks on a proxy, what
// it means, and its font.
struct MockupLine {
    QString display;
    QString explanation;
    qreal size;
    QFont::Weight weight;
};

// Every size in the help illustration is a fraction of its width w, so the
// picture scales as a whole.
namespace MockupLayout {

qreal height(qreal width);
// Between neighbouring overlay lines; never less than 1.
qreal lineSpacing(qreal width);
// Space around the column of overlay lines, which sits in the top right corner.
qreal lineInset(qreal width);
qreal hintSize(qreal width);
// Space below the hint, which sits at the bottom centre.
qreal hintBottomSpace(qreal width);

// The four overlay lines, top to bottom, as a proxy carries them.
QList<MockupLine> lines(qreal width);

} // namespace MockupLayout
