#pragma once

#include <QWidget>

class BurnInEngine;
class HelpState;
class PlainButton;
class QLabel;
class QVBoxLayout;
class QPropertyAnimation;
class SegmentedControl;

// The top of the main window: the name, the credit row and the tag line, the
// quality choice with the chosen preset's description, and the help button
// at the top right. At twice the scale and more, where a screen holds few
// of the window's pixels, it is compact: without the tag line and with
// narrower margins, so that the list shows more rows.
class HeaderView : public QWidget {
    Q_OBJECT

public:
    HeaderView(BurnInEngine* engine, HelpState* helpState, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeTitleColumn();
    QLayout* makeDescriptionRow();
    void showPreset(bool animated);
    void showRunning(bool running);
    void fitToScale();

    BurnInEngine* m_engine;
    PlainButton* m_helpButton;
    SegmentedControl* m_picker;
    QLabel* m_description;
    QLabel* m_tagLine = nullptr;
    QPropertyAnimation* m_descriptionFade;
    QVBoxLayout* m_layout = nullptr;
};
