#pragma once
// Editing the user's own profile. Until the screen is built this page names itself.

#include "widgets/SeamPage.h"

namespace quillmar {

class EditProfileScreen : public SeamPage {
    Q_OBJECT
public:
    explicit EditProfileScreen(QWidget *parent = nullptr)
        : SeamPage(QStringLiteral("My profile"), QStringLiteral("Your profile comes with its own screen."), parent)
    {
        setObjectName(QStringLiteral("edit-profile"));
    }
};

} // namespace quillmar
