#pragma once

#include <QWidget>

class BurnInEngine;
class HelpState;
class PlainButton;
class QLabel;
class QPropertyAnimation;
class SegmentedControl;

// The top of the main window: the name, the credit row and the tag line, the
// quality choice with the chosen preset's description, and the help button
// at the top right.
class HeaderView : public QWidget {
    Q_OBJECT

public:
    HeaderView(BurnInEngine* engine, HelpState* helpState, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeTitleColumn();
    QLayout* makeDescriptionRow();
    void showPreset(bool animated);
    void showRunning(bool running);

    BurnInEngine* m_engine;
    PlainButton* m_helpButton;
    SegmentedControl* m_picker;
    QLabel* m_description;
    QPropertyAnimation* m_descriptionFade;
};
