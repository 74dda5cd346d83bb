// Property objects: a value of a GUI object read and written through its owner's getter and
// setter, with listeners that hear of changes and of the property going away.
#pragma once

#include "WOXListener.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

class IPropertyListener {
public:
    virtual ~IPropertyListener() = default;
    // Called when the property notifies its listeners, also when it goes away.
    virtual void PropertyChanged() = 0;
    // Called at the property's destruction, after which the listener must not touch it. The
    // default treats it as a change.
    virtual void PropertyDestroyed() { PropertyChanged(); }
};

namespace conceptual {

// The listener list of a property. Most properties never get a listener, so the list and its
// lock are made with the first one: an unheard property costs one pointer and nothing to build or
// destroy. Once made, the list stays until the property goes away; its lock is recursive, as
// listeners may add or remove listeners while they are told.
class PropertyListenerAccu {
public:
    PropertyListenerAccu() = default;
    PropertyListenerAccu(const PropertyListenerAccu&) = delete;
    PropertyListenerAccu& operator=(const PropertyListenerAccu&) = delete;
    ~PropertyListenerAccu() { delete m_list.load(std::memory_order_acquire); }

    // Registers a listener once; a null listener is ignored.
    void AddListener(IPropertyListener* listener) {
        if (!listener)
            return;
        List& list = Obtain();
        std::lock_guard<std::recursive_mutex> lock(list.cs);
        if (std::find(list.listeners.begin(), list.listeners.end(), listener) == list.listeners.end())
            list.listeners.push_back(listener);
    }
    void RemoveListener(IPropertyListener* listener) {
        List* list = m_list.load(std::memory_order_acquire);
        if (!listener || !list)
            return;
        std::lock_guard<std::recursive_mutex> lock(list->cs);
        list->listeners.erase(std::remove(list->listeners.begin(), list->listeners.end(), listener),
                              list->listeners.end());
    }
    bool HasListener(const IPropertyListener* listener) const {
        List* list = m_list.load(std::memory_order_acquire);
        if (!list)
            return false;
        std::lock_guard<std::recursive_mutex> lock(list->cs);
        return std::find(list->listeners.begin(), list->listeners.end(), listener) != list->listeners.end();
    }
    // Tells every listener of a change, walking a copy of the list without holding the lock; a
    // listener removed by an earlier one is not told.
    void NotifyChanged() {
        List* list = m_list.load(std::memory_order_acquire);
        if (!list)
            return;
        std::vector<IPropertyListener*> listeners;
        {
            std::lock_guard<std::recursive_mutex> lock(list->cs);
            listeners = list->listeners;
        }
        for (IPropertyListener* listener : listeners) {
            if (HasListener(listener))
                listener->PropertyChanged();
        }
    }
    // Tells every listener that the property goes away and empties the list.
    void NotifyDestroyed() {
        List* list = m_list.load(std::memory_order_acquire);
        if (!list)
            return;
        std::lock_guard<std::recursive_mutex> lock(list->cs);
        std::vector<IPropertyListener*> listeners = std::move(list->listeners);
        list->listeners.clear();
        for (IPropertyListener* listener : listeners)
            listener->PropertyDestroyed();
    }

private:
    struct List {
        std::recursive_mutex cs;
        std::vector<IPropertyListener*> listeners;
    };

    // The list, made by the first thread that needs it (another thread's list, made at the same
    // moment, is given back).
    List& Obtain() {
        List* list = m_list.load(std::memory_order_acquire);
        if (list)
            return *list;
        auto* made = new List;
        if (m_list.compare_exchange_strong(list, made, std::memory_order_acq_rel, std::memory_order_acquire))
            return *made;
        delete made;
        return *list;
    }

    std::atomic<List*> m_list{nullptr};
};

// Access: 2 read-write, 0 read-only.
enum PropertyAccess : int { ReadOnly = 0, ReadWrite = 2 };

template <class Owner, class T, int access> class Property {
public:
    using Getter = T (Owner::*)() const;
    using Setter = void (Owner::*)(T);

    Property(Owner* owner, Getter getter, Setter setter = nullptr)
        : m_pOwner(owner), m_getter(getter), m_setter(access == ReadWrite ? setter : nullptr) {}
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    ~Property() { m_listeners.NotifyDestroyed(); }

    T Get() const { return (m_pOwner && m_getter) ? (m_pOwner->*m_getter)() : T(); }
    operator T() const { return Get(); }

    // Calls the owner's setter; a read-only property ignores it. The property's own listeners are
    // not called here.
    T Set(T value) {
        if (m_pOwner && m_setter)
            (m_pOwner->*m_setter)(value);
        return value;
    }
    T operator=(T value) { return Set(std::move(value)); }

    void AddListener(IPropertyListener* listener) { m_listeners.AddListener(listener); }
    void RemoveListener(IPropertyListener* listener) { m_listeners.RemoveListener(listener); }
    bool HasListener(const IPropertyListener* listener) const { return m_listeners.HasListener(listener); }
    void NotifyListeners() { m_listeners.NotifyChanged(); }

    Owner* GetOwner() const { return m_pOwner; }
    // The owner's own getter and setter, bypassing the property object.
    T GetOwnerValue() const { return Get(); }
    void SetOwnerValue(T value) {
        if (m_pOwner && m_setter)
            (m_pOwner->*m_setter)(value);
    }

private:
    Owner* m_pOwner;
    Getter m_getter;
    Setter m_setter;
    PropertyListenerAccu m_listeners;
};

} // namespace conceptual
