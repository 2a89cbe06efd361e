#pragma once
// A value that tells its listeners when it changes: the pending links, shares and taps that wait
// until the signed-in root takes them (by setting the value back to none). Setting the value it
// already holds tells nobody.

#include <functional>
#include <map>
#include <utility>

namespace quillmar {

template<typename T>
class Notifying {
public:
    using Listener = std::function<void()>;

    const T &value() const { return m_value; }
    void set(T value)
    {
        if (value == m_value)
            return;
        m_value = std::move(value);
        // A listener may add or remove listeners: walk a copy.
        const auto listeners = m_listeners;
        for (const auto &[id, listener] : listeners)
            if (m_listeners.contains(id))
                listener();
    }

    // Returns the id that removeListener takes.
    int addListener(Listener listener)
    {
        const int id = ++m_lastId;
        m_listeners.emplace(id, std::move(listener));
        return id;
    }
    void removeListener(int id) { m_listeners.erase(id); }
    bool hasListeners() const { return !m_listeners.empty(); }

private:
    T m_value{};
    std::map<int, Listener> m_listeners;
    int m_lastId = 0;
};

} // namespace quillmar
