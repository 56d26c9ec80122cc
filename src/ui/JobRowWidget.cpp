/*
 * Shows one job as a row of controls and reports clicks with the job's id, leaving the job itself
 * untouched. One widget holds the controls for every kind of status, and setJob shows or hides
 * them as the status changes. Visibility also decides the keyboard order: one shown control is the
 * row's Tab stop, and Left and Right move among the rest. Changes to visibility must therefore be
 * followed by a new choice of Tab stop, and changes to texts by a new width limit for the status.
 */
#include "ui/JobRowWidget.h"

#include "ui/BurnInCell.h"
#include "ui/ColorRoles.h"
#include "ui/ContentView.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/JobRowText.h"
#include "ui/LinearProgressBar.h"
#include "ui/MirrorCheckBox.h"
#include "ui/PlainButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

// What is neither waiting nor failed counts as progress, finished jobs included. The delegate
// picks row heights by this shape, so the controls that setJob shows have to agree with it.
JobRowWidget::Shape JobRowWidget::shapeFor(const JobStatus& status)
{
    if (status.isWaiting())
        return Shape::waiting;
    return status.isFailed() ? Shape::failed : Shape::progress;
}

JobRowWidget::JobRowWidget(QWidget* parent)
    : QWidget(parent)
    , m_includeColumn(new QWidget(this))
    , m_include(new MirrorCheckBox(m_includeColumn))
    , m_burnIn(new BurnInCell(this))
    , m_name(new ElidedLabel(this))
    , m_status(new ElidedLabel(this))
    , m_folder(new ElidedLabel(this))
    , m_remaining(new QLabel(this))
    , m_progress(new LinearProgressBar(this))
    , m_remove(new PlainButton(QString(), this))
    , m_retry(new QPushButton(QStringLiteral("Retry"), this))
    , m_makeAgain(new QPushButton(QStringLiteral("Make Again"), this))
{
    m_include->setObjectName(QStringLiteral("include"));
    m_include->setToolTip(QStringLiteral("Include in the next run"));
    m_includeColumn->setFixedWidth(ContentView::includeColumnWidth);
    auto* includeLayout = new QHBoxLayout(m_includeColumn);
    includeLayout->setContentsMargins(0, 0, 0, 0);
    includeLayout->addWidget(m_include, 0, Qt::AlignCenter);

    m_burnIn->setObjectName(QStringLiteral("burnInCell"));
    m_burnIn->hide();

    m_remove->setObjectName(QStringLiteral("remove"));
    m_remove->setSymbol(Symbol::xmarkCircleFill);
    m_remove->setSymbolSize(16);
    m_remove->setColorRole(ColorRole::secondary);

    m_retry->setObjectName(QStringLiteral("retry"));
    m_retry->setFont(Fonts::system(11));
    m_makeAgain->setObjectName(QStringLiteral("makeAgain"));
    m_makeAgain->setFont(Fonts::system(11));
    m_makeAgain->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(8);
    layout->addWidget(m_includeColumn, 0, Qt::AlignVCenter);
    layout->addWidget(m_burnIn, 0, Qt::AlignVCenter);
    // The only item with a stretch, so the job's column takes the width the fixed controls leave.
    layout->addWidget(makeJobColumn(), 1, Qt::AlignVCenter);
    layout->addWidget(m_remove, 0, Qt::AlignVCenter);
    layout->addWidget(m_retry, 0, Qt::AlignVCenter);
    layout->addWidget(m_makeAgain, 0, Qt::AlignVCenter);

    // Hidden controls get the filter as well, since a later status may show them; shownControls
    // decides at each key press which ones count.
    for (QWidget* control : focusableControls())
        control->installEventFilter(this);

    // The handlers read m_jobId at the moment of the click, so they stay right when setJob hands
    // the row another job.
    connect(m_include, &QAbstractButton::clicked, this, [this] { emit includeClicked(m_jobId); });
    connect(m_burnIn->checkBox(), &QAbstractButton::clicked, this, [this] { emit burnInClicked(m_jobId); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { emit removeClicked(m_jobId); });
    connect(m_retry, &QAbstractButton::clicked, this, [this] { emit retryClicked(m_jobId); });
    connect(m_makeAgain, &QAbstractButton::clicked, this, [this] { emit makeAgainClicked(m_jobId); });
}

// The labels start as children of the row and move to the column when its layout takes them.
// fitStatusWidth depends on this: it reads the line's width from the name's parent.
QWidget* JobRowWidget::makeJobColumn()
{
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setFont(Fonts::system(12, QFont::Medium));
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setFont(Fonts::system(11));
    // A long failure reason loses its end (see resizeEvent).
    m_status->setElideMode(Qt::ElideRight);
    m_status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_folder->setObjectName(QStringLiteral("folder"));
    m_folder->setFont(Fonts::system(10));
    m_folder->setColorRole(ColorRole::secondary);
    m_folder->hide();
    m_remaining->setObjectName(QStringLiteral("remaining"));
    m_remaining->setFont(Fonts::system(11));
    ColorRoles::tintText(m_remaining, ColorRole::secondary);
    m_progress->setObjectName(QStringLiteral("progress"));

    auto* column = new QWidget(this);
    m_line = new QHBoxLayout;
    m_line->setContentsMargins(0, 0, 0, 0);
    m_line->addWidget(m_name, 1);
    m_line->addWidget(m_status);
    m_line->addWidget(m_remaining);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(m_line);
    layout->addWidget(m_folder);
    layout->addWidget(m_progress);
    return column;
}

// The order matters: showControlsFor sets m_isWaiting, which showProgress reads, and
// fitStatusWidth comes last because it measures the name and the remaining time as they now stand.
void JobRowWidget::setJob(const ProxyJob& job, const JobRowContext& context)
{
    // Progress reports for the same job skip the naming, so a source name is taken to stay fixed
    // for a given id.
    if (job.id != m_jobId) {
        m_jobId = job.id;
        m_name->setText(job.sourceName());
        nameControls(job.sourceName());
    }
    showControlsFor(job);
    showTexts(job, context);
    showProgress(job);
    fitStatusWidth();
}

void JobRowWidget::nameControls(const QString& fileName)
{
    setAccessibleName(fileName);
    m_include->setAccessibleName(QStringLiteral("Include %1").arg(fileName));
    m_burnIn->checkBox()->setAccessibleName(QStringLiteral("Burn in filename and timecode for %1").arg(fileName));
    m_remove->setAccessibleName(QStringLiteral("Remove %1").arg(fileName));
    m_retry->setAccessibleName(QStringLiteral("Retry %1").arg(fileName));
    m_makeAgain->setAccessibleName(QStringLiteral("Make %1 Again").arg(fileName));
    m_progress->setAccessibleName(QStringLiteral("Progress of %1").arg(fileName));
}

void JobRowWidget::showControlsFor(const ProxyJob& job)
{
    // A retried job's row (or one made again) keeps the keyboard focus its
    // button had, on the include box it now shows, rather than handing it to
    // the next row.
    const bool retryHadFocus = m_retry->hasFocus() || m_makeAgain->hasFocus();
    m_isWaiting = job.status.isWaiting();
    m_includeColumn->setVisible(m_isWaiting);
    m_include->setChecked(job.isSelected);
    // Needs both a waiting job and an open column. setBurnInColumnWidth applies the same test, so
    // it does not matter whether the width or the job arrives first.
    m_burnIn->setVisible(m_isWaiting && m_burnInColumnWidth > 0);
    m_burnIn->setChecked(job.burnInEnabled);
    m_burnIn->setActive(job.isSelected);
    m_remove->setVisible(m_isWaiting);
    // Hiding a button that has the focus makes Qt pass the focus on, which is why it was looked up
    // before any control changed.
    m_retry->setVisible(job.status.isFailed());
    m_makeAgain->setVisible(job.madeDifferently.has_value() && job.status.isDoneOrSkipped());
    // A row with no control of its own, being worked on or done, is still
    // reached with Tab: on its status.
    m_statusIsControl = shapeFor(job.status) == Shape::progress;
    // Reads the visibility and m_statusIsControl set above, so it has to run after them.
    keepOneTabStop();
    // If the job has already left the waiting state, the include box is hidden and cannot take the
    // focus.
    if (retryHadFocus && m_isWaiting)
        m_include->setFocus(Qt::OtherFocusReason);
}

void JobRowWidget::showTexts(const ProxyJob& job, const JobRowContext& context)
{
    const QString status = JobRowText::statusLabel(job);
    m_status->setText(status);
    m_status->setColorRole(job.status.isFailed() ? ColorRole::failure : ColorRole::secondary);
    // Screen readers hear the status with the row's name, and why a job
    // failed with its "Retry".
    if (accessibleDescription() != status)
        setAccessibleDescription(status);
    // Cleared for other statuses, so the button does not keep the reason of an earlier failure.
    m_retry->setAccessibleDescription(job.status.isFailed() ? status : QString());
    const QString tip = JobRowText::toolTip(job);
    if (toolTip() != tip)
        setToolTip(tip);
    m_folder->setVisible(context.folder.has_value());
    m_folder->setText(context.folder.value_or(QString()));
    const std::optional<QString> remaining = JobRowText::remainingTimeText(job, context.encodingSeconds);
    // A hidden label keeps its last text, but fitStatusWidth gives it no room.
    m_remaining->setVisible(remaining.has_value());
    if (remaining)
        setTextIfChanged(m_remaining, *remaining);
}

void JobRowWidget::showProgress(const ProxyJob& job)
{
    // A waiting row leaves the bar's value and tint as they were; both are set again before the
    // bar next appears with a job.
    m_progress->setVisible(!m_isWaiting);
    if (m_isWaiting)
        return;
    // A failed job shows how far its encode came.
    m_progress->setValue(job.status.isDoneOrSkipped() ? 1.0 : job.progress);
    if (job.status.isDoneOrSkipped())
        m_progress->setTint(ColorRole::success);
    else if (job.status.isFailed())
        m_progress->setTint(ColorRole::failure);
    else
        m_progress->setTint(ColorRole::accent);
}

void JobRowWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The limit is a fixed number of pixels worked out from the current width, so it goes stale
    // whenever the row is resized.
    fitStatusWidth();
}

