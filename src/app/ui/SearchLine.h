#pragma once
// The kit's search field: one frameless line in the theme's raised surface colour with the body
// text, a clear button once something is typed and, when asked, a magnifier at its start. Its
// colours and the magnifier follow the theme as it changes.
#include <QLineEdit>

namespace quillmar::ui {

struct SearchLineOptions {
    QString placeholder = QStringLiteral("Search");
    int height = 40;
    bool magnifier = true;
};

class SearchLine : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchLine(const SearchLineOptions &options, QWidget *parent = nullptr);

    // The magnifier's action at the start of the line (null when there is none).
    QAction *magnifier() const { return m_magnifier; }

private:
    void followTheme();

    QAction *m_magnifier = nullptr;
};

} // namespace quillmar::ui
