/*
 * Builds a fixed-size help window: a scrolling column of text and one illustration above a divider
 * and a button bar that stay in place. The constructor sets up the frame and calls content() once,
 * which creates the column from top to bottom and stores the illustration in m_mockup for the
 * accessor. The scroll area sets the column's width, and the wrapped paragraphs and the
 * illustration take their height from it.
 */
#include "app/HelpDialog.h"

#include "app/BurnInMockup.h"
#include "app/DialogParts.h"
#include "ui/CreditRow.h"
#include "ui/TextStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Paragraphs may carry **bold** spans, so they are read as Markdown.
QLabel* paragraph(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::MarkdownText);
    label->setText(text);
    // Without wrapping, a paragraph would be one long line, and the window has no horizontal
    // scroll bar to reach its end.
    label->setWordWrap(true);
    return label;
}

QLabel* mockupNote(QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("(this is a mockup; text is much smaller on the actual video)"), parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    TextStyle::applyCaption(label, 10);
    return label;
}

} // namespace

HelpDialog::HelpDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Frameloom Help"));
    DialogParts::keepFixedSize(this, QSize(420, 480));

    auto* scrollArea = new QScrollArea(this);
    // Lets the column follow the width of the visible area; otherwise it would keep its own
    // preferred width and could be cut off at the right.
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the visible width constant, so the text does not wrap anew
    // when the bar comes or goes.
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the column, and the column arrives with its layout
    // already set, which QScrollArea needs in order to size it.
    scrollArea->setWidget(content());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scrollArea, 1);
    layout->addWidget(DialogParts::divider(this));
    // Has to come before the focus is set below, since that search finds the close button only
    // once it exists as a direct child of the dialog.
    layout->addLayout(DialogParts::buttonBar(this));
    // The window opens with every line showing itself: the focus starts on
    // "Close", not on the first line, which would explain itself at once.
    if (auto* close = findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        close->setFocus();
}

// Creates the column without a parent, so the caller must hand it to an owner. Each call makes a
// new illustration and points m_mockup at it, so it is meant to run once per dialog.
QWidget* HelpDialog::content()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("How Frameloom works"), column);
    title->setFont(TextStyle::headlineFont());
    layout->addWidget(title);
    layout->addWidget(paragraph(QStringLiteral("Drop camera footage (MXF, MOV, MP4) onto the window. You can drop "
                                               "several files and folders at once."),
                                column));
    layout->addWidget(paragraph(QStringLiteral("Frameloom will create smaller versions of each file (called a "
                                               "\"proxy\") with the filename and timecode burned into the top right "
                                               "of the picture."),
                                column));
    // The illustration's height depends on its width, so it is added without a fixed size and the
    // layout asks it for the height.
    m_mockup = new BurnInMockup(column);
    layout->addWidget(m_mockup);
    layout->addWidget(mockupNote(column));
    layout->addWidget(paragraph(
        QStringLiteral("**The smaller size and simple format** is more compatible for uploading to a transcription "
                       "service like Descript, Trint, Rev, etc. From there, you can make a rough edit in that "
                       "service. When you're ready to do a proper edit in an NLE (Premiere, Final Cut, Resolve, "
                       "etc), just swap the original files in. Most NLEs should be able to do this with a few "
                       "clicks."),
        column));
    layout->addWidget(paragraph(QStringLiteral("**The burned-in part** is a failsafe. If you can't sync "
                                               "automatically for some reason, the timestamps are burned into the "
                                               "video so you can re-construct your edits manually."),
                                column));
    layout->addWidget(paragraph(QStringLiteral("Files are always output to a \"burnin_proxies\" folder right next to "
                                               "the source files."),
                                column));
    layout->addSpacing(6);
    // Left alignment keeps the row at its own width instead of stretching it across the column.
    layout->addWidget(new CreditRow(QStringLiteral("by @tovarin 2026-08 |"), column), 0, Qt::AlignLeft);
    // Takes up spare height when the column is shorter than the visible area, so the items stay
    // together at the top.
    layout->addStretch();
    return column;
}