void JobRowWidget::fitStatusWidth()
{
    // The row's layout has placed the job's column already. The file name
    // keeps its whole width, up to half the line; the status text gets the
    // rest, however long a failure reason is.
    const int line = m_name->parentWidget()->width();
    const int spacing = m_line->spacing();
    // With a line of 400, spacing 8 and a name wanting 250, the name counts as 200 and the status
    // may take 400 - 200 - 8 = 192. A remaining time 60 wide takes 68 more, leaving 124. A name
    // wanting only 120 would leave the status 272 without a remaining time.
    const int name = std::min(m_name->sizeHint().width(), line / 2);
    // Asks about visibility within the row, because isVisible() would be false for a row not yet
    // on screen and its remaining time would get no room.
    const int remaining = m_remaining->isVisibleTo(this) ? m_remaining->sizeHint().width() + spacing : 0;
    // On a very narrow line the sum can fall below zero, which is no valid maximum width.
    m_status->setMaximumWidth(std::max(0, line - name - spacing - remaining));
}

void JobRowWidget::setBurnInColumnWidth(int width)
{
    m_burnInColumnWidth = width;
    m_burnIn->setFixedWidth(width);
    m_burnIn->setVisible(m_isWaiting && width > 0);
    // A check box that has just appeared must not become a second Tab stop, and one that has gone
    // must not remain the only one.
    keepOneTabStop();
}

