// The chat export reader over tables of export lines, against toys whose expected values come
// from a JavaScript engine's reading of the same patterns and from the id hash worked out by
// hand, and against mutated and random exports.
#include "data/WaExport.h"
#include "state/ChatExportShare.h"

#include "support/RunTask.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <random>

using namespace quillmar;

namespace {

// "date time|author|text|file" per message, the date in local time.
QStringList described(const WaExport &chat)
{
    // The parsed lines carry no time zone, so going back through local time restores the clock
    // reading written in the export. A message without a file shows "-", and empty text leaves two
    // bars side by side, as in "Ann||00000012-PHOTO.jpg".
    QStringList out;
    for (const WaMessage &m : chat.messages())
        out.append(m.at.dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'|' + m.name + u'|' + m.text +
                   u'|' + m.file.value_or(QStringLiteral("-")));
    return out;
}

// One export text and what reading it must give. The count of omitted media stands last with a
// default, so rows that expect none can leave it out.
struct ReadCase {
    const char *name;
    QString text;
    QStringList messages;
    qint64 omitted = 0;
};

// The order of day and month is settled for the whole file, not line by line. A first number above
// 12 decides for day first, as 13/01/2021 does even though the dates then run from 1 February back
// to 13 January. Without a number above 12, the reading whose dates do not run backwards wins:
// "12/1/21" then "1/2/21" would be 1 December then 2 January month first, but is 12 January then 1
// February day first.
TEST(WaExportRead, ReadsEveryLineFormAsTheExportsMeanIt)
{
    // Messages stay in file order, even where their dates step back. An impossible date such as
    // 31/04 is dropped, not moved to 1 May, while seconds do carry: 21:41 plus 75 seconds is
    // 21:42:15. A dropped line still ends the message before it and takes its own continuations
    // along, so "still nobody" joins nothing. A message that held nothing but the edited mark is
    // left with neither text nor file and is dropped without counting as omitted.
    const ReadCase cases[] = {
        {"no number above 12 ties and reads day first",
         "1/2/21, 10:00 - Ann: hi\n1/3/21, 10:00 - Bob: yo",
         {"2021-02-01 10:00:00|Ann|hi|-", "2021-03-01 10:00:00|Bob|yo|-"}},
        {"month first would run backwards, so day first",
         "12/1/21, 10:00 - Ann: hi\n1/2/21, 10:00 - Bob: yo",
         {"2021-01-12 10:00:00|Ann|hi|-", "2021-02-01 10:00:00|Bob|yo|-"}},
        {"day first would run backwards, so month first",
         "1/12/21, 10:00 - Ann: hi\n2/1/21, 10:00 - Bob: yo",
         {"2021-01-12 10:00:00|Ann|hi|-", "2021-02-01 10:00:00|Bob|yo|-"}},
        {"a second number above 12 reads month first",
         "1/13/21, 10:00 - Ann: hi\n2/1/21, 10:00 - Bob: yo",
         {"2021-01-13 10:00:00|Ann|hi|-", "2021-02-01 10:00:00|Bob|yo|-"}},
        {"one first number above 12 anywhere makes the file day first",
         "1/2/21, 10:00 - Ann: hi\n13/01/2021, 10:00 - Bob: yo",
         {"2021-02-01 10:00:00|Ann|hi|-", "2021-01-13 10:00:00|Bob|yo|-"}},
        {"year first", "2021-01-13, 10:00 - Ann: hi", {"2021-01-13 10:00:00|Ann|hi|-"}},
        {"12 AM is midnight, PM adds 12",
         "12/31/21, 12:05 AM - Ann: hi\n12/31/21, 9:41 p.m. - Ann: late",
         {"2021-12-31 00:05:00|Ann|hi|-", "2021-12-31 21:41:00|Ann|late|-"}},
        {"bracketed with seconds", "[31.12.21, 21:41:05] Ann: Hi", {"2021-12-31 21:41:05|Ann|Hi|-"}},
        {"seconds above 59 carry into the next minute", "31/12/21, 21:41:75 - Ann: Hi", {"2021-12-31 21:42:15|Ann|Hi|-"}},
        {"invalid dates and years outside 2009 to 2100 are dropped",
         "31/04/21, 10:00 - Ann: april\n31/12/08, 10:00 - Ann: old\n31/12/21, 10:00 - Ann: ok",
         {"2021-12-31 10:00:00|Ann|ok|-"}},
        {"a system line and its continuation are dropped; continuations join",
         "12/31/21, 9:41 PM - Messages and calls are end-to-end encrypted.\nmore of it\n"
         "12/31/21, 9:42 PM - Ann: one\ntwo\n\nthree",
         {"2021-12-31 21:42:00|Ann|one\ntwo\n\nthree|-"}},
        {"lines before the first start line are dropped", "hello\n31/12/21, 10:00 - Ann: hi", {"2021-12-31 10:00:00|Ann|hi|-"}},
        {"an author without text is dropped; \": \" first makes a system line",
         "31/12/21, 10:00 - Ann:\n31/12/21, 10:01 - : nobody\nstill nobody", {}},
        {"an author of 81 characters is a system line, 80 is an author",
         QStringLiteral("31/12/21, 10:00 - ") + QString(81, u'a') + ": x\n31/12/21, 10:01 - " + QString(80, u'b') + ": y",
         {QStringLiteral("2021-12-31 10:01:00|") + QString(80, u'b') + "|y|-"}},
        {"file attached, with its text on the next line",
         "31/12/21, 10:00 - Ann: IMG-WA0001.jpg (file attached)\nLook",
         {"2021-12-31 10:00:00|Ann|Look|IMG-WA0001.jpg"}},
        {"the attached form", "[31/12/21, 10:00:00] Ann: <attached: 00000012-PHOTO.jpg>",
         {"2021-12-31 10:00:00|Ann||00000012-PHOTO.jpg"}},
        {"omitted media are counted, deleted messages dropped",
         "31/12/21, 10:00 - Ann: <Media omitted>\n31/12/21, 10:01 - Ann: image omitted\n"
         "31/12/21, 10:02 - Bob: This message was deleted\n31/12/21, 10:03 - Bob: You deleted this message.",
         {}, 2},
        {"the edited mark goes with the blank before it",
         "31/12/21, 10:00 - Ann: fixed <This message was edited>\n31/12/21, 10:01 - Ann: <THIS MESSAGE WAS EDITED>",
         {"2021-12-31 10:00:00|Ann|fixed|-"}},
        {"\\r\\n line ends read like \\n", "31/12/21, 10:00 - Ann: one\r\ntwo\r\n31/12/21, 10:01 - Bob: yo\r\n",
         {"2021-12-31 10:00:00|Ann|one\ntwo|-", "2021-12-31 10:01:00|Bob|yo|-"}},
    };
    for (const ReadCase &c : cases) {
        const WaExport chat = WaExport::parse(c.text, QStringLiteral("_chat.txt"));
        EXPECT_EQ(described(chat), c.messages) << c.name;
        // Checked for every row, so ordinary text, dropped lines and attached files must not raise
        // the count either.
        EXPECT_EQ(chat.omitted(), c.omitted) << c.name;
    }
}

// Each line follows "01/01/2021, 10:00 - Bob: first": read as a start line it makes a second
// message "Hi"; otherwise it continues Bob's. Expected values are a JavaScript engine's.
TEST(WaExportRead, SpacesDigitsAndLineBreaksMatchAsJavaScriptMatchesThem)
{
    struct Toy {
        const char *name;
        QString line;
        // False means the line joins the text of Bob's message, so the export still holds one
        // message.
        bool starts;
    };
    const Toy toys[] = {
        {"U+00A0 is cleaned to a blank", QStringLiteral("31/12/2021,\u00a021:41 - Ann: Hi"), true},
        {"U+202F before PM", QStringLiteral("12/31/21, 9:41\u202fPM - Ann: Hi"), true},
        {"U+3000 is white space", QStringLiteral("31/12/2021,\u300021:41 - Ann: Hi"), true},
        {"U+3000 around the dash", QStringLiteral("31/12/2021, 21:41\u3000-\u3000Ann: Hi"), true},
        {"U+200A is white space", QStringLiteral("31/12/2021,\u200a21:41 - Ann: Hi"), true},
        {"U+0085 is not", QStringLiteral("31/12/2021,\u008521:41 - Ann: Hi"), false},
        {"U+180E is not", QStringLiteral("31/12/2021,\u180e21:41 - Ann: Hi"), false},
        {"U+FEFF is removed", QStringLiteral("\ufeff31/12/2021, 21:41 - Ann: Hi"), true},
        {"U+2028 in the text: '.' stops there", QStringLiteral("31/12/2021, 21:41 - Ann: Hi\u2028there"), false},
        {"U+2028 as the white space after the comma", QStringLiteral("31/12/2021,\u202821:41 - Ann: Hi"), true},
        {"a stray \\r at the end", QStringLiteral("31/12/2021, 21:41 - Ann: Hi\r"), false},
        {"Arabic-Indic digits in the date", QStringLiteral("\u0663\u0661/\u0661\u0662/\u0662\u0660\u0662\u0661, 21:41 - Ann: Hi"), false},
        {"Arabic-Indic digits in the hour", QStringLiteral("31/12/2021, \u0662\u0661:41 - Ann: Hi"), false},
        {"an en dash", QStringLiteral("31/12/2021, 21:41 \u2013 Ann: Hi"), true},
    };
    for (const Toy &toy : toys) {
        // The added "\r\n" ends the toy's line. In the stray "\r" row the text thus ends in
        // "\r\r\n": one "\r" belongs to the line break, the other stays in the line, where '.'
        // does not match it.
        const QString text = QStringLiteral("01/01/2021, 10:00 - Bob: first\n") + toy.line + QStringLiteral("\r\n");
        const WaExport chat = WaExport::parse(text, QStringLiteral("_chat.txt"));
        // This must stop the test on a mismatch, because the check below reads the message at
        // index 1.
        ASSERT_EQ(chat.messages().size(), toy.starts ? 2 : 1) << toy.name;
        if (toy.starts) {
            // The exact text also shows that no odd blank or removed mark leaked into it.
            EXPECT_EQ(chat.messages().at(1).text, QStringLiteral("Hi")) << toy.name;
        }
    }
}

TEST(WaExportRead, CountedRepeatsCountUtf16UnitsAndCaseFoldsOnlyAscii)
{
    // One code point outside the basic plane, stored as two UTF-16 units, so limits counted in
    // units and in code points come out differently: 20 faces are 40 units.
    const QString face = QStringLiteral("\U0001F600");
    struct Toy {
        const char *name;
        QString text;
        int messages;
        qint64 omitted;
        // Empty when the line must stay plain text because no file was recognised in it.
        std::optional<QString> file;
    };
    // The two file name rows differ by one face, two units, and just the shorter one is taken as a
    // file. The attached row has 101 faces, 202 units: a count by code points would let it
    // through. U+017F folds to "s" under Unicode case rules, so full case folding would wrongly
    // count "ſticker omitted" as omitted media.
    const Toy toys[] = {
        // 22 code points but 42 units between "<" and "omitted>".
        {"omitted: 40 units at most", "<" + face.repeated(20) + "x omitted>", 1, 0, std::nullopt},
        {"omitted in capitals", QStringLiteral("STICKER OMITTED"), 0, 1, std::nullopt},
        {"long s is no s", QStringLiteral("\u017Fticker omitted"), 1, 0, std::nullopt},
        {"file name of 200 units", face.repeated(99) + "a.jpg (file attached)", 1, 0, face.repeated(99) + "a.jpg"},
        {"file name of 201 units", face.repeated(100) + "a.jpg (file attached)", 1, 0, std::nullopt},
        {"attached: 200 units", "<attached: " + face.repeated(101) + ">", 1, 0, std::nullopt},
    };
    for (const Toy &toy : toys) {
        const WaExport chat = WaExport::parse("31/12/21, 10:00 - Ann: " + toy.text, QStringLiteral("_chat.txt"));
        ASSERT_EQ(chat.messages().size(), toy.messages) << toy.name;
        EXPECT_EQ(chat.omitted(), toy.omitted) << toy.name;
        // The row in capitals leaves no message at all, and front() on an empty list is undefined.
        if (toy.messages) {
            EXPECT_EQ(chat.messages().front().file, toy.file) << toy.name;
        }
    }
}

TEST(WaExportRead, RecognisesExportsByTheirFirstLines)
{
    const struct {
        const char *name;
        QString head;
        bool yes;
    } cases[] = {
        {"two start lines after a blank line", "\n31/12/21, 10:00 - Ann: hi\r\n31/12/21, 10:01 - Bob: yo\r\n", true},
        {"one start line alone", "  \n31/12/21, 10:00 - Ann: hi\n \t\n", true},
        {"one start line among other lines", "Notes\n31/12/21, 10:00 - Ann: hi\nmore", false},
        {"no start line", "just\ntext", false},
        {"start lines after the first 40 lines", QStringLiteral("x\n").repeated(40) + "31/12/21, 10:00 - Ann: hi\n31/12/21, 10:01 - Ann: yo",
         false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WaExport::looksLikeExport(c.head), c.yes) << c.name;
}

TEST(WaExportQuestions, TitlesAuthorsGuessesAndNames)
{
    // The phrase before the name matches in any case and with underscores for blanks, the ".txt"
    // goes while an inner dot stays, and extra blanks before the name are dropped. A prefix of
    // eight digits is accepted, one of five is not. An empty title means that the file name gives
    // none.
    const struct {
        const char *file;
        const char *title;
    } titles[] = {
        {"WhatsApp Chat with Ann Lee.txt", "Ann Lee"},
        {"WhatsApp Chat - Family.txt", "Family"},
        {"_chat.txt", ""},
        {"20211231_WhatsApp_Chat_with_Bob.txt", "Bob"},
        {"12345_WhatsApp Chat with Bob.txt", ""},
        {"whatsapp chat WITH  x.y.txt", "x.y"},
        {".txt", ""},
    };
    for (const auto &t : titles)
        EXPECT_EQ(WaExport::titleFrom(QString::fromUtf8(t.file)), QString::fromUtf8(t.title)) << t.file;

    // Builds an export directly, without the reader, with one message for each name given. Time
    // and text are the same throughout, so the answers below can depend on nothing but title,
    // names and their order.
    const auto exportOf = [](QString title, QStringList names) {
        QList<WaMessage> messages;
        for (const QString &name : names)
            messages.append(WaMessage{Timestamp::fromMsecs(1640983265000), name, QStringLiteral("x"), std::nullopt});
        return WaExport(std::move(title), std::move(messages), 0);
    };
    // Six messages by four authors: the authors come back once each, in the order of their first
    // message.
    const WaExport three = exportOf(QString(), {"Bob", "Ann", "Ann", "Cyd Ray", "Bob", "Zed"});
    EXPECT_EQ(three.authors(), (QStringList{"Bob", "Ann", "Cyd Ray", "Zed"}));
    EXPECT_FALSE(three.twoPeople());
    // With no title and more than two people there is no single other person to name the chat
    // after, so the fixed name is used.
    EXPECT_EQ(three.nameFor(QStringLiteral("Ann")), QStringLiteral("WhatsApp chat"));

    const struct {
        const char *name;
        WaExport chat;
        QString myName;
        // Empty when the guess must be left open.
        std::optional<QString> me;
    } guesses[] = {
        {"no authors", exportOf("Ann", {}), "Ann", std::nullopt},
        {"same name in any case", exportOf("", {"Ann", "bob lee"}), "  Bob Lee ", QString("bob lee")},
        {"one author with the first word", three, "cyd smith", QString("Cyd Ray")},
        {"a first word under 3 characters", exportOf("", {"Cy Ray", "Ann", "Bob"}), "Cy", std::nullopt},
        {"the one who is not the title", exportOf("Ann", {"Ann", "Bob"}), "Zoe", QString("Bob")},
        {"both differ from the title", exportOf("Family", {"Ann", "Bob"}), "", std::nullopt},
        {"one author", exportOf("", {"Ann"}), "", QString("Ann")},
    };
    // The guesses go from strong to weak evidence. "cyd smith" equals no author, but its first
    // word fits Cyd Ray alone. Failing that, in a chat of two titled "Ann" the user must be Bob,
    // since the title names the other person; titled "Family" it fits neither, so nothing is
    // guessed.
    for (const auto &g : guesses)
        EXPECT_EQ(g.chat.guessMe(g.myName), g.me) << g.name;

    // With two authors and no title, the chat is named after the one who is not the user. That
    // needs to know who the user is, so an empty name gives the fixed name again. A title beats
    // both, as the "Ann Lee" check shows.
    const WaExport two = exportOf(QString(), {"Ann", "Bob"});
    EXPECT_EQ(two.nameFor(QStringLiteral("Ann")), QStringLiteral("Bob"));
    EXPECT_EQ(two.nameFor(QString()), QStringLiteral("WhatsApp chat"));
    EXPECT_EQ(exportOf(QStringLiteral("Ann Lee"), {"Ann", "Bob"}).nameFor(QStringLiteral("Ann")), QStringLiteral("Ann Lee"));

    // Three of the four messages name a file and one of those, gone.pdf, is not among the shared
    // files. The 2 omitted media passed in below count neither as messages with files nor as
    // missing.
    QList<WaMessage> withFiles = {
        {Timestamp(), "Ann", "", QString("IMG-1.jpg")},
        {Timestamp(), "Ann", "a", QString("img-2.JPG")},
        {Timestamp(), "Ann", "b", QString("gone.pdf")},
        {Timestamp(), "Ann", "c", std::nullopt},
    };
    // The keys are lower case, and lookups must fold the asked name the same way: "IMG-2.jpg"
    // finds "img-2.jpg".
    QHash<QString, SharedFile> files;
    files.insert("img-1.jpg", SharedFile{"/s/IMG-1.jpg", "IMG-1.jpg", QString("image/jpeg"), 3});
    files.insert("img-2.jpg", SharedFile{"/s/img-2.jpg", "img-2.jpg", QString("image/jpeg"), 3});
    const ChatExportShare share(WaExport(QString(), withFiles, 2), files);
    EXPECT_EQ(share.chatExport().withFiles(), 3);
    EXPECT_EQ(share.missingFiles(), 1);
    EXPECT_EQ(share.fileFor("IMG-2.jpg")->path, QStringLiteral("/s/img-2.jpg"));
}

// Expected ids were worked out separately from the hash's definition over UTF-16LE bytes; a
// hash over UTF-8, or over the key without its count, gives others.
TEST(WaExportIds, HashUtf16UnitsOfTheKeyWithItsRepeatCount)
{
    EXPECT_EQ(WaExport::hash(u""), QStringLiteral("811c9dc55ad1e806"));
    EXPECT_EQ(WaExport::hash(u"a"), QStringLiteral("2b24d04417b730f7"));
    const Timestamp at = Timestamp::fromMsecs(1640983265000);
    // The first two messages are equal in time, author and text, so nothing but the repeat count
    // can keep their ids apart. The accents and the emoji make UTF-8 and UTF-16 bytes differ, and
    // the third message has a file but no text.
    const QList<WaMessage> messages = {
        {at, QStringLiteral("Zoë"), QStringLiteral("héllo \U0001F600"), std::nullopt},
        {at, QStringLiteral("Zoë"), QStringLiteral("héllo \U0001F600"), std::nullopt},
        {at, QStringLiteral("Ann"), QString(), QStringLiteral("IMG-WA0001.jpg")},
    };
    // One id per message in the same order, "w" and sixteen hex digits. A change in these values
    // means that the same chat gets other ids than before.
    EXPECT_EQ(WaExport::idsFor(messages),
              (QStringList{"w841418e4e0bfe7bb", "wf61b881fe1bfe94e", "wb9429138e912ab33"}));
}

TEST(WaExportShare, TakesTheFirstReadableExportAndTheOtherFiles)
{
    QTemporaryDir dir;
    // Writes the bytes into the temporary folder and describes them as a shared file with its true
    // size and no MIME type. EXPECT is used because ASSERT returns without a value, which a lambda
    // with a result cannot do.
    const auto write = [&dir](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return SharedFile{file.fileName(), name, std::nullopt, qint64(bytes.size())};
    };
    // The bytes 0xff and 0xfe can't occur in UTF-8. They must not make the export unreadable: each
    // becomes one U+FFFD in the text.
    const QByteArray chatText = "31/12/21, 10:00 - Ann: hi \xff\xfe there\n31/12/21, 10:01 - Bob: IMG-1.jpg (file attached)\n";
    IncomingShare share;
    share.files.append(write("notes.txt", "just some notes\n"));
    // Both lines have the form of start lines, but one is a system line and the other has no text.
    // No message is left, so the search must go on to the next file.
    share.files.append(write("empty chat.txt", "31/12/21, 10:00 - Messages are encrypted.\n31/12/21, 10:00 - Ann:\n"));
    SharedFile big = write("WhatsApp Chat with Big.txt", chatText);
    // One byte above the limit. Its content is the same as that of the good export after it, so
    // size is the one reason to pass it over.
    QFile(big.path).resize(WaExport::kMaxBytes + 1); // sparse: nothing is really written
    big.size = 10;                                    // the host's count is not trusted
    share.files.append(big);
    SharedFile chat = write("WhatsApp Chat with Bob.txt", chatText);
    chat.mime = QStringLiteral("text/plain");
    share.files.append(chat);
    // This name and the next are equal once in lower case, so they share one key and the later
    // file replaces the earlier.
    share.files.append(write("img-1.JPG", "jpeg"));
    share.files.append(write("IMG-1.jpg", "later jpeg"));

    const auto found = test::run(ChatExportShare::from(share));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->chatExport().title(), QStringLiteral("Bob"));
    ASSERT_EQ(found->chatExport().messages().size(), 2);
    EXPECT_EQ(found->chatExport().messages().front().text, QStringLiteral("hi \ufffd\ufffd there"));
    EXPECT_EQ(found->fileFor("img-1.jpg")->name, QStringLiteral("IMG-1.jpg"));
    // A text file that turned out not to be an export stays available as an ordinary file, while
    // the export that was read is taken out of the files.
    EXPECT_TRUE(found->files().contains("notes.txt"));
    EXPECT_FALSE(found->files().contains("whatsapp chat with bob.txt"));
    EXPECT_EQ(found->missingFiles(), 0);

    // Index 3 is the readable export, after the notes, the empty chat and the oversized one.
    // Without it no candidate remains and the result is empty.
    share.files.removeAt(3);
    EXPECT_FALSE(test::run(ChatExportShare::from(share)));
}

// Mutations of a real-looking export, random line soups and lines built to make a backtracking
// matcher try every split of their blanks: each read ends, quickly, whatever it finds.
TEST(WaExportFuzz, MutatedAndRandomExportsNeverCrashOrHang)
{
    const QString seed = QStringLiteral(
        "[31.12.21, 21:41:05] Ann: Hi <This message was edited>\n12/31/21, 9:41 PM - Bob: IMG-1.jpg (file attached)\n"
        "Look\n2021-01-13, 10:00 - Cy: <attached: a.jpg>\n1/2/21, 10:00 - Ann: <Media omitted>\n\u200e1/2/21, 10:00 - "
        "Ann: This message was deleted\r\n13/01/2021, 10:00 \u2013 Zoë: \U0001F600 done\u2028\n");
    // The emoji takes two units here and characters are picked unit by unit, so its halves also
    // turn up alone.
    const QString alphabet = QStringLiteral("0123456789/.-:, []\n\r\u2028\u00a0\u202f\u3000\u200eAPMapm<>attached omitted"
                                            "\U0001F600\ufeff");
    // The standard fixes the output of mt19937 for a given seed, and plain remainders are used
    // instead of the library's distributions, whose results may differ between implementations. A
    // failing round therefore comes back on the next run.
    std::mt19937 rng(20211231);
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 400; ++round) {
        QString text = seed;
        const int edits = 1 + int(rng() % 12);
        // Removals can empty the text, and the remainder by its size below would then divide by
        // zero.
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            const qsizetype at = qsizetype(rng() % quint32(text.size()));
            switch (rng() % 4) {
            case 0: text.remove(at, 1 + qsizetype(rng() % 8)); break;
            case 1: text.insert(at, alphabet.at(qsizetype(rng() % quint32(alphabet.size())))); break;
            case 2: text[at] = QChar(char16_t(rng() % 0x10000)); break; // lone surrogates too
            // Copies up to 40 units to another place, which can put parts of start lines in the
            // middle of others.
            default: text.insert(at, text.mid(qsizetype(rng() % quint32(text.size())), 40)); break;
            }
        }
        const WaExport chat = WaExport::parse(text, QStringLiteral("WhatsApp Chat with x.txt"));
        // Whatever the damage, a message that comes out must have an author.
        for (const WaMessage &m : chat.messages())
            ASSERT_FALSE(m.name.isEmpty());
        // The results are ignored here: it matters only that both calls return on damaged text and
        // on whatever messages came out of it.
        WaExport::looksLikeExport(text);
        WaExport::idsFor(chat.messages());
    }
    for (int round = 0; round < 200; ++round) {
        QString soup;
        const int length = int(rng() % 400);
        for (int i = 0; i < length; ++i)
            soup += alphabet.at(qsizetype(rng() % quint32(alphabet.size())));
        // The soup serves as the file name too, so the title is read from random text as well. A
        // length of 0 is possible and tests the empty export.
        WaExport::parse(soup, soup);
    }
    const QString blanks(50000, u' ');
    // Each long run of blanks sits where a pattern may allow blanks, and something after it spoils
    // the match: U+2028, where '.' stops, or an attached name of 300 characters. A backtracking
    // matcher would then retry the splits of 50,000 blanks. One copy holds seven runs, 350,000
    // blanks, and the 20 copies below 7 million.
    const QString hostile = "1/1/21," + blanks + "1:00" + blanks + "p" + blanks + "-" + blanks + "x\u2028\n" +
                            "1/1/21, 1:00 - A: " + blanks + "<attached: " + QString(300, u'a') + ">" + blanks +
                            "<this message was EDITED>" + blanks + "\n";
    WaExport::parse(hostile.repeated(20), QString());
    // The clock has run since before the first mutation, so the minute covers the mutations, the
    // soups and these lines together.
    EXPECT_LT(clock.elapsed(), 60000);
}

