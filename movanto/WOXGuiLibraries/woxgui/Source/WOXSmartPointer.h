// The GUI library's shared pointer: the object and a separately allocated use count.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

template <class T> struct SmartPointerDeleter {
    void operator()(T* object) const { delete object; }
};

template <class T, class Deleter = SmartPointerDeleter<T>> class SmartPointer {
    template <class U, class D> friend class SmartPointer;

public:
    using Count = std::atomic<int32_t>;

    SmartPointer() = default;
    // Takes ownership of a new object; a null object gives an empty pointer.
    explicit SmartPointer(T* object) : m_pObject(object), m_pCount(object ? new Count(1) : nullptr) {}
    SmartPointer(const SmartPointer& other) : m_pObject(other.m_pObject), m_pCount(other.m_pCount) {
        AddRef();
    }
    SmartPointer(SmartPointer&& other) noexcept
        : m_pObject(std::exchange(other.m_pObject, nullptr)),
          m_pCount(std::exchange(other.m_pCount, nullptr)) {}
    // A pointer to a derived object shares its count; the last holder deletes through the base, so
    // the base needs a virtual destructor.
    template <class U, class D>
    requires std::is_convertible_v<U*, T*> SmartPointer(const SmartPointer<U, D>& other)
        : m_pObject(other.m_pObject), m_pCount(other.m_pCount) {
        static_assert(std::is_same_v<U, T> || std::has_virtual_destructor_v<T>,
                      "deleting through a base needs a virtual destructor");
        AddRef();
    }
    ~SmartPointer() { Release(); }

    SmartPointer& operator=(const SmartPointer& other) {
        SmartPointer copy(other); // the reference on the new object comes first: self-assignment is safe
        Swap(copy);
        return *this;
    }
    SmartPointer& operator=(SmartPointer&& other) noexcept {
        SmartPointer moved(std::move(other));
        Swap(moved);
        return *this;
    }

    // Drops this holder's use; the last one deletes the object and frees the count.
    void Release() {
        T* object = std::exchange(m_pObject, nullptr);
        Count* count = std::exchange(m_pCount, nullptr);
        if (count && count->fetch_sub(1) == 1) {
            delete count;
            Deleter()(object);
        }
    }
    void Reset(T* object = nullptr) { SmartPointer(object).Swap(*this); }
    void Swap(SmartPointer& other) noexcept {
        std::swap(m_pObject, other.m_pObject);
        std::swap(m_pCount, other.m_pCount);
    }

    T* Get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }
    int32_t UseCount() const { return m_pCount ? m_pCount->load() : 0; }

    template <class U, class D> bool operator==(const SmartPointer<U, D>& other) const {
        return m_pObject == other.m_pObject;
    }

private:
    void AddRef() {
        if (m_pCount)
            m_pCount->fetch_add(1);
    }

    T* m_pObject = nullptr;
    Count* m_pCount = nullptr;
};
