#include "ui/ScrollPage.h"

#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Scrolling.h"
#include "ui/Text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace quillmar::ui {

int gapOf(const QWidget *widget, Gap gap)
{
    const theme::PageLook &page = lookOf(widget).page;
    switch (gap) {
    case Gap::none: return 0;
    case Gap::tight: return int(std::lround(page.tightGap));
    case Gap::normal: return int(std::lround(page.gap));
    case Gap::wide: return int(std::lround(page.wideGap));
    }
    return 0;
}

// ---- Sections

Sections::Sections(Gap gap, QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this)), m_gap(gap)
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Room beyond the sections stays below them. Not by the column's alignment: an aligned layout
    // keeps to its preferred height, so a section that wraps to more lines at its width (a card's
    // footer) would squeeze its rows.
    m_column->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Sections::add(QWidget *section, Qt::Alignment align, std::optional<Gap> gapBefore)
{
    auto *space = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    const int end = m_column->count() - 1; // before the closing stretch
    m_column->insertSpacerItem(end, space);
    m_column->insertWidget(end + 1, section, 0, align);
    section->installEventFilter(this);
    m_items.append({section, space, gapBefore});
    respace();
}

void Sections::respace()
{
    // A hidden section takes no room and no gap; the first shown one has none before it.
    bool seen = false;
    bool changed = false;
    for (const Item &item : m_items) {
        const bool shown = !item.section->isHidden();
        const int gap = shown && seen ? gapOf(this, item.gapBefore.value_or(m_gap)) : 0;
        if (item.space->sizeHint().height() != gap) {
            item.space->changeSize(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
            changed = true;
        }
        seen = seen || shown;
    }
    if (changed)
        m_column->invalidate();
}

bool Sections::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        respace();
    return QWidget::eventFilter(watched, event);
}

bool Sections::event(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::Polish)
        respace();
    return QWidget::event(event);
}

} // namespace quillmar::ui

namespace quillmar::ui {

namespace {

// A scroll area whose size hint is bounded by lines of the theme's body text instead of its own
// default font's: the same measure as Qt's (the content's hint, at most 36 × 24 lines), without
// loading a font that nothing on the page draws with.
class PageScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        QSize size(frame, frame);
        const int line = QFontMetrics(lookOf(this).textTheme.bodyMedium.font()).height();
        if (QWidget *content = widget())
            size += widgetResizable() ? content->sizeHint() : content->size();
        else
            size += QSize(12 * line, 8 * line);
        if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            size.rwidth() += verticalScrollBar()->sizeHint().width();
        if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            size.rheight() += horizontalScrollBar()->sizeHint().height();
        return size.boundedTo(QSize(36 * line, 24 * line));
    }
};

} // namespace

// ---- ScrollPage

ScrollPage::ScrollPage(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new PageScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    enableBounce(m_scroll); // touch drags with overshoot, and the kit's scroll bars
    outer->addWidget(m_scroll);
    m_content = new QWidget;
    auto *rows = new QVBoxLayout(m_content);
    auto *centred = new QHBoxLayout;
    m_sections = new Sections(Gap::normal, m_content);
    centred->addStretch(0);
    centred->addWidget(m_sections, 1);
    centred->addStretch(0);
    rows->addStretch(0);
    rows->addLayout(centred);
    rows->addStretch(1);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // the page's own colour shows through (set after setWidget)
    applyMargins();
}

void ScrollPage::addSection(QWidget *section, Qt::Alignment align, std::optional<Gap> gapBefore)
{
    m_sections->add(section, align, gapBefore);
}

void ScrollPage::setColumnWidth(int width)
{
    auto *rows = static_cast<QVBoxLayout *>(m_content->layout());
    auto *centred = static_cast<QHBoxLayout *>(rows->itemAt(1)->layout());
    if (width > 0) {
        m_sections->setFixedWidth(width);
        centred->setStretch(0, 1);
        centred->setStretch(1, 0);
        centred->setStretch(2, 1);
    } else {
        m_sections->setMinimumWidth(0);
        m_sections->setMaximumWidth(QWIDGETSIZE_MAX);
        centred->setStretch(0, 0);
        centred->setStretch(1, 1);
        centred->setStretch(2, 0);
    }
}

void ScrollPage::setCentred(bool centred)
{
    m_centred = centred;
    auto *rows = static_cast<QVBoxLayout *>(m_content->layout());
    rows->setStretch(0, centred ? 1 : 0);
    rows->setStretch(2, 1);
}

void ScrollPage::setPageMargins(std::optional<QMarginsF> margins)
{
    m_margins = margins;
    applyMargins();
}

void ScrollPage::applyMargins()
{
    const QMarginsF margins = m_margins.value_or(lookOf(this).page.margins);
    m_content->layout()->setContentsMargins(margins.toMargins());
}

bool ScrollPage::event(QEvent *event)
{
    if (event->type() == QEvent::Polish)
        applyMargins();
    return QWidget::event(event);
}

// ---- EmptyState

EmptyState::EmptyState(QString icon, QString text, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(32, 24, 32, 24);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    m_icon = new Icon(std::move(icon), 56, this);
    m_icon->setColorRole(&theme::ColorScheme::outline);
    m_column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_column->addSpacing(12);
    m_title = new Text({}, Text::Role::titleMedium, this);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setMaxLines(2);
    m_title->hide();
    m_column->addWidget(m_title);
    m_text = new Text(std::move(text), Text::Role::bodyMedium, this);
    m_text->setMaxLines(3);
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setColorRole(&theme::ColorScheme::outline);
    m_column->addWidget(m_text);
    m_column->addStretch(1);
}

void EmptyState::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    m_text->setColorRole(title.isEmpty() ? &theme::ColorScheme::outline : &theme::ColorScheme::onSurfaceVariant);
}

void EmptyState::setText(const QString &text)
{
    m_text->setText(text);
}

void EmptyState::setAction(const QString &label, std::function<void()> onPress)
{
    delete m_action;
    m_action = nullptr;
    if (label.isEmpty())
        return;
    m_action = new Button(Button::Kind::Tonal, label, this);
    connect(m_action, &Button::clicked, this, [onPress = std::move(onPress)] {
        if (onPress)
            onPress();
    });
    m_column->insertWidget(m_column->count() - 1, m_action, 0, Qt::AlignHCenter);
    m_column->insertSpacing(m_column->count() - 2, 16);
}

} // namespace quillmar::ui
