#pragma once
// Pages built of sections: `Sections` is a column whose items stand at the theme's gaps (tight,
// normal or wide); `ScrollPage` scrolls such a column inside the theme's page margins, as wide as
// the page or at most a column width (centred), and centred vertically when it is shorter than
// the page. Its scroll bars are the kit's. `EmptyState` is the centred icon, title, text and
// action a page shows when it has nothing to list.

#include <QMarginsF>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace quillmar::ui {

class Button;
class Icon;
class Text;

enum class Gap { none, tight, normal, wide };

// The gap in pixels for the widget's theme.
int gapOf(const QWidget *widget, Gap gap);

class Sections : public QWidget {
    Q_OBJECT
public:
    explicit Sections(Gap gap = Gap::normal, QWidget *parent = nullptr);
    // Adds `section` after the gap; `gapBefore` replaces the column's own gap before it.
    void add(QWidget *section, Qt::Alignment align = {}, std::optional<Gap> gapBefore = std::nullopt);
    QVBoxLayout *column() const { return m_column; }
    Gap gap() const { return m_gap; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item {
        QWidget *section;
        class QSpacerItem *space; // the gap before it
        std::optional<Gap> gapBefore;
    };
    void respace();

    QVBoxLayout *m_column;
    Gap m_gap;
    QList<Item> m_items;
};

class ScrollPage : public QWidget {
    Q_OBJECT
public:
    explicit ScrollPage(QWidget *parent = nullptr);

    Sections *sections() const { return m_sections; }
    void addSection(QWidget *section, Qt::Alignment align = {}, std::optional<Gap> gapBefore = std::nullopt);
    // The column is at most this wide, centred (0: as wide as the page).
    void setColumnWidth(int width);
    void setCentred(bool centred);
    // Margins of the page's own in place of the theme's page margins.
    void setPageMargins(std::optional<QMarginsF> margins);
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    bool event(QEvent *event) override;

private:
    void applyMargins();

    QScrollArea *m_scroll;
    QWidget *m_content;
    Sections *m_sections;
    bool m_centred = false;
    std::optional<QMarginsF> m_margins;
};

class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(QString icon, QString text, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    void setText(const QString &text);
    // A tonal button under the text; an empty label removes it.
    void setAction(const QString &label, std::function<void()> onPress);
    Text *titleText() const { return m_title; }
    Text *bodyText() const { return m_text; }
    Button *action() const { return m_action; }

private:
    Icon *m_icon;
    Text *m_title;
    Text *m_text;
    Button *m_action = nullptr;
    QVBoxLayout *m_column;
};

} // namespace quillmar::ui
