// The demo's polls and quizzes: polls the user sends, votes that count and move, a quiz's right
// answer once answered, closing, and who voted.
#include "DemoService.h"

#include "DemoReplies.h"

#include <QJsonArray>

namespace quillmar::demo {

using namespace replies;
using test::FakeReply;
using test::FakeRequest;

namespace {

// Finds a poll by its number as text. Text that is not a number matches nothing, and a match is
// sure to have its poll set, which lets the caller dereference it. The pointer leads into
// chat.messages, so use it before that list changes.
Message *pollMessage(Chat &chat, const QString &seq)
{
    bool ok = false;
    const qint64 number = seq.toLongLong(&ok);
    for (Message &m : chat.messages)
        if (ok && m.seq == number && m.kind == QLatin1String("poll") && m.poll)
            return &m;
    return nullptr;
}

} // namespace

// A votes list shorter than the answers counts as zero for the rest: three answers with {3, 1}
// give 3, 1, 0 and a total of 4. An empty list therefore makes a fresh poll.
QJsonObject pollRecord(const QString &question, const QStringList &answers, const QList<int> &votes, bool anonymous,
                   bool multiple, bool quiz)
{
    QJsonArray options;
    int total = 0;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        options.append(QJsonObject{{"text", answers[i]}, {"voters", votes.value(i)}});
        total += votes.value(i);
    }
    return QJsonObject{{"id", 1},           {"question", question}, {"options", options}, {"total_voters", total},
                       {"anonymous", anonymous}, {"multiple", multiple}, {"quiz", quiz}, {"closed", false}};
}

