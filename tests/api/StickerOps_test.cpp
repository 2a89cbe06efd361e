// Sticker, GIF and custom emoji operations against the fake service, the pack record, and the
// custom emoji file download.
#include "OperationTable.h"

#include "util/Json.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Drives the client's sticker, GIF and emoji calls against a fake HTTP service. A table pairs each
// call with the request it must send and the reply it gets, a second group feeds damaged records
// to the parsers, and a third downloads emoji files whose address, size or timing is unusual.
// Tests register replies on `service`, run a coroutine through `api`, then look at the result or
// the recorded requests. The emoji time limit is a static that outlives a test, so the fixture
// restores it each time.
class StickerOps : public OperationTable {
protected:
    // TearDown also runs after a failed assertion, so the 300 ms limit set in
    // EmojiFileFailuresYieldNone cannot leak into later tests.
    void TearDown() override { ApiClient::customEmojiFileLimit = ApiClient::kCustomEmojiFileLimit; }

    // Runs the download to its end. std::nullopt means it failed or was refused, which keeps a
    // failure distinct from a file with an empty body.
    std::optional<QByteArray> emojiFile(const QString &address)
    {
        return run(api.customEmojiFile(address));
    }
};

// Two values here are relied on elsewhere: id 10 is read back in the addSticker row, and
// PackRecordReading expects `lottie` to be true for the format "tgs".
const QJsonObject kSticker{{"id", 10}, {"set_id", 1}, {"emoji", "😺"}, {"url", "/v1/media/s10"}, {"format", "tgs"}};

// Holds just the four keys a pack must have. The flags installed, builtin and mine are left out so
// that PackRecordReading can check their defaults.
QJsonObject packJson(qint64 id, const QString &title = QStringLiteral("Cats"))
{
    return {{"id", id}, {"name", "cats"}, {"title", title}, {"stickers", QJsonArray{kSticker}}};
}

// The media record used for saved, system and imported GIFs. Search results have another shape,
// with a numeric id and two addresses.
QJsonObject gifJson(const QString &id)
{
    return {{"id", id}, {"kind", "video"}, {"animated", true}};
}

// The client_msg_id stays "c-1" even in the reply row, which sends "c-2"; that row discards the
// answer, so nothing compares the two.
QJsonObject messageJson(qint64 chatId, qint64 seq)
{
    return {{"chat_id", chatId}, {"client_msg_id", "c-1"}, {"sender_id", 7}, {"seq", seq},
            {"created_at", "2026-03-01T09:00:00Z"}, {"kind", "sticker"}};
}

// The third id holds the characters that separate ids and parameters. Sent raw, it would read as
// the ids "a" and "b" plus a parameter c=d.
const QList<QString> kEmojiIds{"5001", "5002", "a,b&c=d"};

} // namespace

