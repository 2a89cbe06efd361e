#pragma once
// The emoji grid: a search field, a row of section tabs and the sections ("Recently used", then
// one per emoji group) in one custom-painted scroll area, never a widget per cell. Cells are
// square: (width − 12) / columns, 6 to 14 columns of about 42 px. A body under 120 px high is one
// sideways strip of 46 px cells instead. A tap picks an emoji (it goes to the front of the recents
// first); a long press or a right click on an emoji with tones offers them in a dialog.
//
// The recents shown are a copy taken when the grid is made (and again when the loads finish), so
// picks made while it stays open do not reorder the section under the finger.

#include "state/EmojiData.h"

#include "ui/Accessible.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QVariantAnimation;

namespace quillmar::ui {
class Progress;
}

namespace quillmar::emoji {

class EmojiBody;
class EmojiTabs;

// The picture of an emoji in a square cell of `cell` logical pixels at the device pixel ratio,
// drawn once in the colour emoji font through the kit's text drawing and kept.
const QPixmap &emojiPicture(const QString &text, double cell, double dpr);

class EmojiGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchHeight = 40;
    static constexpr int kTabsHeight = 38;
    static constexpr int kHeading = 28;
    static constexpr int kStripCell = 46;
    static constexpr int kStripBelow = 120;
    static constexpr int kStripCount = 40;
    static constexpr int kEndSpace = 12;
    static inline const QString kRecentsName = QStringLiteral("Recently used");

    struct Section {
        QString name;
        QString icon;
        QList<Emoji> emoji;
        bool recents = false;
    };

    // `trailing` (owned by the grid from now) ends the tab row.
    explicit EmojiGrid(std::function<void(const QString &)> onPick, QWidget *trailing = nullptr,
                       QWidget *parent = nullptr);
    ~EmojiGrid() override;

    QLineEdit &searchField() const { return *m_search; }
    EmojiBody &body() const { return *m_body; }

    // What the grid shows now.
    bool loading() const { return !m_groups; }
    bool strip() const;
    QString query() const;
    const QList<Section> &sections() const { return m_sections; }
    const QList<Emoji> &results() const { return m_results; }
    // What the strip shows: the results, or without a query the first group's first 40.
    const QList<Emoji> &stripItems() const { return query().isEmpty() ? m_firstGroup : m_results; }
    int columns() const { return m_columns; }
    double cell() const { return m_cell; }
    const QList<double> &offsets() const { return m_offsets; }
    int section() const { return m_section; }
    // The centre of a cell in the body's viewport: section `s` (or the results / the strip when
    // searching or in the strip, with s ignored) and index `i`, at the current scroll position.
    QPointF cellCentre(int s, int i) const;

    // A tab tap: the section is current at once and the list glides to it.
    void selectSection(int s);

    void pick(const QString &text);
    void offerTones(const Emoji &emoji);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class EmojiBody;
    friend class EmojiTabs;
    void loaded();
    void relayout();
    void scrolled();

    std::function<void(const QString &)> m_onPick;
    QLineEdit *m_search = nullptr;
    EmojiTabs *m_tabs = nullptr;
    EmojiBody *m_body = nullptr;
    QWidget *m_trailing = nullptr;
    QVariantAnimation *m_glide = nullptr;
    std::optional<QList<EmojiGroup>> m_groups;
    QStringList m_recents;
    QList<Section> m_sections;
    QList<Emoji> m_results;
    QList<Emoji> m_firstGroup;
    ui::Progress *m_spinner = nullptr;
    QList<double> m_offsets;
    double m_cell = 44.0;
    int m_columns = 8;
    int m_section = 0;
};

// The painted body: sections, results or the strip, with one scroll bar.
class EmojiBody : public QAbstractScrollArea, public ui::AccessibleItems {
    Q_OBJECT
public:
    explicit EmojiBody(EmojiGrid &grid);
    // The cells on screen: each emoji with its name.
    std::vector<ui::AccessibleItem> accessibleItems() const override;
    QSize sizeHint() const override { return {360, 240}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    friend class EmojiGrid;
    struct Hit {
        const Emoji *emoji = nullptr;
        bool recents = false;
    };
    Hit hitAt(QPointF point) const;
    void updateRange();
    void longPress();

    EmojiGrid &m_grid;
    QTimer *m_hold = nullptr;
    QPointF m_pressAt;
    bool m_held = false;
};

} // namespace quillmar::emoji
