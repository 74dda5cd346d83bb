// Property objects: a value of a GUI object read and written through its owner's getter and
// setter, with listeners that hear of changes and of the property going away.
#pragma once

#include "WOXListener.h"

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

// The locked listener list of a property.
class PropertyListenerAccu : public CListenerAccu<IPropertyListener> {
public:
    // Tells every listener of a change.
    void NotifyChanged() {
        for (IPropertyListener* listener : GetListeners()) {
            if (HasListener(listener))
                listener->PropertyChanged();
        }
    }
    // Tells every listener that the property goes away and empties the list.
    void NotifyDestroyed() {
        Lock lock(this);
        std::vector<IPropertyListener*> listeners = std::move(m_listeners);
        m_listeners.clear();
        for (IPropertyListener* listener : listeners)
            listener->PropertyDestroyed();
    }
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