TEST_F(StickerOps, EveryOperationSendsWhatTheServiceExpects)
{
    // Each row gives a name, the call, then the expected method, path with query and JSON body
    // (std::nullopt for none), and last the reply. Expectations inside a lambda check how the
    // reply was read.
    runTable({
        {"stickerSets in the order sent",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<StickerSetInfo> sets = co_await api.stickerSets();
             EXPECT_EQ(sets.size(), 2);
             // The ids come as 2 then 1, so a client that sorted them would fail. value() yields a
             // default record when the list is too short, so the test fails instead of reading
             // past the end.
             EXPECT_EQ(sets.value(0).id, 2);
             EXPECT_EQ(sets.value(1).title, "Dogs");
         },
         "GET", "/v1/stickers/sets", std::nullopt, answer(QJsonArray{packJson(2), packJson(1, "Dogs")})},
        {"stickerSet sends its reference as one segment",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ((co_await api.stickerSet("7/../x?y")).id, 7); },
         "GET", "/v1/stickers/sets/7%2F..%2Fx%3Fy", std::nullopt, answer(packJson(7))},
        {"installStickerSet true is a PUT without a body",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.installStickerSet(7, true); },
         "PUT", "/v1/stickers/sets/7/installed", std::nullopt, noContent()},
        {"installStickerSet false is a DELETE without a body",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.installStickerSet(7, false); },
         "DELETE", "/v1/stickers/sets/7/installed", std::nullopt, noContent()},
        {"createStickerSet",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ((co_await api.createStickerSet("Mine")).title, "Mine"); },
         "POST", "/v1/stickers/sets", QJsonObject{{"title", "Mine"}}, answer(packJson(8, "Mine"))},
        {"addSticker",
         [](ApiClient &api) -> QCoro::Task<> {
             // The service answers with the whole pack, not just the new sticker, so the sticker
             // is looked up inside it.
             EXPECT_EQ((co_await api.addSticker(8, "m1", "😺")).stickers.value(0).id, 10);
         },
         "POST", "/v1/stickers/sets/8/stickers", QJsonObject{{"media_id", "m1"}, {"emoji", "😺"}}, answer(packJson(8))},
        {"removeSticker",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.removeSticker(8, 10); },
         "DELETE", "/v1/stickers/sets/8/stickers/10", std::nullopt, noContent()},
        {"deleteStickerSet",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.deleteStickerSet(8); },
         "DELETE", "/v1/stickers/sets/8", std::nullopt, noContent()},
        {"sendSticker without a reply sends exactly two keys",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ((co_await api.sendSticker(5, "c-1", 10)).seq, 30); },
         "POST", "/v1/chats/5/messages", QJsonObject{{"client_msg_id", "c-1"}, {"sticker_id", 10}},
         answer(messageJson(5, 30))},
        {"sendSticker as a reply",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.sendSticker(-100, "c-2", 10, 29); },
         "POST", "/v1/chats/-100/messages", QJsonObject{{"client_msg_id", "c-2"}, {"sticker_id", 10}, {"reply_to_seq", 29}},
         answer(messageJson(-100, 30))},
        {"saveGif ignores the answer",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.saveGif("g1"); },
         "POST", "/v1/gifs", QJsonObject{{"media_id", "g1"}}, FakeReply::raw(200, "<html>")},
        {"gifs: saved first, then the service's own",
         [](ApiClient &api) -> QCoro::Task<> {
             const GifLists lists = co_await api.gifs();
             EXPECT_EQ(lists.saved.value(0).id, "g1");
             EXPECT_EQ(lists.system.size(), 2);
             EXPECT_EQ(lists.system.value(1).id, "s2");
         },
         "GET", "/v1/gifs", std::nullopt,
         answer(QJsonObject{{"saved", QJsonArray{gifJson("g1")}}, {"system", QJsonArray{gifJson("s1"), gifJson("s2")}}})},
        {"gifs with only the saved list",
         [](ApiClient &api) -> QCoro::Task<> {
             // A missing "system" list reads as empty, whereas a pack without its "stickers" list
             // is an error.
             const GifLists lists = co_await api.gifs();
             EXPECT_EQ(lists.saved.size(), 1);
             EXPECT_TRUE(lists.system.isEmpty());
         },
         "GET", "/v1/gifs", std::nullopt, answer(QJsonObject{{"saved", QJsonArray{gifJson("g1")}}})},
        {"gifSearch form-encodes the query",
         [](ApiClient &api) -> QCoro::Task<> {
             // The space becomes "+", so the literal plus has to travel as %2B or it would come
             // back as a space. The ampersand becomes %26 so that it does not start another
             // parameter.
             const GifSearchResults found = co_await api.gifSearch("cats & dogs+1");
             EXPECT_TRUE(found.enabled);
             // The service sends this id as the number 42, and the client hands it on as a string.
             EXPECT_EQ(found.results.value(0).id, "42");
             EXPECT_EQ(found.results.value(0).url, "https://gifs.example/42.mp4");
         },
         "GET", "/v1/gifs/search?q=cats+%26+dogs%2B1", std::nullopt,
         answer(QJsonObject{{"enabled", true},
                            {"results", QJsonArray{QJsonObject{{"id", 42},
                                                               {"preview_url", "https://gifs.example/42s.mp4"},
                                                               {"url", "https://gifs.example/42.mp4"}}}}})},
        {"gifSearch switched off on the service is no error",
         [](ApiClient &api) -> QCoro::Task<> {
             // The reply is an empty object: a missing "enabled" reads as false and missing
             // "results" as an empty list.
             const GifSearchResults found = co_await api.gifSearch("cats");
             EXPECT_FALSE(found.enabled);
             EXPECT_TRUE(found.results.isEmpty());
         },
         "GET", "/v1/gifs/search?q=cats", std::nullopt, answer(QJsonObject{})},
        {"gifImport",
         [](ApiClient &api) -> QCoro::Task<> {
             EXPECT_EQ((co_await api.gifImport("https://gifs.example/42.mp4")).id, "g9");
         },
         "POST", "/v1/gifs/import", QJsonObject{{"url", "https://gifs.example/42.mp4"}}, answer(gifJson("g9"))},
        {"removeGif sends the media id as one segment",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.removeGif("g/1?x#y"); },
         "DELETE", "/v1/gifs/g%2F1%3Fx%23y", std::nullopt, noContent()},
        {"customEmoji: each id one value, joined with commas, the entries unread",
         [](ApiClient &api) -> QCoro::Task<> {
             // Commas between ids stay literal while the one inside the third id becomes %2C, so
             // the service can still split the list correctly. The unknown key "anything" must
             // survive in the returned object.
             const QList<QJsonObject> entries = co_await api.customEmoji(kEmojiIds);
             EXPECT_EQ(entries, (QList<QJsonObject>{QJsonObject{{"id", "5001"}, {"anything", 1}}}));
         },
         "GET", "/v1/emoji?ids=5001,5002,a%2Cb%26c%3Dd", std::nullopt,
         answer(QJsonArray{QJsonObject{{"id", "5001"}, {"anything", 1}}})},
    });
}

