#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// What the window's notices share: a rounded box in the colours of a
// tooltip, centred near the bottom of the window.
namespace NoticeFrame {

// Paints the box behind the notice's content.
void paint(QWidget* notice);
// Centres notice near the bottom of its parent, above the first of below
// that is shown.
void place(QWidget* notice, const QList<QPointer<QWidget>>& below);

} // namespace NoticeFrame
