// Composing and sending from the chat screen over the real store and the fake service: the keys
// of the field, the send and record buttons and the send menu, the reply taken with the send,
// the links rule, the dismissed preview, editing the last message and the edits that fail, and
// the panel's emoji and backspace.
#include "chat/ComposerFixture.h"

#include "ui/Menu.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>

using namespace quillmar;
using namespace quillmar::test;

TEST_F(ComposerTest, EnterSendsOnlyWhatThereIsAndShiftEnterBreaksTheLine)
{
    open();
    screenFor(3);
    // With an empty field the composer offers recording; blanks alone do not change that, as the
    // check after Return shows.
    EXPECT_FALSE(composer().showsSend()) << "the record button while there is nothing to send";
    type("   ");
    press(Qt::Key_Return);
    EXPECT_EQ(field().toPlainText(), "   ") << "blanks stay and go nowhere";
    EXPECT_FALSE(composer().showsSend());

    field().clear();
    type("hi");
    EXPECT_TRUE(composer().showsSend());
    press(Qt::Key_Return, Qt::ShiftModifier);
    type("there");
    EXPECT_EQ(field().toPlainText(), "hi\nthere");
    EXPECT_EQ(composer().visibleLines(), 2);

    // An input method composing: Enter is its own, nothing is sent.
    QInputMethodEvent composing("ni", {});
    // The preedit text "ni" is held by the input method and is not yet in the document. Return
    // must be left to it, or half-composed words would be sent.
    QApplication::sendEvent(&field(), &composing);
    EXPECT_TRUE(composer().composing());
    press(Qt::Key_Return);
    // Gives a wrongly sent frame time to arrive, since an immediate check for none would prove
    // little.
    settle();
    EXPECT_TRUE(sent().isEmpty());
    QInputMethodEvent committed;
    // Committing ends the composition and puts "!" at the caret, which is why the text sent later
    // ends in "there!".
    committed.setCommitString("!");
    QApplication::sendEvent(&field(), &committed);
    EXPECT_FALSE(composer().composing());

    press(Qt::Key_Enter, Qt::KeypadModifier); // the keypad's Enter sends like Enter
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 1; }, 3s));
    EXPECT_EQ(sent()[0].value("text").toString(), "hi\nthere!");
    EXPECT_EQ(field().toPlainText(), "");
    EXPECT_FALSE(composer().showsSend());
}

TEST_F(ComposerTest, TheFieldHoldsSixLinesInViewAndFiveThousandCharacters)
{
    open();
    screenFor(3);
    composer().setText(QString(4990, 'a'));
    // Fifteen letters are typed with room for ten: b to k fit, making 5000, and l to p are
    // dropped. The leading "a" in the check below comes from the fill.
    type("bcdefghijklmnop");
    EXPECT_EQ(field().toPlainText().size(), 5000);
    EXPECT_TRUE(field().toPlainText().endsWith("abcdefghijk")) << "what does not fit is left out";
    // Eight lines of text, yet the visible count stops at six.
    composer().setText("1\n2\n3\n4\n5\n6\n7\n8");
    EXPECT_EQ(composer().visibleLines(), 6);
}

TEST_F(ComposerTest, FormattingShortcutsMarkTheSelectionAndTheMarksBecomeEntities)
{
    open();
    screenFor(3);
    type("say hi");
    select(4, 6);
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(field().toPlainText(), "say **hi**");
    // The marks moved the word from 4..6 to 6..8. Only the word is selected, so the shortcut has
    // to notice the marks just outside the selection to remove them.
    select(6, 8);
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(field().toPlainText(), "say hi") << "a second press takes the marks away";
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *text;
    } cases[] = {
        {Qt::Key_I, Qt::ControlModifier, "say __hi__"},
        {Qt::Key_U, Qt::ControlModifier, "say ^^hi^^"},
        {Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier, "say ~~hi~~"},
        {Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, "say `hi`"},
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, "say ||hi||"},
        {Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier, "> say hi"},
    };
    // The text is reset for every case so marks do not pile up. The quote shortcut differs from
    // the rest: its mark goes before the line, not around the selection.
    for (const Case &c : cases) {
        composer().setText("say hi");
        select(4, 6);
        press(c.key, c.mods);
        EXPECT_EQ(field().toPlainText(), QString::fromLatin1(c.text));
    }
    composer().setText("say **hi**");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 1; }, 10s));
    // Offsets count in the text without its marks: "hi" starts at 4 in "say hi", although it stood
    // at 6 in the field.
    EXPECT_EQ(sent()[0].value("text").toString(), "say hi");
    const QJsonArray entities = sent()[0].value("entities").toArray();
    ASSERT_EQ(entities.size(), 1);
    EXPECT_EQ(entities[0].toObject().value("type").toString(), "bold");
    EXPECT_EQ(entities[0].toObject().value("offset").toInt(), 4);
    EXPECT_EQ(entities[0].toObject().value("length").toInt(), 2);
}

