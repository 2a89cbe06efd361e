#pragma once
// What message text finds by itself in plain text: web addresses, e-mail addresses, usernames
// and bot commands, with patterns compiled once per process. A word character is ASCII (letter,
// digit, "_"); no pattern uses Unicode properties.

#include "models/TextEntity.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace quillmar::text {

const QRegularExpression &urlPattern();
const QRegularExpression &emailPattern();
const QRegularExpression &mentionPattern();
const QRegularExpression &commandPattern();

// The end of a detected address once trailing ".,;:!?)" are cut (never before `start`).
qsizetype cutAddressEnd(const QString &text, qsizetype start, qsizetype end);

// The addresses of a message for "Copy link address": the text links' urls in entity order, then
// every web address in the text ("https://" put in front unless it holds "://"); no repeats.
QStringList linksIn(const QString &text, const QList<TextEntity> &entities);

// A detected web address as tapped: as it is when it begins with "http://" or "https://" in any
// letter case, else with "https://" in front.
QString tappedAddress(const QString &address);

// A detected web address as shown: without "http(s)://" and "www.", without a trailing "/" that
// is its only one, cut to 39 code points and "…" when longer than 40.
QString shortAddress(const QString &address);

} // namespace quillmar::text
