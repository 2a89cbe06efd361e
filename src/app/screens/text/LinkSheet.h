#pragma once
// The sheet that shows a public username's link: the avatar, the name, why it is shown, a box
// with the short link that copies the full one (the sheet stays open), "Copy link" (copies and
// closes) and "Share" (closes and hands the share text, not the bare link, to the share layer).
// Each copy says "Link copied" for 4 seconds in the screen's notice host.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace quillmar::text {

struct LinkSheetOptions {
    QString explanation;
    QString name;
    std::optional<QString> photoUrl;
    QString shareText;
    QString username;
    std::optional<QString> icon; // a Material icon's name drawn on the avatar
};

// The sheet's content; its buttons close the sheet that holds it.
QWidget *linkSheetContent(QWidget *context, const LinkSheetOptions &sheet);

// Completes when the sheet is closed; at once when the context has no navigator.
QCoro::Task<> showLinkSheet(QWidget *context, LinkSheetOptions sheet);

} // namespace quillmar::text
