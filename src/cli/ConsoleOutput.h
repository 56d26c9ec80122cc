#pragma once

#include <QByteArray>
#include <QString>

// Standard output and standard error of frameloom-cli. Every write is flushed
// at once, so a script reading the lines sees each as it happens.
namespace ConsoleOutput {

void printOut(const QByteArray& bytes);
void printOut(const QString& text);
void printError(const QString& text);

// Whether standard output is a terminal, and how wide it is (80 when it does not say).
bool outputIsTerminal();
int terminalColumns();

} // namespace ConsoleOutput
