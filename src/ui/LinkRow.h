#pragma once

#include <QUrl>
#include <QWidget>

class PlainLinkText;
class QHBoxLayout;
class QLabel;

// A text with a link after it, one space apart, in the row's own font and
// colour: "Source available at ffmpeg.org".
class LinkRow : public QWidget {
    Q_OBJECT

public:
    LinkRow(const QString& text, const QUrl& site, QWidget* parent = nullptr);

    PlainLinkText* link() const { return m_link; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void keepOneSpaceApart();

    QHBoxLayout* m_layout;
    QLabel* m_text;
    PlainLinkText* m_link;
};
