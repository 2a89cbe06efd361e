#pragma once
// Finds people to chat with. Until it is built this page names itself.

#include "widgets/SeamPage.h"

namespace quillmar {

class FindPeopleScreen : public SeamPage {
    Q_OBJECT
public:
    explicit FindPeopleScreen(QWidget *parent = nullptr) : SeamPage(QStringLiteral("Find people"), {}, parent) {}
};

} // namespace quillmar
