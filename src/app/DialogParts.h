#pragma once

class QDialog;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QSize;
class QWidget;

// Pieces every auxiliary window shares.
namespace DialogParts {

QFrame* divider(QWidget* parent);

// A window of fixed size gets a title and a close button only: no maximise
// (or minimise) button that could not do anything.
void keepFixedSize(QDialog* dialog, const QSize& size);

// "Close": the dialog's default button (Return presses it), closing it.
QPushButton* closeButton(QDialog* dialog);

// The bar at the bottom, 16 from every edge, with Close at the right.
QHBoxLayout* buttonBar(QDialog* dialog);

} // namespace DialogParts
