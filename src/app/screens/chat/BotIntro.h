#pragma once
// The introduction card of an empty bot chat: the bot's picture, name (with the verified badge),
// the "BOT" tag and its user name, what the bot does (a spinner while its information loads) and
// its first four commands. It only shows its inputs; it scrolls when it does not fit. The start
// button's look is drawn here too, for the bar that stands in the composer's place.

#include "models/BotInfo.h"
#include "ui/ScrollArea.h"

#include <functional>
#include <optional>

class QPainter;

namespace quillmar {
class PhotoLoader;
}

namespace quillmar::ui {
class Progress;
}

namespace quillmar::chat {

struct BotIntroInputs {
    QString name;
    std::optional<QString> username;
    std::optional<QString> photoUrl;
    bool verified = false;
    QString about;
    QList<BotCommandInfo> commands;
    bool loading = false;
    bool operator==(const BotIntroInputs &) const = default;
};

// What the card shows, in its order, for tests and the accessibility tree.
struct BotIntroParts {
    QString tagLine;            // "BOT", then "@" + username when there is one
    bool spinner = false;       // instead of the "What can this bot do?" block
    QString about;              // the about text, or the "Press Start below" text; empty with the spinner
    QList<QString> commandRows; // "/command" of the rows shown (the first 4)
    QString more;               // "and N more in the menu", or empty
};
BotIntroParts botIntroParts(const BotIntroInputs &in);

class BotIntroCard;

class BotIntro : public ui::ScrollArea {
    Q_OBJECT
public:
    explicit BotIntro(PhotoLoader *photos = nullptr, QWidget *parent = nullptr);
    void setInputs(const BotIntroInputs &inputs);
    const BotIntroInputs &inputs() const;
    // Links in the "about" text can be tapped: the link goes to `onLink` (the app's link opener).
    void setOnLink(std::function<void(const QString &link)> onLink);
    // The link under a point of the card, if any.
    std::optional<QString> linkAt(QPoint cardPos) const;
    BotIntroParts parts() const { return botIntroParts(inputs()); }
    QWidget &card() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    BotIntroCard *m_card;
};

// The start button: a filled 50-high button across the width (12 at the sides, 10 above and
// below) with a play icon and "Start", or the restart icon and "Restart", on a surface panel.
void paintBotStartButton(QPainter &painter, const QRect &rect, bool restart, double overlay);
inline constexpr int kBotStartHeight = 70;

} // namespace quillmar::chat
