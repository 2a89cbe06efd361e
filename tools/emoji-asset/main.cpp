// quillmar_emoji_asset EMOJI_TEST ANNOTATIONS ANNOTATIONS_DERIVED OUTPUT
//
// Writes the emoji asset: a JSON array of groups in display order, each {"name", "emoji"}, every
// emoji an array of its text, its name with its search words (lower case) and, when it has them,
// its five single-tone variants. Only fully-qualified sequences are taken; the "Component" group
// (bare skin tones and hair styles) is left out; a sequence with a skin tone becomes a variant of
// its untoned emoji when it carries one tone only, and is left out when it mixes tones. Names come
// from CLDR (its spoken name, then its keywords); an emoji CLDR does not know keeps the name
// emoji-test.txt gives it. Any missing or unreadable input ends the program with a message and
// exit status 1, so the build stops there.

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <cstdio>
#include <optional>

namespace {

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "quillmar_emoji_asset: %s\n", qPrintable(message));
    std::exit(1);
}

QByteArray readAll(const QString &path, const char *package)
{
    QFile file(path);
    if (!file.exists())
        fail(QStringLiteral("%1 is missing (install the Debian package %2)").arg(path, QString::fromLatin1(package)));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

bool isTone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }

// The sequence without U+FE0F: how CLDR keys its annotations, and how a toned sequence finds its
// untoned emoji (a toned hand drops the presentation selector its bare form carries).
QString withoutSelector(const QString &text)
{
    QString out = text;
    out.remove(QChar(0xFE0F));
    return out;
}

struct Annotation {
    QString tts;
    QStringList keywords;
};

void readAnnotations(const QString &path, QHash<QString, Annotation> &into)
{
    QXmlStreamReader xml(readAll(path, "unicode-cldr-core"));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"annotation")
            continue;
        const QString cp = xml.attributes().value(QLatin1StringView("cp")).toString();
        const bool tts = xml.attributes().value(QLatin1StringView("type")) == QLatin1StringView("tts");
        const QString value = xml.readElementText().trimmed().toLower();
        Annotation &a = into[withoutSelector(cp)];
        if (tts) {
            a.tts = value;
        } else {
            a.keywords.clear();
            for (const QString &word : value.split(u'|', Qt::SkipEmptyParts))
                a.keywords << word.trimmed();
        }
    }
    if (xml.hasError())
        fail(QStringLiteral("%1: %2 at line %3").arg(path, xml.errorString()).arg(xml.lineNumber()));
}

QString groupName(const QString &unicodeGroup)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("Smileys & Emotion"), QStringLiteral("Smileys")},
        {QStringLiteral("People & Body"), QStringLiteral("People")},
        {QStringLiteral("Animals & Nature"), QStringLiteral("Animals and nature")},
        {QStringLiteral("Food & Drink"), QStringLiteral("Food and drink")},
        {QStringLiteral("Travel & Places"), QStringLiteral("Travel and places")},
        {QStringLiteral("Activities"), QStringLiteral("Activities")},
        {QStringLiteral("Objects"), QStringLiteral("Objects")},
        {QStringLiteral("Symbols"), QStringLiteral("Symbols")},
        {QStringLiteral("Flags"), QStringLiteral("Flags")},
    };
    return names.value(unicodeGroup, unicodeGroup);
}

struct Entry {
    QString text;
    QString name;
    QStringList tones;
};

struct Group {
    QString name;
    QList<Entry> emoji;
};

