#pragma once

#include "ui/ScrollArea.h"
// The views that offer a chat's bot commands: a command row (send on a tap, write on a long press,
// a right click or its arrow button), the slash suggestions above the composer while the text is
// "/" and the start of a command, the bot menu sheet with its search for long lists, the
// composer's menu pill and the pill for a bot's web-app menu button. The views only report the
// pick; the chat screen sends or writes it.

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace quillmar {
class PhotoLoader;
}

namespace quillmar::ui {
class Navigator;
class TextField;
class IconButton;
}

namespace quillmar::chat {

enum class BotCommandAction { send, write };
QString toString(BotCommandAction action); // "BotCommandAction.send", ...

struct BotCommandChoice {
    QString command; // without the slash
    QString description;
    QString displayName;
    std::optional<QString> botUsername;
    std::optional<QString> photoUrl;
    bool operator==(const BotCommandChoice &) const = default;
};

using BotCommandPick = std::pair<BotCommandChoice, BotCommandAction>;

// One command: the bot's avatar (groups) or a "/" tile, the command over its description, and an
// arrow button that writes it.
class CommandRow : public QWidget {
    Q_OBJECT
public:
    CommandRow(BotCommandChoice choice, bool showBot, bool compact, PhotoLoader *photos, QWidget *parent = nullptr);
    const BotCommandChoice &choice() const { return m_choice; }
    ui::IconButton &writeButton() const { return *m_write; }
    QSize sizeHint() const override;

signals:
    void picked(chat::BotCommandAction action);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    BotCommandChoice m_choice;
    bool m_showBot;
    bool m_compact;
    bool m_pressed = false;
    bool m_longPressed = false;
    bool m_hovered = false;
    QWidget *m_avatar = nullptr;
    ui::IconButton *m_write = nullptr;
    class QTimer *m_hold = nullptr;
};

// The matching commands above the composer; no height when none matches.
class SlashSuggestions : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 232;
    explicit SlashSuggestions(PhotoLoader *photos = nullptr, QWidget *parent = nullptr);
    // The commands that start with the query first, then those that contain it, each in the given
    // order; all of them for an empty query. Case does not matter; descriptions are not searched.
    static QList<BotCommandChoice> matching(const QList<BotCommandChoice> &commands, const QString &query);
    // Rebuilds the rows only when something changed; shows the view while something matches.
    void setInputs(const QString &query, const QList<BotCommandChoice> &commands, bool showBot);
    QList<CommandRow *> rows() const { return m_rows; }
    QSize sizeHint() const override;

signals:
    void picked(chat::BotCommandChoice choice, chat::BotCommandAction action);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PhotoLoader *m_photos;
    ui::ScrollArea *m_scroll;
    QWidget *m_inner;
    QList<CommandRow *> m_rows;
    QString m_query;
    QList<BotCommandChoice> m_commands;
    bool m_showBot = false;
    bool m_built = false;
};

// The bot menu's content: header, search field (8 commands or more), the filtered rows, the
// no-match or no-commands text.
class BotMenu : public QWidget {
    Q_OBJECT
public:
    BotMenu(QString name, std::optional<QString> photoUrl, QList<BotCommandChoice> commands, PhotoLoader *photos,
            QWidget *parent = nullptr);
    // The choices the query keeps: trimmed, lower-cased, its first "/" dropped; a command or a
    // description that contains it.
    static QList<BotCommandChoice> filtered(const QList<BotCommandChoice> &commands, const QString &query);
    QString subtitle() const;
    ui::TextField *search() const { return m_search; }
    QList<CommandRow *> rows() const { return m_rows; }
    // The text under the header when no row shows: the no-match or the no-commands text.
    QString emptyText() const { return m_emptyText; }
    void setQuery(const QString &query);

signals:
    void picked(chat::BotCommandChoice choice, chat::BotCommandAction action);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    QString m_name;
    QList<BotCommandChoice> m_commands;
    PhotoLoader *m_photos;
    QString m_query;
    ui::TextField *m_search = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<CommandRow *> m_rows;
    QString m_emptyText;
    class QLabel *m_empty = nullptr;
};

// The bot menu sheet over `navigator`: completes with the pick, or none when it is dismissed.
QCoro::Task<std::optional<BotCommandPick>> showBotMenu(ui::Navigator &navigator, QString name,
                                                        std::optional<QString> photoUrl,
                                                        QList<BotCommandChoice> commands, PhotoLoader *photos = nullptr);

// A pill-shaped composer control, 46 high: the accent fill with white ink when filled, else the
// accent at 20 % (dark) or 12 % (light) with a light sky (dark) or a deep sky (light) ink.
class ComposerPill : public QWidget {
    Q_OBJECT
public:
    ComposerPill(QString icon, std::optional<QString> label, std::optional<QString> tooltip, bool filled,
                 double labelMaxWidth, QWidget *parent = nullptr);
    void setLabel(std::optional<QString> label);
    std::optional<QString> label() const { return m_label; }
    QString icon() const { return m_icon; }
    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_icon;
    std::optional<QString> m_label;
    bool m_filled;
    double m_labelMaxWidth;
};

// "Menu" beside the icon when the screen width over the text scale (clamped to 1 ... 2) is 340
// or more; the icon alone below.
std::optional<QString> botMenuPillLabel(double screenWidth, double textScale);

// The composer's bot menu control: a filled ComposerPill with the menu icon, labelled by width.
class BotMenuPill : public ComposerPill {
    Q_OBJECT
public:
    explicit BotMenuPill(QWidget *parent = nullptr);
    // Follows the window's width and the text scale.
    void follow(double screenWidth, double textScale);
};

} // namespace quillmar::chat
