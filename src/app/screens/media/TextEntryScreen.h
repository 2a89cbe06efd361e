#pragma once
// The page on which a text is typed and styled, see-through over the editor: alignment and
// background buttons and "Done" on top, the text in its style and box in the middle, the font
// chips and the colour row below. It edits a copy of a look and closes with it; back and Escape
// finish like "Done". At most 300 user-perceived characters are kept.

#include "screens/media/TextArt.h"

#include <QTextEdit>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace quillmar::ui {
class Navigator;
}

namespace quillmar {

class ColorRow;
class RoundIconButton;
class PaintedBox;

// The field: plain text in the look's style inside its box, growing with its text.
class TextArtField : public QTextEdit {
    Q_OBJECT
public:
    explicit TextArtField(QWidget *parent = nullptr);
    void setLook(const TextLook &look);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void setWidest(int width);

    static constexpr int kMaxCharacters = 300;
    static constexpr double kSize = 30;

private:
    void keepLimit(int position, int removed, int added);
    TextLook m_look;
    int m_widest = 400;
    bool m_trimming = false;
};

class TextEntryScreen : public QWidget {
    Q_OBJECT
public:
    explicit TextEntryScreen(TextLook look, QWidget *parent = nullptr);

    const TextLook &look() const { return m_look; }
    TextArtField *field() const { return m_field; }
    // The controls' operations.
    void cycleAlignment();
    void cycleBackground();
    void setFont(int font);
    void setColor(QColor colour);
    // Writes the trimmed text into the look and closes the page with it.
    void finish();

signals:
    void finished(const TextLook &look);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    TextLook m_look;
    bool m_finished = false;
    TextArtField *m_field;
    QWidget *m_fieldBox = nullptr;
    RoundIconButton *m_alignButton;
    PaintedBox *m_backgroundFace;
    std::vector<QWidget *> m_fontChips;
    ColorRow *m_colors;
};

// Pushes the entry page for a copy of `look` over `navigator` (no darkening barrier; fades in
// over 160 ms, out over 120 ms) and yields the look it closes with.
QCoro::Task<std::optional<TextLook>> openTextEntry(ui::Navigator &navigator, TextLook look);

} // namespace quillmar