TEST_F(ComposerTest, CtrlVPastesPlainTextOverTheSelectionWhenTheClipboardHoldsNoFiles)
{
    open();
    screenFor(3);
    type("one two");
    QApplication::clipboard()->setText("three");
    // Selects "two", which the paste replaces; "one three" has nine characters, so the caret ends
    // at 9.
    select(4, 7);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field().toPlainText(), "one three");
    EXPECT_EQ(composer().cursorPosition(), 9) << "the caret after the pasted text";
}

TEST_F(ComposerTest, AReplyGoesWithTheSendAndEscapeDropsIt)
{
    open();
    screenFor(3);
    sending().startReply(message(3, 4));
    EXPECT_TRUE(composer().bannerTitle().startsWith("Reply to "));
    EXPECT_EQ(composer().bannerSubtitle(), "and again Ann");
    // Escape with a reply pending clears both the reply and its banner, so the next send would not
    // carry it.
    press(Qt::Key_Escape);
    EXPECT_FALSE(sending().replyTo());
    EXPECT_EQ(composer().bannerTitle(), "");

    // Replies to a different message than the dropped one, so a leftover from the first reply
    // would show up as 4 instead of 1.
    sending().startReply(message(3, 1));
    type("yes");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 1; }, 3s));
    EXPECT_EQ(sent()[0].value("reply_to_seq").toInt(), 1);
    EXPECT_FALSE(sending().replyTo()) << "taken by the send";
    EXPECT_EQ(composer().bannerTitle(), "");
}

TEST_F(ComposerTest, TheSendMenuSendsWithoutSound)
{
    open();
    screenFor(3);
    type("shh");
    // A press made by hand and delivered straight to the button, so no real pointer is needed; the
    // position is in the button's own coordinates.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(23, 23), QPointF(23, 23), Qt::RightButton, Qt::RightButton, {});
    QApplication::sendEvent(stackWindow->findChild<QWidget *>("composer-send"), &right); // a right click on send
    ui::PopupMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = stackWindow->findChild<ui::PopupMenu *>()) != nullptr; }, 3s));
    ASSERT_EQ(menu->items().size(), 1u);
    EXPECT_EQ(menu->items()[0].label, "Send without sound");
    // Emits the menu's signal with the item's id in place of a click on the item.
    emit menu->chosen(menu->items()[0].id);
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 1; }, 3s));
    EXPECT_TRUE(sent()[0].value("silent").toBool());
}

TEST_F(ComposerTest, LinksAreRefusedWhereMembersMayNotSendThemButNeverToAdmins)
{
    open();
    screenFor(2);
    // Each text tests another form: a scheme, a www prefix in capitals, a target hidden behind
    // words, and two hosts that count without a scheme when a path follows, whatever their letter
    // case.
    const char *refused[] = {
        "see http://x.io/a",
        "or WWW.example.org",
        "[these words](https://x.io)",
        "join quillmar.example/joinchat/abc",
        "go to Short.Example/abc",
    };
    for (const char *text : refused) {
        composer().setText(QString::fromUtf8(text));
        press(Qt::Key_Return);
        EXPECT_EQ(field().toPlainText(), QString::fromUtf8(text)) << "stays in the composer";
    }
    // One notice for each refused text, five in all, and nothing else.
    EXPECT_EQ(snacks, QStringList(std::size(refused), "Members can't send links in this group"));
    // Neither bare host counts as a link. Waiting for exactly one frame also shows that none of
    // the refused texts went out.
    composer().setText("quillmar.example without a path, and example.com");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 1; }, 3s));

    // The same denials apply in this chat, but the user's role is admin. The count goes to 2
    // because sent() spans both chats.
    screenFor(4); // the user runs this group
    composer().setText("see http://x.io/a");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 2; }, 3s));
}

