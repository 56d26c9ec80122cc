/*
 * Builds the header's widgets once and afterwards updates them from the engine's signals. A click
 * in the picker only sets the engine's preset; the engine's change signal then leads to
 * showPreset(), which reads the preset back and sets both picker and description. The running
 * signal enables or disables the picker. The help button lies outside the layout and is placed by
 * hand on each resize, while margins, spacing and the tag line follow the screen's scale.
 */
#include "ui/HeaderView.h"

#include "engine/BurnInEngine.h"
#include "ui/ColorRoles.h"
#include "ui/CreditRow.h"
#include "ui/Fonts.h"
#include "ui/HelpState.h"
#include "ui/PlainButton.h"
#include "ui/SegmentedControl.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

const int helpButtonInset = 16;

// The titles keep the order of QualityPresets::all(), because a clicked segment's index is looked
// up in that same list.
QStringList presetTitles()
{
    QStringList titles;
    for (QualityPreset preset : QualityPresets::all())
        titles << QualityPresets::rawValue(preset);
    return titles;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(Fonts::system(11));
    ColorRoles::tintText(label, ColorRole::secondary);
    return label;
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order written here,
// so it is the declaration of m_helpButton before m_picker that keeps the Tab order. The engine is
// not owned and is used by later clicks and updates, so it must outlive this widget.
HeaderView::HeaderView(BurnInEngine* engine, HelpState* helpState, QWidget* parent)
    : QWidget(parent)
    , m_engine(engine)
    // Made first, so Tab reaches it first: it sits highest, at the top right.
    , m_helpButton(new PlainButton(QString(), this))
    , m_picker(new SegmentedControl(presetTitles(), this))
    , m_description(secondaryLabel(QString(), this))
    , m_descriptionFade(nullptr)
{
    m_picker->setObjectName(QStringLiteral("qualityPicker"));
    m_picker->setAccessibleName(QStringLiteral("Quality"));
    m_picker->setMaximumWidth(240);
    m_picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_picker, &SegmentedControl::segmentClicked, this,
            [this](int index) { m_engine->setQualityPreset(QualityPresets::all().at(index)); });

    m_description->setObjectName(QStringLiteral("presetDescription"));
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* fade = new QGraphicsOpacityEffect(m_description);
    m_description->setGraphicsEffect(fade);
    // The animation reaches the effect through its property name, so "opacity" must stay spelled
    // as the effect declares it. The label owns the effect; the header owns the animation.
    m_descriptionFade = new QPropertyAnimation(fade, "opacity", this);
    m_descriptionFade->setStartValue(0.0);
    m_descriptionFade->setEndValue(1.0);
    m_descriptionFade->setDuration(250);
    m_descriptionFade->setEasingCurve(QEasingCurve::InOutQuad);

    auto* pickerRow = new QHBoxLayout;
    // The stretches 1, 2 and 1 give the picker half the width until it meets its maximum: about
    // 200 in a 400 wide header, and 240 from 480 on, with the rest shared by both sides.
    pickerRow->addStretch(1);
    pickerRow->addWidget(m_picker, 2);
    pickerRow->addStretch(1);

    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(makeTitleColumn());
    m_layout->addLayout(pickerRow);
    m_layout->addLayout(makeDescriptionRow());
    // Has to come after makeTitleColumn() and the creation of m_layout: it uses both m_tagLine and
    // m_layout, which are null until then.
    fitToScale();

    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    m_helpButton->setAccessibleName(QStringLiteral("Help"));
    m_helpButton->setSymbol(Symbol::questionMarkCircle);
    m_helpButton->setSymbolSize(22);
    m_helpButton->setColorRole(ColorRole::secondary);
    // The title column was created later and would otherwise lie above the button and take its
    // clicks where they overlap.
    m_helpButton->raise();
    connect(m_helpButton, &QAbstractButton::clicked, helpState, [helpState] { helpState->setShowHelp(true); });

    connect(engine, &BurnInEngine::qualityPresetChanged, this, [this] { showPreset(true); });
    connect(engine, &BurnInEngine::isRunningChanged, this, &HeaderView::showRunning);
    // The signals tell only of later changes, so the present state is shown here by hand, the
    // first time without a fade.
    showPreset(false);
    showRunning(engine->isRunning());
}

QWidget* HeaderView::makeTitleColumn()
{
    auto* column = new QWidget(this);
    auto* title = new QLabel(QStringLiteral("Frameloom"), column);
    title->setObjectName(QStringLiteral("appTitle"));
    title->setFont(Fonts::system(24, QFont::Bold));
    m_tagLine = secondaryLabel(QStringLiteral("small proxies for long footage headed to transcription"), column);
    m_tagLine->setObjectName(QStringLiteral("tagLine"));

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto* creditRow = new CreditRow(QStringLiteral("by @tovarin |"), column);
    creditRow->setObjectName(QStringLiteral("creditRow"));
    layout->addWidget(creditRow, 0, Qt::AlignHCenter);
    layout->addSpacing(2);
    layout->addWidget(m_tagLine, 0, Qt::AlignHCenter);
    return column;
}

QLayout* HeaderView::makeDescriptionRow()
{
    // Wraps within at most 320 and always takes the height its lines need.
    m_description->setMaximumWidth(320);
    m_description->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The large stretch gives the description nearly the whole row until it reaches its maximum
    // width; beyond that the two side stretches keep it centred.
    row->addWidget(m_description, 100);
    row->addStretch(1);
    return row;
}

void HeaderView::showPreset(bool animated)
{
    const QualityPreset preset = m_engine->qualityPreset();
    m_picker->setCurrentIndex(QualityPresets::position(preset));
    m_description->setText(QualityPresets::descriptionText(preset));
    if (animated) {
        // Starting a running animation does nothing, so it is stopped first: a second change
        // within the 250 ms fades in from the start again.
        m_descriptionFade->stop();
        m_descriptionFade->start();
    }
}

// A run encodes with the preset it started with: the choice waits for the next.
void HeaderView::showRunning(bool running)
{
    m_picker->setEnabled(!running);
    m_picker->setToolTip(running ? QStringLiteral("The quality preset applies to the next run; choose it when "
                                                  "this run has ended.")
                                 : QString());
}

void HeaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = m_helpButton->sizeHint();
    // Measured from the right edge: at a width of 600 and a button 22 wide, x is 600 - 16 - 22 =
    // 562.
    m_helpButton->setGeometry(width() - helpButtonInset - size.width(), helpButtonInset, size.width(),
                              size.height());
}

void HeaderView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only now on its screen, whose scale it takes.
    fitToScale();
}

void HeaderView::fitToScale()
{
    // A scale of 1.5 still gets the roomy layout; from 2.0 on the top and bottom margins shrink
    // from 40 together to 14.
    const bool compact = devicePixelRatioF() >= 2.0;
    m_layout->setContentsMargins(0, compact ? 8 : 24, 0, compact ? 6 : 16);
    m_layout->setSpacing(compact ? 4 : 6);
    m_tagLine->setVisible(!compact);
}
