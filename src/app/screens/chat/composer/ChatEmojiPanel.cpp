#include "screens/chat/composer/ChatEmojiPanel.h"

#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/composer/Composer.h"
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
    QPointer<ChatSending> to(&sending);
    QPointer<QWidget> over(screen);
    composer.setPanelMaker([to, over, &services]() -> QWidget * {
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
        // The keyboard space that trades places with the on-screen keyboard comes later; a
        // desktop has no on-screen keyboard to make room for.
        actions.onSearchHeight = [](std::optional<double>) {};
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