TEST_F(ComposerTest, ADismissedPreviewHoldsForOneSend)
{
    open();
    screenFor(3);
    type("look https://example.com/page");
    // Asserted because the strip is optional and is dereferenced on the next line.
    ASSERT_EQ(composer().linkStrip(), "https://example.com/page");
    sending().dismissLink(*composer().linkStrip());
    EXPECT_FALSE(composer().linkStrip()) << "the strip goes for that link";
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 1; }, 3s));
    EXPECT_TRUE(sent()[0].value("no_preview").toBool());
    EXPECT_FALSE(sending().noPreviewFor());

    // The same link is typed again, so the strip can return only if the dismissal was cleared by
    // the send.
    type("look https://example.com/page");
    EXPECT_TRUE(composer().linkStrip()) << "forgotten after the send";
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 2; }, 3s));
    // An ordinary send leaves the key out altogether instead of sending it as false.
    EXPECT_FALSE(sent()[1].contains("no_preview"));
}

TEST_F(ComposerTest, UpEditsTheNewestOwnMessageWithItsMarksAndSavesIt)
{
    open();
    screenFor(2);
    press(Qt::Key_Up);
    EXPECT_FALSE(sending().editing()) << "no own message in this chat";

    screenFor(3);
    type("x");
    press(Qt::Key_Up);
    EXPECT_FALSE(sending().editing()) << "with text the key moves the caret";
    field().clear();
    press(Qt::Key_Up);
    ASSERT_TRUE(sending().editing());
    // Seq 4 is Ann's and seq 3 is a sticker, so the newest own message with text to edit is seq 2.
    EXPECT_EQ(*sending().editing()->seq, 2) << "the sticker is skipped";
    EXPECT_EQ(field().toPlainText(), "**bold** words");
    EXPECT_EQ(composer().bannerTitle(), "Edit message");
    EXPECT_TRUE(composer().showsSend());

    // Emptied, a text message is not saved.
    field().clear();
    // The edit stays open and no request is made, unlike a photo's caption, which may be saved
    // empty.
    press(Qt::Key_Return);
    settle();
    EXPECT_TRUE(sending().editing());
    EXPECT_TRUE(service.requestsTo("/v1/chats/3/messages/2").isEmpty());

    QJsonObject edited = messageJson(3, 2, 7, "bold words now");
    // The reply must be in place before Return, since the request follows from it. The wait at the
    // end of the test shows that the store takes on the edited text.
    service.once("PATCH", "/v1/chats/3/messages/2", FakeReply::json(edited));
    composer().setText("**bold** words now");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/3/messages/2").size() == 1; }, 3s));
    const QJsonObject body = service.requestsTo("/v1/chats/3/messages/2")[0].json().toObject();
    EXPECT_EQ(body.value("text").toString(), "bold words now");
    EXPECT_EQ(body.value("entities").toArray().size(), 1);
    EXPECT_FALSE(sending().editing());
    EXPECT_EQ(field().toPlainText(), "");
    ASSERT_TRUE(waitUntil([&] { return message(3, 2)->text == "bold words now"; }, 3s));
}

