/*
 * Hands the composer a maker function and connects the panel it builds to the sending state, the
 * screen and the keyboard space. Nothing is built during wiring; the composer calls the maker
 * later, and picks then travel through the callbacks set there. Sends are coroutines, so they are
 * started detached under a name, while emoji and backspace act at once. Preloading is separate and
 * needs no composer.
 */
#include "screens/chat/composer/ChatEmojiPanel.h"

#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/composer/Composer.h"
#include "screens/chat/composer/KeyboardSpace.h"
#include "screens/emoji/EmojiPanel.h"
#include "screens/stickers/StickersScreen.h"
#include "startup/Services.h"
#include "state/EmojiData.h"
#include "state/EmojiRecents.h"
#include "util/Detached.h"
#include "ui/Route.h"
#include "widgets/Opening.h"

#include <QPointer>

namespace quillmar::chat {

void wireEmojiPanel(Composer &composer, ChatSending &sending, Services &services, QWidget *screen)
{
    // Callbacks can fire after their target is gone, so the three targets are held as QPointer,
    // which turns null on destruction, and tested before use. Services is captured by plain
    // reference and must outlive the maker and the panel.
    QPointer<ChatSending> to(&sending);
    QPointer<QWidget> over(screen);
    QPointer<KeyboardSpace> space(&composer.keyboardSpace());
    composer.setPanelMaker([to, over, space, &services]() -> QWidget * {
        emoji::EmojiPanelActions actions;
        actions.onEmoji = [to](const QString &text) {
            if (to)
                to->insertEmoji(text);
        };
        actions.onBackspace = [to] {
            if (to)
                to->backspace();
        };
        actions.onSticker = [to](const StickerInfo &sticker) {
            if (to)
                startDetached(to->sendSticker(sticker), QStringLiteral("ChatScreen.sendSticker"));
        };
        actions.onGif = [to](const MediaInfo &gif) {
            if (to)
                startDetached(to->sendGif(gif), QStringLiteral("ChatScreen.sendGif"));
        };
        actions.onStickerPacks = [over, &services] {
            if (over)
                openCompact(over, new StickersScreen(services));
        };
        // A search field in the panel asks for a small panel over the keyboard.
        actions.onSearchHeight = [space](std::optional<double> height) {
            if (space)
                space->setSearchHeight(height);
        };
        return new emoji::EmojiPanel(services.api(), services.store(), &services.photos(), std::move(actions), nullptr,
                                     &services.media());
    });
}

void preloadEmoji()
{
    EmojiData::load(); // kept by the store; a failure leaves the grid on its loading indicator
    startDetached(EmojiRecents::load(), QStringLiteral("ChatScreen.loadEmojiRecents"));
}

} // namespace quillmar::chat
