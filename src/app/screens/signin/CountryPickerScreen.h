#pragma once
// A full page on which the user finds a country by name, ISO code or dial code and picks it.
// The page closes with the picked country's ISO code; its back arrow closes it with nothing.

#include "state/Countries.h"

#include <QList>
#include <QWidget>

class QLineEdit;

namespace quillmar::ui {
class ListView;
class Text;
} // namespace quillmar::ui

namespace quillmar::signin {

class CountryModel;

class CountryPickerScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;
    static inline const QString kNothing = QStringLiteral("No country found");

    explicit CountryPickerScreen(Country current, QWidget *parent = nullptr);

    // The countries that fit `query`: every one for a blank query; else those whose name holds
    // it, whose ISO code is it or whose dial code starts with its digits, names that start with
    // it first.
    static QList<Country> found(const QString &query);

    const Country &current() const { return m_current; }
    QList<Country> shown() const;
    QLineEdit *search() const { return m_search; }
    ui::ListView *list() const { return m_list; }
    ui::Text *nothing() const { return m_nothing; }
    // Closes the page with the country of row `row`.
    void choose(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    Country m_current;
    QLineEdit *m_search;
    CountryModel *m_model;
    ui::ListView *m_list;
    ui::Text *m_nothing;
};

} // namespace quillmar::signin