TEST_F(ComposerTest, AFailedEditComesBackUnlessItsTimeIsOver)
{
    open();
    screenFor(3);
    // Whatever the failure, the words return to the field. Only edit_time_over ends the edit,
    // since repeating it could not succeed; other failures leave it open for another try. A
    // message from the service is shown in place of the built notice.
    struct Case {
        FakeReply reply;
        bool editBack;
        QString notice;
    } cases[] = {
        {FakeReply::error(400, "edit_time_over"), false, "Couldn't edit (edit_time_over)"},
        {FakeReply::error(400, "edit_time_over", QStringLiteral("Too late to edit")), false, "Too late to edit"},
        {FakeReply::error(500, "boom"), true, "Couldn't edit (boom)"},
        {FakeReply{.dropBeforeHead = true}, true, "Couldn't edit. Check your connection."},
    };
    for (const Case &c : cases) {
        snacks.clear();
        // Ends the edit that a failed case may have left open, so every case starts from the
        // stored message.
        sending().cancel();
        sending().startEdit(message(3, 2));
        composer().setText("words changed");
        service.on("PATCH", "/v1/chats/3/messages/2", c.reply);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 20s)) << c.notice.toStdString();
        EXPECT_EQ(snacks.last(), c.notice);
        EXPECT_EQ(field().toPlainText(), "words changed") << c.notice.toStdString();
        EXPECT_EQ(bool(sending().editing()), c.editBack) << c.notice.toStdString();
    }
    // Past the edit window the words stand as a new message.
    sending().cancel();
    sending().startEdit(message(3, 2));
    composer().setText("as new");
    service.once("PATCH", "/v1/chats/3/messages/2", FakeReply::error(400, "edit_time_over"));
    press(Qt::Key_Return);
    // Both conditions are needed: the field already holds "as new" before Return, and the edit may
    // be closed before the words are back.
    ASSERT_TRUE(waitUntil([&] { return field().toPlainText() == "as new" && !sending().editing(); }, 5s));
    // With the edit over, the same key now makes a new message instead of a PATCH.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 1; }, 3s));
    EXPECT_EQ(sent()[0].value("text").toString(), "as new");
}

TEST_F(ComposerTest, EmojiStopAtTheLimitAndBackspaceTakesWholeEmoji)
{
    open();
    screenFor(3);
    // One unit is left below 4096, so an emoji of two units is refused whole rather than cut in
    // half, while the one-unit sign still fits.
    composer().setText(QString(4095, 'a'));
    sending().insertEmoji(QStringLiteral("😀")); // two code units
    EXPECT_EQ(field().toPlainText().size(), 4095);
    sending().insertEmoji(QStringLiteral("☺"));
    EXPECT_EQ(field().toPlainText().size(), 4096);

    // Each looks like one sign but is several code points: a flag of two letters, a thumb with a
    // skin tone, and a family held together by joiners. Taking only the last code point would
    // leave broken remains.
    for (const QString &emoji : {QStringLiteral("🇫🇷"), QStringLiteral("👍🏽"), QStringLiteral("👩‍👩‍👧")}) {
        composer().setText("ok");
        sending().insertEmoji(emoji);
        EXPECT_EQ(field().toPlainText(), "ok" + emoji);
        sending().backspace();
        EXPECT_EQ(field().toPlainText(), "ok") << emoji.toStdString();
        EXPECT_EQ(composer().cursorPosition(), 2);
    }
    // A selection is deleted as a whole, so "ab" goes and not just the character before the caret.
    composer().setText("abc");
    select(0, 2);
    sending().backspace();
    EXPECT_EQ(field().toPlainText(), "c");
    select(0, 0);
    sending().backspace();
    EXPECT_EQ(field().toPlainText(), "c") << "nothing before the caret";
}

TEST_F(ComposerTest, ThePanelToggleSwapsTheEmojiButtonForTheKeyboard)
{
    open();
    screenFor(3);
    // Panel and keyboard exclude each other: opening one gives up the wish for the other, and the
    // composer's state follows the sending side.
    sending().togglePanel();
    EXPECT_TRUE(sending().panelOpen());
    EXPECT_TRUE(composer().state().panelOpen);
    EXPECT_FALSE(sending().keyboardWanted());
    sending().togglePanel();
    EXPECT_FALSE(sending().panelOpen());
    EXPECT_TRUE(sending().keyboardWanted());
}

