#pragma once
// The global search: a back arrow and the search line, the ten tabs ("Chats" ... "Voice") and
// one painted list per tab (GlobalSearch says what each lists). Without words the "Chats" tab
// lists the recent results with "Clear" and a remove on every row. Opening a result remembers it
// among the recent ones and opens it: a chat where chats open, a person without a chat by a new
// private chat, an unjoined channel by its preview, a message or a shared item at its place.

#include "screens/search/GlobalSearch.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <array>

class QStackedLayout;

namespace quillmar {

class Services;

namespace ui {
class Button;
class ListView;
class SearchLine;
class Text;
}

class SearchModel;
class SharedArt;
class SearchTabs;

class SearchScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64, kHitHeight = 72;

    // An empty query: nothing searched yet (the recent list). `tab` is the tab to start on
    // (0: the first).
    SearchScreen(Services &services, QString query = {}, int tab = 0, QWidget *parent = nullptr);

    QString query() const;
    int tab() const;
    void setTab(int tab);
    GlobalSearch &search() const { return *m_search; }
    ui::SearchLine &line() const { return *m_line; }
    ui::ListView &list(int tab) const { return *m_lists[std::size_t(tab)]; }
    SearchTabs &tabs() const { return *m_tabs; }
    ui::Button &clearButton() const { return *m_clear; }
    // The pictures and tiles of the shared tabs' hits.
    SharedArt &sharedArt() const { return *m_art; }
    // What the tab on show says when it lists nothing ("No results"), or empty.
    QString emptyText() const;

    // Opens result `row` of the tab on show (search().rows(tab())); the index past the last
    // result is the "Try again" line, which retries. `remove` on a recent row forgets it instead.
    // A list's line stands for one result, but for three in "Media"'s grid.
    QCoro::Task<> activate(int row, bool remove = false);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> openRow(SearchRow row);
    QCoro::Task<> openEntry(FoundEntry entry);
    QCoro::Task<> openPerson(PublicUser user);
    void openChat(qint64 chatId, std::optional<qint64> seq = std::nullopt);
    void syncShown();
    void loadMoreIfNear(int tab);

    Services &m_services;
    GlobalSearch *m_search;
    ui::SearchLine *m_line;
    SearchTabs *m_tabs;
    QWidget *m_recentBar;
    ui::Button *m_clear;
    QStackedLayout *m_pages;
    std::array<ui::ListView *, GlobalSearch::TabCount> m_lists{};
    std::array<SearchModel *, GlobalSearch::TabCount> m_models{};
    SharedArt *m_art; // the pictures and tiles of the shared tabs
    ui::Text *m_empty;
    int m_pressX = -1; // where the last press on a list's rows was, in the list's viewport
};

} // namespace quillmar
