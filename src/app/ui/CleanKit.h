#pragma once
// The sign-in form kit: the views every sign-in and credential page is built of, so those pages
// share one calm, flat look (a large headline, a short explanation, underlined fields, thin
// divider lines and one wide main button with round ends at the bottom). Every element is a
// view configured by its parameters; it keeps no data, stores no colour (each paint reads the
// theme) and calls only the handlers it is given. The text field of the kit is CleanField, the
// code entry views are in CodeEntry.h.

#include "theme/Theme.h"
#include "ui/Control.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace quillmar::ui {
class AppBar;
class Button;
class Icon;
class Progress;
class ScrollPage;
class Text;
} // namespace quillmar::ui

namespace quillmar::ui {

// The kit's shared style functions, read from the widget's theme.
QColor cleanLine(const QWidget *widget);  // outline variant at 60 %
QColor cleanMuted(const QWidget *widget); // on surface variant
theme::TextStyle cleanLabelStyle(const QWidget *widget); // body small, muted, 12.5
// The background of the code pages and their top bars: dark, the surface 28 % towards black;
// light, the surface container low.
QColor codePageBackground(const QWidget *widget);

// Runs `apply` now and again on every frame of a theme change, while `owner` lives: for colours
// that a kit element hands to a widget as values (a palette, a button style).
void followThemeColours(QWidget *owner, std::function<void()> apply);

// The full-width main button: 56 high, round ends; the busy spinner in place of the label while
// busy, and disabled then or without a handler.
class CleanButton : public ui::Control {
    Q_OBJECT
public:
    CleanButton(QString label, std::function<void()> onPressed, bool busy = false, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    void setOnPressed(std::function<void()> onPressed);
    // The error colour with on-error content (the code pad's danger look).
    void setDanger(bool danger);
    void setGeometryLook(int height, double radius);
    ui::Progress *spinner() const { return m_spinner; }

    QSize sizeHint() const override { return {320, m_height}; }
    QSize minimumSizeHint() const override { return {120, m_height}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void activate() override;
    virtual void paintIdle(QPainter &painter, const QRectF &box);
    virtual QColor fillColour() const;
    void refresh();

    QString m_label;
    std::function<void()> m_onPressed;
    bool m_busy = false;
    bool m_danger = false;
    int m_height = 56;
    double m_radius = 28;
    ui::Progress *m_spinner;
};

// The outlined "Continue with Google" button.
class GoogleButton : public CleanButton {
    Q_OBJECT
public:
    explicit GoogleButton(std::function<void()> onPressed, bool busy = false, QWidget *parent = nullptr);

protected:
    void paintIdle(QPainter &painter, const QRectF &box) override;
    QColor fillColour() const override;
};

struct CleanPageOptions {
    QString title;
    QString subtitle;
    QString barTitle;
    QString actionLabel;
    std::function<void()> onAction;
    bool busy = false;
    QString secondaryLabel;
    std::function<void()> onSecondary;
    bool secondaryDanger = false;
    QList<QWidget *> barActions;
    bool showBack = true;
};

// The page frame: a top bar, a scrolling body (headline, subtitle, the children) and a bottom area
// with the main button and a text button under it.
class CleanPage : public QWidget {
    Q_OBJECT
public:
    CleanPage(CleanPageOptions options, QList<QWidget *> children, QWidget *parent = nullptr);

    const CleanPageOptions &options() const { return m_options; }
    // The owner changes the busy flag in place of a rebuild.
    void setBusy(bool busy);
    ui::AppBar *bar() const { return m_bar; }
    ui::ScrollPage *body() const { return m_body; }
    ui::Text *headline() const { return m_title; }
    ui::Text *subtitleText() const { return m_subtitle; }
    QWidget *bottomArea() const { return m_bottom; }
    CleanButton *mainButton() const { return m_main; }
    ui::Button *secondaryButton() const { return m_secondary; }
    // The first child of the body and the space above it.
    QWidget *firstChild() const { return m_first; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CleanPageOptions m_options;
    ui::AppBar *m_bar;
    ui::ScrollPage *m_body;
    ui::Text *m_title = nullptr;
    ui::Text *m_subtitle = nullptr;
    QWidget *m_bottom = nullptr;
    CleanButton *m_main = nullptr;
    ui::Button *m_secondary = nullptr;
    QWidget *m_first = nullptr;
};

// A caption that opens a group of fields (24 above, 2 below, primary, 13, weight 600).
class CleanSection : public QWidget {
    Q_OBJECT
public:
    explicit CleanSection(QString text, QWidget *parent = nullptr);
    ui::Text *text() const { return m_text; }

private:
    ui::Text *m_text;
};

// A small note 14 below the previous element, in the error colour when `isError`.
class CleanNote : public QWidget {
    Q_OBJECT
public:
    CleanNote(QString text, bool isError = false, bool centered = false, QWidget *parent = nullptr);
    ui::Text *text() const { return m_text; }
    bool isError() const { return m_error; }

private:
    void recolour();
    ui::Text *m_text;
    bool m_error;
};

// "or" between two thin lines.
class CleanOr : public QWidget {
    Q_OBJECT
public:
    explicit CleanOr(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ui::Text *m_word;
};

struct CleanTileOptions {
    QString icon;
    QString title;
    QString subtitle;
    QString trailing;
    std::function<void()> onTap;
    bool danger = false;
    bool accent = false;
};

// A tappable row: icon, title, subtitle, trailing text and a chevron (only with a handler and
// neither danger nor accent). Without a handler it is inert.
class CleanTile : public ui::Control {
    Q_OBJECT
public:
    explicit CleanTile(CleanTileOptions options, QWidget *parent = nullptr);
    bool hasChevron() const { return m_chevron != nullptr; }
    ui::Text *trailingText() const { return m_trailing; }
    ui::Text *titleText() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void activate() override;

private:
    CleanTileOptions m_options;
    ui::Text *m_title;
    ui::Text *m_trailing = nullptr;
    ui::Icon *m_chevron = nullptr;
};

// One option of a single choice: a radio mark, the title over the subtitle.
class CleanChoice : public ui::Control {
    Q_OBJECT
public:
    CleanChoice(QString title, QString subtitle, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);
    bool selected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void activate() override;

private:
    bool m_selected;
    std::function<void()> m_onTap;
};

// A picker row under a caption: a leading view, the value and a chevron. Assistive technology
// reads the row as one button, "label: value".
class CleanPick : public QWidget {
    Q_OBJECT
public:
    CleanPick(QString label, QString value, QWidget *leading, std::function<void()> onTap, QWidget *parent = nullptr);
    ui::Control *row() const { return m_row; }

private:
    ui::Control *m_row;
};

// A photo row: the photo view and an action text ("Add a photo", "Change photo").
class CleanPhoto : public ui::Control {
    Q_OBJECT
public:
    CleanPhoto(QWidget *photo, QString label, std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void activate() override;

private:
    std::function<void()> m_onTap;
};

// A circle of primary at 14 % with an add-photo icon of 0.38 × its size.
class CleanPhotoBlank : public QWidget {
    Q_OBJECT
public:
    explicit CleanPhotoBlank(int size = 76, QWidget *parent = nullptr);
    double iconSize() const { return 0.38 * m_size; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

// The sheet that asks where a new photo comes from: "gallery", "camera" or, when `canRemove`,
// "remove"; none when dismissed. `name` names the sheet's content (for tests and accessibility).
QCoro::Task<std::optional<QString>> askPhotoSource(QWidget *context, const QString &name, bool canRemove);

} // namespace quillmar::ui
