#pragma once

#include <QString>

#include <string>

// Text from outside the program made ready for drawtext, which draws one
// line of code points left to right, one glyph each, and knows nothing of
// reading order. Pure.
namespace DrawnText {

// The text composed (NFC, as a file system may keep it decomposed), with every
// control character shown as a visible mark on the one line: line feed,
// carriage return, NEL and the line and paragraph separators as U+21B5 (↵),
// tab as U+21E5 (⇥), the other C0 controls as their control pictures (U+2400
// on), DEL as U+2421, the other C1 controls as the replacement character.
QString visible(const QString& text);

// The code points of one line in the order they are drawn, left to right:
// runs of right-to-left script reversed by the Unicode bidirectional
// algorithm, the line's direction taken from its first strong character,
// mirrored brackets, Arabic letters in their joined forms; invisible format
// characters (joiners, direction marks, variation selectors) left out.
std::u32string visualOrder(const QString& line);

} // namespace DrawnText