TEST_F(StickerOps, PackRecordReading)
{
    // None of the three flags is present, so this pins their defaults: installed is true, builtin
    // and mine are false.
    QJsonObject bare = packJson(1);
    const StickerSetInfo set = StickerSetInfo::fromJson(bare);
    EXPECT_TRUE(set.installed);
    EXPECT_FALSE(set.builtin || set.mine);
    EXPECT_EQ(set.stickers.size(), 1);
    EXPECT_TRUE(set.stickers.value(0).lottie);

    QJsonObject flags = packJson(1);
    // Each flag is set to the opposite of its default, so a parser that ignored the key would be
    // noticed.
    flags.insert("installed", false);
    flags.insert("builtin", true);
    flags.insert("mine", true);
    const StickerSetInfo flagged = StickerSetInfo::fromJson(flags);
    EXPECT_FALSE(flagged.installed);
    EXPECT_TRUE(flagged.builtin && flagged.mine);

    // Both helpers start from a fresh valid pack, so each broken record has a single fault and the
    // exception can only come from that.
    const auto without = [](const char *key) {
        QJsonObject json = packJson(1);
        json.remove(QLatin1String(key));
        return json;
    };
    // insert() replaces a key that exists and adds one that does not: "name" turns from text into
    // a number, while "installed" appears with a wrong type.
    const auto with = [](const char *key, const QJsonValue &value) {
        QJsonObject json = packJson(1);
        json.insert(QLatin1String(key), value);
        return json;
    };
    // Leaving out "installed" is fine, but "yes" in its place throws: a wrong type does not fall
    // back to the default. The last record is a valid pack around a sticker that has only an id,
    // so errors inside the list must come through too.
    for (const QJsonObject &broken : {without("id"), without("name"), without("title"), without("stickers"),
                                      with("name", 3), with("stickers", QJsonObject{}), with("installed", "yes"),
                                      with("stickers", QJsonArray{QJsonObject{{"id", 1}}})})
        EXPECT_THROW(StickerSetInfo::fromJson(broken), json::TypeError) << text(QJsonValue(broken));

    // One broken pack fails the whole list; one broken search result the whole search.
    service.on("GET", "/v1/stickers/sets", answer(QJsonArray{packJson(1), without("name")}));
    EXPECT_THROW(run(api.stickerSets()), json::TypeError);
    // Compared with the gifSearch row, this result lacks "preview_url". The route is registered
    // without its query, though the request carries ?q=x.
    service.on("GET", "/v1/gifs/search",
               answer(QJsonObject{{"enabled", true}, {"results", QJsonArray{QJsonObject{{"id", 1}, {"url", "u"}}}}}));
    EXPECT_THROW(run(api.gifSearch("x")), json::TypeError);
    // The contents of an emoji entry go unread, but each entry must be an object, so the bare
    // string is what throws here.
    service.on("GET", "/v1/emoji", answer(QJsonArray{QJsonObject{}, "5002"}));
    EXPECT_THROW(run(api.customEmoji(kEmojiIds)), json::TypeError);
}

TEST_F(StickerOps, RefusalReachesTheCallerAsApiException)
{
    service.on("POST", "/v1/stickers/sets/8/stickers", FakeReply::error(403, "not_your_pack"));
    // The status alone would not tell one 403 from another, so the service's own code must arrive
    // with it.
    const ApiException error = refusal(api.addSticker(8, "m1", "😺"));
    EXPECT_EQ(error.status, 403);
    EXPECT_EQ(error.code, QStringLiteral("not_your_pack"));
}

TEST_F(StickerOps, EmojiFileIsAPlainGetFromTheService)
{
    service.on("GET", "/v1/emoji/5001.webp", FakeReply::raw(200, "RIFF-webp", "image/webp"));
    const QString absolute = service.baseUrl() + QStringLiteral("/v1/emoji/5001.webp");
    // A path with a leading slash, one without, and a full address on the service must all lead to
    // the same request.
    for (const QString &address : {QStringLiteral("/v1/emoji/5001.webp"), QStringLiteral("v1/emoji/5001.webp"), absolute}) {
        SCOPED_TRACE(address.toStdString());
        service.clearRequests();
        EXPECT_EQ(emojiFile(address), QByteArray("RIFF-webp"));
        // Without this the loop below would pass when nothing had been sent at all.
        ASSERT_FALSE(service.requests().isEmpty());
        for (const FakeRequest &request : service.requests()) {
            EXPECT_EQ(request.method, "GET");
            EXPECT_EQ(text(request.path), "/v1/emoji/5001.webp");
            // The download must carry neither the session's authorization nor the client's
            // identifying headers, even though it goes to the service itself.
            EXPECT_FALSE(request.header("Authorization"));
            for (const auto &[name, value] : ClientInfo::headers())
                EXPECT_FALSE(request.header(name)) << name.toStdString();
        }
    }
}