// Handles sending a poll, listing voters, closing and voting. It returns nullopt for anything
// else, including a known path with another method, and an error reply once it has taken a request
// but refuses it.
std::optional<FakeReply> DemoService::pollRoute(const FakeRequest &request, Chat &chat, const QStringList &rest)
{
    const QByteArray &method = request.method;
    if (rest.size() == 1 && rest[0] == QLatin1String("messages") && method == "POST") {
        // A poll the user sends.
        const std::optional<QJsonObject> body = bodyObject(request);
        // A message without a poll object is not refused, just left unanswered by this route.
        if (!body || !body->value(QLatin1String("poll")).isObject())
            return std::nullopt;
        const QJsonObject asked = body->value(QLatin1String("poll")).toObject();
        QStringList answers;
        for (const QJsonValue &answer : asked.value(QLatin1String("options")).toArray())
            answers << answer.toString();
        const QString question = asked.value(QLatin1String("question")).toString().trimmed();
        if (question.isEmpty() || answers.size() < 2 || answers.size() > 12)
            return badRequest(QStringLiteral("A poll needs a question and 2 to 12 answers."));
        // The message is appended first and then filled in through the reference. The JSON must be
        // made after the last field is set, since the same object goes to the broadcast and the
        // reply.
        Message &poll = m_world.append(chat, m_world.me.id, question, QDateTime::currentDateTimeUtc());
        poll.kind = QStringLiteral("poll");
        poll.clientMsgId = body->value(QLatin1String("client_msg_id")).toString();
        poll.poll = pollRecord(question, answers, {}, asked.value(QLatin1String("anonymous")).toBool(true),
                           asked.value(QLatin1String("multiple")).toBool(), asked.value(QLatin1String("quiz")).toBool());
        // Without a numeric correct_option quizRight stays unset, and votes on the quiz then come
        // back without a quiz_answer.
        if (asked.value(QLatin1String("correct_option")).isDouble())
            poll.quizRight = asked.value(QLatin1String("correct_option")).toInteger();
        poll.quizExplanation = asked.value(QLatin1String("explanation")).toString();
        const QJsonObject json = m_world.messageJson(chat, poll);
        broadcast(QJsonObject{{"type", "message"}, {"message", json}});
        return FakeReply::json(json);
    }
    if (rest.size() < 3 || rest[0] != QLatin1String("messages"))
        return std::nullopt;
    // The parts after the message number are joined, so "messages", "12", "poll", "close" gives
    // "poll/close". Other names leave before the lookup, so a path that has nothing to do with
    // polls doesn't end in a 404.
    const QString what = rest.mid(2).join(QLatin1Char('/'));
    if (what != QLatin1String("vote") && what != QLatin1String("poll/close") && what != QLatin1String("voters"))
        return std::nullopt;
    Message *message = pollMessage(chat, rest[1]);
    if (!message)
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("No such poll."));
    // These are copies. A change reaches the message when poll is assigned back, so a request
    // refused below leaves the stored poll as it was.
    QJsonObject poll = *message->poll;
    QJsonArray options = poll.value(QLatin1String("options")).toArray();
    if (what == QLatin1String("voters") && method == "GET") {
        if (poll.value(QLatin1String("anonymous")).toBool(true))
            return FakeReply::error(403, QStringLiteral("anonymous_poll"), QStringLiteral("This poll is anonymous."));
        QJsonArray answer;
        // Voters are the chat's own members where it has them.
        QList<User> people;
        // The user is left out here because the loop below adds them from their real vote.
        for (qint64 member : std::as_const(chat.memberIds))
            if (const User *user = m_world.user(member); user && member != m_world.me.id)
                people.append(*user);
        if (people.isEmpty())
            people = m_world.users.values();
        // Only counts are stored, so the names are dealt out in turn to fill them. The position
        // carries on from one answer to the next and wraps: with people A, B, C and counts 2 and
        // 2, the first answer shows A, B and the second C, A. The user's own vote takes one of the
        // places.
        int next = 0;
        for (qsizetype i = 0; i < options.size(); ++i) {
            QJsonArray users;
            const qint64 count = options[i].toObject().value(QLatin1String("voters")).toInteger();
            const bool mine = message->myVotes.contains(i);
            if (mine)
                users.append(m_world.userJson(m_world.me));
            for (qint64 n = mine ? 1 : 0; n < count && !people.isEmpty(); ++n)
                users.append(m_world.userJson(people[next++ % people.size()]));
            answer.append(QJsonObject{{"option", i}, {"users", users}});
        }
        return FakeReply::json(answer);
    }
    if (what == QLatin1String("poll/close") && method == "POST") {
        poll.insert(QStringLiteral("closed"), true);
        message->poll = poll;
        return FakeReply::json(QJsonObject{{"poll", poll}});
    }
    if (what != QLatin1String("vote") || method != "POST")
        return std::nullopt;
    if (poll.value(QLatin1String("closed")).toBool())
        return FakeReply::error(400, QStringLiteral("poll_closed"), QStringLiteral("This poll is closed."));
    const std::optional<QJsonObject> body = bodyObject(request);
    QList<qint64> chosen;
    // Values that are not numbers, out of range or repeated are dropped: with three answers, [1,
    // 1, 7] becomes [1]. An empty result withdraws the vote, except in a quiz, which refuses it
    // below.
    for (const QJsonValue &value : body ? body->value(QLatin1String("options")).toArray() : QJsonArray())
        if (value.isDouble() && value.toInteger() >= 0 && value.toInteger() < options.size() && !chosen.contains(value.toInteger()))
            chosen.append(value.toInteger());
    const bool quiz = poll.value(QLatin1String("quiz")).toBool();
    if (chosen.size() > 1 && !poll.value(QLatin1String("multiple")).toBool())
        return badRequest(QStringLiteral("Choose one answer."));
    if (quiz && chosen.isEmpty())
        return badRequest(QStringLiteral("A quiz answer cannot be taken back."));
    // The old vote out, the new one in.
    const auto add = [&options](qint64 index, int by) {
        // QJsonArray hands out values, not references, so the changed object has to be written
        // back into its place.
        QJsonObject option = options[index].toObject();
        option.insert(QStringLiteral("voters"), option.value(QLatin1String("voters")).toInteger() + by);
        options[index] = option;
    };
    // The total moves by one per voter, however many answers are chosen. Going from answers 0 and
    // 2 to answer 1 takes one from each of the first two and adds one to the third, while a total
    // of 5 drops to 4 and returns to 5.
    qint64 total = poll.value(QLatin1String("total_voters")).toInteger();
    for (qint64 index : std::as_const(message->myVotes))
        add(index, -1);
    if (!message->myVotes.isEmpty())
        --total;
    for (qint64 index : std::as_const(chosen))
        add(index, 1);
    if (!chosen.isEmpty())
        ++total;
    // Replaced only now, because the old choice was needed above to take its votes out.
    message->myVotes = chosen;
    poll.insert(QStringLiteral("options"), options);
    poll.insert(QStringLiteral("total_voters"), total);
    message->poll = poll;
    QJsonArray votes;
    for (qint64 index : std::as_const(chosen))
        votes.append(index);
    QJsonObject answer{{"poll", poll}, {"my_votes", votes}};
    // The right answer and its explanation leave the server here, after the vote has been counted.
    if (quiz && message->quizRight)
        answer.insert(QStringLiteral("quiz_answer"),
                      QJsonObject{{"correct_option", *message->quizRight}, {"explanation", message->quizExplanation}});
    return FakeReply::json(answer);
}

} // namespace quillmar::demo
