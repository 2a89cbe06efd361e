#pragma once
// The frame of every settings page: a top bar on the settings background with the back arrow, and
// under it one body at a time: a centred progress ring, the "Couldn't load this" panel with its
// "Try again", or the page's cards in a scrolling column. Pages rebuild their cards from their
// state; the scrolling column stays, so a rebuild keeps the place the user scrolled to. Cards rise
// into view only the first time they are shown.

#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

#include "ui/Control.h"
#include "widgets/SettingsRow.h"

namespace quillmar::ui {
class AppBar;
class Radio;
class ScrollPage;
class Switch;
class Text;
} // namespace quillmar::ui

namespace quillmar {

class SettingsFrame : public QWidget {
    Q_OBJECT
public:
    explicit SettingsFrame(QString title, QWidget *parent = nullptr);

    ui::AppBar *bar() const { return m_bar; }
    ui::ScrollPage *page() const { return m_page; }

    void showLoading();
    void showFailed(const QString &text, std::function<void()> retry);
    // The cards replace the ones shown; with `rise` the first showing rises them in one after
    // the other, `step` apart.
    void showCards(const QList<QWidget *> &cards, bool rise = true, std::chrono::milliseconds step = std::chrono::milliseconds(45));
    // What the body shows now: "loading", "failed" or "cards".
    QString state() const { return m_state; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // A page pushed over another shows the way back; a navigator's first page has none.
    void showEvent(QShowEvent *event) override;

private:
    void setBody(QWidget *body);

    ui::AppBar *m_bar;
    ui::ScrollPage *m_page;
    QWidget *m_holder;
    QWidget *m_cards = nullptr;
    QWidget *m_other = nullptr;
    QString m_state;
    bool m_risen = false;
    bool m_back = false;
};

// A row whose switch shows `on`. With `held`, a flip of the switch hands the new value to `flip`
// and puts the switch back at once (it moves when the stored value does); without, it stays
// where the user put it. A tap elsewhere on the row hands `!on` to `flip`.
widgets::SettingsRow *switchRow(widgets::SettingsRowOptions options, bool on, bool held,
                                std::function<void(bool)> flip);

// One radio option of a choice: the radio, the title and, when given, a second line under it.
class OptionRow : public widgets::CardRow {
    Q_OBJECT
public:
    OptionRow(const QString &title, const QString &subtitle, bool selected, QWidget *parent = nullptr);
    bool isSelected() const;

private:
    ui::Radio *m_radio;
};

// A centred muted line (an empty list's words).
ui::Text *mutedLine(const QString &text, QMargins padding);

// The desktop's words for where the app runs: "this computer" on the desktop, "this phone" else.
QString thisDevice();

} // namespace quillmar
