#pragma once
// Where a tapped link goes until the full link opening replaces this in place: "mention:" names
// open the username, the service's own links (its web domain, its app scheme) are sorted by
// DeepLinks, and only http, https, mailto and tel addresses are handed to the system's launcher.
// Any other scheme (file, smb, custom handlers, also in a sender's text link) is refused with
// "That link can't be opened: " and the link, for 4 seconds in the screen's notice host.

#include <QString>

class QWidget;

namespace quillmar::text {

void openAnyLink(QWidget *context, const QString &link);
// "That link can't be opened: " and the link, for 4 seconds.
void showUnopenableLink(QWidget *context, const QString &link);

} // namespace quillmar::text
