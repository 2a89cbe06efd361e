#pragma once
// The chat screen's emoji panel: built in the composer's slot the first time it opens, its picks
// going to the sending state (emoji and the delete key into the field at the caret, stickers and
// GIFs sent), "My sticker packs" opening the packs page as a compact page.

class QWidget;

namespace quillmar {
class Services;
}

namespace quillmar::chat {

class ChatSending;
class Composer;

void wireEmojiPanel(Composer &composer, ChatSending &sending, Services &services, QWidget *screen);
// Starts reading the emoji list and the recents, so the panel opens with them ready.
void preloadEmoji();

} // namespace quillmar::chat