// The list has the same controls in the same order for every row, hidden ones included.
// JobListView stores a position in it to give the focus to the same control of another row, so
// leaving out hidden controls here would break that.
QList<QWidget*> JobRowWidget::focusableControls() const
{
    return {m_include, m_burnIn->checkBox(), m_remove, m_retry, m_makeAgain, m_status};
}

QList<QWidget*> JobRowWidget::shownControls() const
{
    QList<QWidget*> shown;
    for (QWidget* control : focusableControls()) {
        // Visibility is asked relative to the row, so the answer holds before the row is on
        // screen, and a check box in a hidden column counts as hidden. The status text counts only
        // where m_statusIsControl says so, though it is on view in other rows too.
        if (control->isVisibleTo(this) && control->isEnabled() && (control != m_status || m_statusIsControl))
            shown.append(control);
    }
    return shown;
}

// Makes the first shown control the row's single Tab stop. In a waiting row that is the include
// box, while the burn-in box and the remove button take the focus by click or arrow key. In a
// finished row offering "Make Again" it is that button, and the status is reached with an arrow
// key.
void JobRowWidget::keepOneTabStop()
{
    // Reset first, because the loop does not touch the status when it is not among the shown
    // controls, and it would otherwise keep a policy from an earlier job.
    m_status->setFocusPolicy(Qt::NoFocus);
    const QList<QWidget*> shown = shownControls();
    for (QWidget* control : shown) {
        // As the Tab stop, the status takes the focus from the keyboard but not from a click.
        const Qt::FocusPolicy tabStop = control == m_status ? Qt::TabFocus : Qt::StrongFocus;
        control->setFocusPolicy(control == shown.first() ? tabStop : Qt::ClickFocus);
    }
}

// Moves the focus along the row with Left and Right; other events pass through to the controls
// unchanged.
bool JobRowWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right)
        return QWidget::eventFilter(watched, event);
    // Along the row, and no further than its ends.
    const QList<QWidget*> shown = shownControls();
    // In a right-to-left layout the two keys swap: Left then leads to the next control and Right
    // to the previous one.
    const bool forwards = (key == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
    const qsizetype next = shown.indexOf(static_cast<QWidget*>(watched)) + (forwards ? 1 : -1);
    // From the last of three controls, forwards gives position 3, which is out of range, so the
    // focus stays put.
    if (next >= 0 && next < shown.size())
        shown[next]->setFocus(forwards ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // The key is used up even at the row's ends, so neither the control nor the list around it
    // acts on it as well.
    return true;
}
