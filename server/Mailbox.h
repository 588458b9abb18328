// A hand-over of items between threads: senders put items in under a lock, the receiving thread
// takes them all out under the same lock. The lock orders each item's contents between the
// threads where a race checker sees it; the queued call that wakes the receiver carries nothing.
#pragma once
#include <mutex>
#include <utility>
#include <vector>

template <typename T> class Mailbox
{
public:
    // Returns true when the box was empty: the receiver is then to be woken. It has a wake-up
    // on its way otherwise, and takes this item with the others.
    bool put(T item)
    {
        const std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(item));
        return m_items.size() == 1;
    }

    // The items in the order they were put in; the box is empty afterwards.
    std::vector<T> takeAll()
    {
        std::vector<T> items;
        const std::lock_guard lock(m_mutex);
        items.swap(m_items);
        return items;
    }

private:
    std::mutex m_mutex;
    std::vector<T> m_items;
};