QString nameOf(const QString &text, const QString &testName, const QHash<QString, Annotation> &annotations)
{
    const auto found = annotations.constFind(withoutSelector(text));
    QStringList words;
    const QString name = found != annotations.cend() && !found->tts.isEmpty() ? found->tts : testName.toLower();
    words << name;
    if (found != annotations.cend()) {
        for (const QString &keyword : found->keywords) {
            // A keyword the name already holds as a word adds nothing to the search.
            if (!(u' ' + name + u' ').contains(u' ' + keyword + u' '))
                words << keyword;
        }
    }
    return words.join(u' ');
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        fail(QStringLiteral("usage: quillmar_emoji_asset EMOJI_TEST ANNOTATIONS ANNOTATIONS_DERIVED OUTPUT"));

    // Every input is looked for first, so the message names the package that is missing.
    if (!QFile::exists(args[1]))
        readAll(args[1], "unicode-data");
    for (int i : {2, 3}) {
        if (!QFile::exists(args[i]))
            readAll(args[i], "unicode-cldr-core");
    }

    QHash<QString, Annotation> annotations;
    readAnnotations(args[2], annotations);
    readAnnotations(args[3], annotations);

    const QString test = QString::fromUtf8(readAll(args[1], "unicode-data"));
    QList<Group> groups;
    QHash<QString, std::pair<int, int>> untoned; // sequence without U+FE0F → (group, index)
    bool skipping = false;
    int lineNo = 0;
    for (QStringView line : QStringView(test).split(u'\n')) {
        ++lineNo;
        line = line.trimmed();
        if (line.startsWith(u"# group:")) {
            const QString name = line.mid(8).trimmed().toString();
            skipping = name == u"Component";
            if (!skipping)
                groups.append(Group{groupName(name), {}});
            continue;
        }
        if (line.isEmpty() || line.startsWith(u'#') || skipping)
            continue;
        const qsizetype semi = line.indexOf(u';');
        const qsizetype hash = line.indexOf(u'#');
        if (semi < 0 || hash < semi)
            fail(QStringLiteral("%1:%2: unreadable line").arg(args[1]).arg(lineNo));
        if (line.mid(semi + 1, hash - semi - 1).trimmed() != u"fully-qualified")
            continue;
        if (groups.isEmpty())
            fail(QStringLiteral("%1:%2: emoji before any group").arg(args[1]).arg(lineNo));

        QString text;
        QList<char32_t> tones;
        for (QStringView hex : line.left(semi).trimmed().split(u' ', Qt::SkipEmptyParts)) {
            bool ok = false;
            const char32_t c = hex.toUInt(&ok, 16);
            if (!ok)
                fail(QStringLiteral("%1:%2: bad code point").arg(args[1]).arg(lineNo));
            if (isTone(c) && !tones.contains(c))
                tones << c;
            text += QString::fromUcs4(&c, 1);
        }
        // The comment: "# 😀 E1.0 grinning face"; the name follows the version.
        QStringView comment = line.mid(hash + 1).trimmed();
        const qsizetype versionEnd = comment.indexOf(u' ', comment.indexOf(u'E'));
        const QString testName = comment.mid(versionEnd + 1).trimmed().toString();

        if (!tones.isEmpty()) {
            if (tones.size() > 1)
                continue;
            QString bare = text;
            bare.remove(QString::fromUcs4(&tones[0], 1));
            const auto base = untoned.constFind(withoutSelector(bare));
            if (base != untoned.cend())
                groups[base->first].emoji[base->second].tones << text;
            continue;
        }
        untoned.insert(withoutSelector(text), {int(groups.size() - 1), int(groups.last().emoji.size())});
        groups.last().emoji.append(Entry{text, nameOf(text, testName, annotations), {}});
    }
    if (groups.isEmpty())
        fail(QStringLiteral("%1 holds no emoji groups").arg(args[1]));

    QJsonArray out;
    for (const Group &group : groups) {
        QJsonArray emoji;
        for (const Entry &e : group.emoji) {
            QJsonArray entry{e.text, e.name};
            // Only a full set of five single-tone variants makes a tone choice.
            if (e.tones.size() == 5)
                entry.append(QJsonArray::fromStringList(e.tones));
            emoji.append(entry);
        }
        out.append(QJsonObject{{QStringLiteral("name"), group.name}, {QStringLiteral("emoji"), emoji}});
    }
    QSaveFile file(args[4]);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write %1: %2").arg(args[4], file.errorString()));
    file.write(QJsonDocument(out).toJson(QJsonDocument::Compact));
    if (!file.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(args[4], file.errorString()));
    return 0;
}
