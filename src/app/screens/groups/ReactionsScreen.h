#pragma once
// The page on which a manager of a group or channel chooses which emoji its members may react
// with: reactions on or off and, when on, up to nine emoji in their order, with a preview of the
// bar members will see. It reads the chat once when it opens; saving sends either the chosen list
// (the empty list turns reactions off) or, for exactly the usual nine in their order, a reset to
// the service's default set, and closes once the service took it. Leaving with changes asks first.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace quillmar {

class Services;

namespace ui {
class Button;
class IconButton;
class Progress;
class Switch;
class Text;
} // namespace ui
namespace widgets {
class SectionCard;
class SettingsRow;
} // namespace widgets

namespace groups {

class ChosenGrid;

class ReactionsScreen : public QWidget {
    Q_OBJECT
public:
    ReactionsScreen(Services &services, qint64 chatId, QWidget *parent = nullptr);

    // The edit as it stands: the saved list, reactions on, the list being edited.
    const QStringList &saved() const { return m_saved; }
    bool on() const { return m_on; }
    const QStringList &chosen() const { return m_chosen; }
    bool saving() const { return m_saving; }
    // What saving would send (the chosen list when on, else none) and whether it differs.
    QStringList wanted() const;
    bool changed() const;
    bool usual() const;

    void setOn(bool on);
    void remove(const QString &emoji);
    void move(int from, int to);
    void useUsual();
    QCoro::Task<> add();
    QCoro::Task<> save();
    // Closes the page, asking first while there are changes.
    QCoro::Task<> leave();

    ChosenGrid *grid() const { return m_grid; }
    ui::Switch *allowSwitch() const { return m_switch; }
    ui::Button *saveButton() const { return m_save; }
    widgets::SectionCard *allowCard() const { return m_allowCard; }
    widgets::SectionCard *chosenCard() const { return m_chosenCard; }
    widgets::SettingsRow *usualRow() const { return m_usualRow; }
    // The preview's bar, or null while nothing is chosen (the hint shows instead).
    QWidget *preview() const;
    QWidget *block() const { return m_block; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void rebuildPreview();
    void revealBlock(bool animate);
    void say(const QString &text);
    void close();

    Services &m_services;
    qint64 m_chatId;
    QStringList m_saved;
    bool m_on = false;
    QStringList m_chosen;
    bool m_saving = false;
    bool m_asking = false;

    QWidget *m_bar;
    ui::Button *m_save;
    ui::Progress *m_ring;
    QWidget *m_ringBox;
    ui::Switch *m_switch;
    widgets::SectionCard *m_allowCard;
    QWidget *m_block;
    class Reveal *m_reveal;
    widgets::SectionCard *m_chosenCard;
    ChosenGrid *m_grid;
    QWidget *m_previewBox;
    QWidget *m_preview = nullptr;
    ui::Text *m_hint;
    widgets::SettingsRow *m_usualRow;
};

} // namespace groups
} // namespace quillmar