TEST_F(ComposerTest, ATextTheStoreCouldNotQueueComesBackWithItsReply)
{
    open();
    // Chat 3 is opened first so that its message is in the store; the reply target is then kept
    // for use on another screen.
    const MessagePtr target = [&] {
        screenFor(3);
        return message(3, 4);
    }();
    // A chat the store does not have and the service does not know: nothing can be queued.
    service.on("GET", "/v1/chats/9", FakeReply::error(404, "not_found"));
    service.on("GET", "/v1/chats/9/messages", FakeReply::json(QJsonArray{}));
    // Pushed by hand because screenFor expects the chat to load. The steps it would have done,
    // setting current and connecting the notices, are therefore repeated here.
    auto *screen = new ChatScreen(*tree->services, 9);
    stack->push(screen);
    current = screen;
    QObject::connect(&screen->sending(), &chat::ChatSending::snacked, screen, [this](const QString &t) { snacks << t; });
    sending().startReply(target);
    type("still here?");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 5s));
    EXPECT_EQ(snacks.last(), "Couldn't send. Try again in a moment.");
    EXPECT_EQ(field().toPlainText(), "still here?");
    // Compares pointers, so the very same message must be restored, not just one with equal
    // contents.
    EXPECT_EQ(sending().replyTo(), target) << "the reply is put back";
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(ComposerTest, APhotosCaptionMayBeEditedDownToNothing)
{
    open();
    screenFor(4);
    // The chat's only message is the user's photo, so Up opens its caption for editing, with
    // "Caption" as the placeholder.
    press(Qt::Key_Up);
    ASSERT_TRUE(sending().editing());
    EXPECT_EQ(composer().placeholder(), "Caption");
    EXPECT_EQ(composer().state().editAttachLabel, "Replace");
    service.once("PATCH", "/v1/chats/4/messages/1", FakeReply::json(messageJson(4, 1, 7, "")));
    field().clear();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/4/messages/1").size() == 1; }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/chats/4/messages/1")[0].json().toObject().value("text").toString(), "");
}

TEST_F(ComposerTest, WritingTellsTheChatButAnEditFillingTheFieldDoesNot)
{
    open();
    screenFor(3);
    // Starting an edit puts text into the field without any key press, which must not be announced
    // as typing. The single "h" afterwards proves that real typing still is, with exactly one
    // frame for chat 3.
    sending().startEdit(message(3, 2));
    sending().cancel();
    settle();
    EXPECT_TRUE(framesOfType("typing").isEmpty());
    type("h");
    ASSERT_TRUE(waitUntil([&] { return framesOfType("typing") == QList<qint64>{3}; }, 3s));
}

TEST_F(ComposerTest, TheEditBannerShowsTheEditedMediaBesideItsText)
{
    open();
    // A text message: no thumbnail. The photo of chat 4: no preview kept, so its icon.
    screenFor(3);
    ASSERT_TRUE(sending().editLast());
    EXPECT_EQ(composer().editThumb(), "");
    screenFor(4);
    ASSERT_TRUE(sending().editLast());
    EXPECT_EQ(composer().editThumb(), "insert_drive_file") << "a photo message without a preview";

    // The media replacing it: a photo is drawn from its file; a video shows its icon.
    chat::ComposerState state = composer().state();
    LocalAttachment photo;
    photo.kind = "photo";
    photo.path = "/nowhere/picked.jpg";
    state.replacement = photo;
    composer().setState(state);
    EXPECT_EQ(composer().editThumb(), "picture");
    state.replacement->kind = "video";
    composer().setState(state);
    EXPECT_EQ(composer().editThumb(), "movie");
    // With a preview kept, the message's own media is drawn.
    state.replacement.reset();
    // A new message object takes the place of the edited one in the state, with its preview flag
    // set, so the thumbnail changes from the file icon to a picture.
    auto withPreview = std::make_shared<ChatMessage>(*state.editing);
    withPreview->media->hasPreview = true;
    state.editing = withPreview;
    composer().setState(state);
    EXPECT_EQ(composer().editThumb(), "picture");
}
