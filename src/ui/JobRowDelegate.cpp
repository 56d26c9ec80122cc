/*
 * Turns each model row into a live widget that the list view opens as an editor: the view asks for
 * a height, then for the widget, then has it filled and placed. Data flows from the model into the
 * widget by row number, while clicks go straight to the engine with a job id. Heights come from a
 * cache filled by measuring sample widgets, so laying out the list builds no widget per job.
 */
#include "ui/JobRowDelegate.h"

#include "engine/BurnInEngine.h"
#include "ui/ContentView.h"
#include "ui/JobListModel.h"

#include <QPainter>

#include <algorithm>

namespace {

// The index must come straight from a JobListModel: for another model, such as a proxy, the cast
// gives null, and the callers use the result unchecked.
const JobListModel* jobModel(const QModelIndex& index)
{
    return qobject_cast<const JobListModel*>(index.model());
}

// The status picked for a shape has to map back to that shape in JobRowWidget::shapeFor, or the
// height measured would be another shape's.
JobStatus sampleStatus(JobRowWidget::Shape shape)
{
    switch (shape) {
    case JobRowWidget::Shape::waiting:
        return JobStatus::queued();
    case JobRowWidget::Shape::progress:
        return JobStatus::encoding();
    case JobRowWidget::Shape::failed:
        return JobStatus::failed(QStringLiteral("encode error"));
    }
    return JobStatus::queued();
}

} // namespace

JobRowDelegate::JobRowDelegate(BurnInEngine* engine, QObject* parent)
    : QAbstractItemDelegate(parent)
    , m_engine(engine)
{
}

void JobRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The row's controls lie over it; a chosen row shows through them, in a
    // tint light enough for every text of the row to stay readable.
    if (!(option.state & QStyle::State_Selected))
        return;
    QColor tint = option.palette.color(QPalette::Highlight);
    tint.setAlphaF(0.25f);
    painter->fillRect(option.rect, tint);
}

QSize JobRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // No width of its own: a row is as wide as the list.
    const JobListModel* model = jobModel(index);
    return QSize(0, heightOf(JobRowWidget::shapeFor(model->job(index.row()).status),
                             model->context(index.row()).folder.has_value()));
}

int JobRowDelegate::heightOf(JobRowWidget::Shape shape, bool withFolder) const
{
    // Two slots per shape, the folder variant second: shape value 2 with a folder is 2 * 2 + 1 =
    // 5, the last of six. The reference lets the measurement below fill the slot; -1 marks one not
    // yet measured.
    int& height = m_heights[static_cast<size_t>(shape) * 2 + (withFolder ? 1 : 0)];
    if (height < 0) {
        ProxyJob sample = ProxyJob::create(QStringLiteral("/sample.mov"));
        sample.status = sampleStatus(shape);
        JobRowWidget row;
        // Measured with the burn-in column open, which a waiting row may show.
        row.setBurnInColumnWidth(ContentView::burnInColumnWidth);
        JobRowContext context;
        if (withFolder)
            context.folder = QStringLiteral("/sample");
        row.setJob(sample, context);
        height = row.sizeHint().height();
    }
    return height;
}

QWidget* JobRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* row = new JobRowWidget(parent);
    row->setBurnInColumnWidth(m_burnInColumnWidth);
    BurnInEngine* engine = m_engine;
    // The signals carry the job's id rather than a row number, so a click still reaches the right
    // job after rows above it have gone.
    connect(row, &JobRowWidget::includeClicked, engine, &BurnInEngine::toggleSelected);
    connect(row, &JobRowWidget::burnInClicked, engine, &BurnInEngine::toggleBurnIn);
    connect(row, &JobRowWidget::removeClicked, engine, &BurnInEngine::removeFromQueue);
    connect(row, &JobRowWidget::retryClicked, engine, &BurnInEngine::retry);
    connect(row, &JobRowWidget::makeAgainClicked, engine, &BurnInEngine::makeAgain);
    return row;
}

void JobRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const JobListModel* model = jobModel(index);
    // The cast relies on createEditor making no other kind of widget.
    static_cast<JobRowWidget*>(editor)->setJob(model->job(index.row()), model->context(index.row()));
}

void JobRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

int JobRowDelegate::tallestRowHeight() const
{
    return std::max({heightOf(JobRowWidget::Shape::waiting, false), heightOf(JobRowWidget::Shape::progress, false),
                     heightOf(JobRowWidget::Shape::failed, false)});
}

void JobRowDelegate::setBurnInColumnWidth(int width)
{
    // Widgets already open are left to JobListView::setBurnInColumnWidth. The cached heights need
    // no reset, as they were measured with the column open.
    m_burnInColumnWidth = width;
}