// A 64 MiB export is read and parsed off the UI thread: the event loop keeps turning meanwhile.
TEST(WaExportShare, ABigExportParsesWithoutStallingTheEventLoop)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("WhatsApp Chat with Ann.txt");
    {
        // The inner block closes the file, and so writes out what is buffered, before its size is
        // taken and it is read.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block;
        // A block holds 1000 messages of two lines. The minute runs from 10 to 59 and so always
        // has two digits.
        for (int i = 0; i < 1000; ++i)
            block += "31/12/21, 10:" + QByteArray::number(10 + i % 50) + " - Ann Lee: some words of a message " +
                     QByteArray::number(i) + "\nand a second line\n";
        // Stops before a block would pass the limit, because a larger file would be refused
        // instead of parsed.
        while (file.size() + block.size() <= WaExport::kMaxBytes)
            file.write(block);
    }
    IncomingShare share;
    share.files.append(SharedFile{path, "WhatsApp Chat with Ann.txt", std::nullopt, QFileInfo(path).size()});

    QElapsedTimer gap;
    gap.start();
    qint64 worst = 0;
    QTimer ticker;
    // Measures the longest time between two ticks; restart() returns the time since the last tick
    // and begins the next span in one call. The timer is declared after the values its handler
    // refers to, so it is destroyed before them.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        worst = std::max(worst, gap.restart());
    });
    ticker.start(5);
    const auto found = test::run(ChatExportShare::from(share), std::chrono::seconds(240));
    ticker.stop();
    ASSERT_TRUE(found);
    // At about 73 bytes a message the file holds some 900,000. The bound makes sure that the work
    // was really done, since a short read would pass the timing check for the wrong reason.
    EXPECT_GT(found->chatExport().messages().size(), 500000);
    // Parsed on the UI thread the export would hold the loop for seconds; a busy machine alone
    // delays a 5 ms timer by tens of milliseconds.
    EXPECT_LT(worst, 250);
}

} // namespace