TEST_F(StickerOps, EmojiFileFailuresYieldNone)
{
    const QByteArray limitBody(ApiClient::kCustomEmojiFileMaxBytes, 'x');
    service.on("GET", "/exactly-the-limit", FakeReply::raw(200, limitBody, "image/webp"));
    // The size limit is inclusive. A failed download turns into an empty array here, so the size
    // comparison fails instead of reading an empty optional.
    EXPECT_EQ(emojiFile("/exactly-the-limit").value_or(QByteArray()).size(), ApiClient::kCustomEmojiFileMaxBytes);

    // One byte over the limit is enough to lose the whole file; it is not cut to fit.
    service.on("GET", "/too-long", FakeReply::raw(200, limitBody + "x", "image/webp"));
    service.on("GET", "/missing", FakeReply::error(404, "not_found"));
    // A 201 with a usable body still counts as a failure.
    service.on("GET", "/created", FakeReply::raw(201, "webp", "image/webp"));
    // The connection closes partway through the body, and the bytes that did arrive must not be
    // returned as a file.
    service.on("GET", "/dropped", FakeReply{.body = QByteArray(4096, 'x'), .dropMidBody = true});
    for (const char *path : {"/too-long", "/missing", "/created", "/dropped"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(emojiFile(QString::fromLatin1(path)), std::nullopt);
    }

    // The limit covers the whole download: a late head and a body that trickles past it.
    ApiClient::customEmojiFileLimit = std::chrono::milliseconds(300);
    service.on("GET", "/late", FakeReply{.body = "webp", .headDelay = std::chrono::milliseconds(1500)});
    // 40 bytes in chunks of 2 make 20 chunks, about two seconds at 100 ms each. Every pause is
    // shorter than the 300 ms limit, so a timeout that restarted with each chunk would never fire.
    service.on("GET", "/trickle", FakeReply{.body = QByteArray(40, 'x'),
                                           .chunkDelay = std::chrono::milliseconds(100), .chunkSize = 2});
    for (const char *path : {"/late", "/trickle"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(emojiFile(QString::fromLatin1(path)), std::nullopt);
    }
}

TEST_F(StickerOps, EmojiFileLeavesTheServiceOnlyOverHttps)
{
    // "localhost" reaches the same fake service, but as another host it may not be plain http.
    const QString otherHost = QStringLiteral("http://localhost:%1").arg(service.port());
    // The file really exists under this path, so an empty result for the other host means the
    // client refused, not that nothing was there.
    service.on("GET", "/elsewhere", FakeReply::raw(200, "webp", "image/webp"));
    service.on("GET", "/hop", FakeReply{.status = 302, .headers = {{"Location", (otherHost + "/elsewhere").toUtf8()}}});
    service.on("GET", "/home", FakeReply{.status = 302, .headers = {{"Location", "/elsewhere"}}});
    service.on("GET", "/ftp", FakeReply{.status = 302, .headers = {{"Location", "ftp://127.0.0.1/x"}}});

    // `reached` lists the paths the fake service saw, in order. An empty list means the address
    // was refused before anything was sent.
    struct Case {
        QString address;
        std::optional<QByteArray> result;
        QStringList reached;
    };
    const QList<Case> cases{
        {otherHost + "/elsewhere", std::nullopt, {}},
        // Whatever does not begin with "http" is a path on the service.
        {"ftp://127.0.0.1/x", std::nullopt, {"/ftp://127.0.0.1/x"}},
        // A path never runs on into the base's host or port.
        {"@localhost/elsewhere", std::nullopt, {"/@localhost/elsewhere"}},
        {"/hop", std::nullopt, {"/hop"}},
        {"/ftp", std::nullopt, {"/ftp"}},
        {"/home", QByteArray("webp"), {"/home", "/elsewhere"}},
        {"http://", std::nullopt, {}},
        {"", std::nullopt, {"/"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        service.clearRequests();
        EXPECT_EQ(emojiFile(c.address), c.result);
        QStringList reached;
        for (const FakeRequest &request : service.requests())
            reached.append(request.path);
        // Qt may send a request again on a fresh connection when a kept-alive one closed under it.
        reached.removeDuplicates();
        // Both host names lead to the same fake, so a redirect that was wrongly followed would
        // show up here as an extra "/elsewhere".
        EXPECT_EQ(reached, c.reached) << text(reached.join(' '));
    }
}
