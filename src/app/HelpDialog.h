#pragma once

#include <QDialog>

class BurnInMockup;

// "Frameloom Help": what the program does and why, with the overlay
// illustration that explains each burned-in line.
class HelpDialog : public QDialog {
    Q_OBJECT

public:
    explicit HelpDialog(QWidget* parent = nullptr);

    BurnInMockup* mockup() const { return m_mockup; }

private:
    QWidget* content();

    BurnInMockup* m_mockup = nullptr;
};
