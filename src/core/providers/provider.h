#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

namespace kelmor {

// One named service: made by its factory on the first read and kept for the process, or
// an object the composition root built and keeps (`share`). The composition root gives
// each provider its factory; start-up and tests may override it before the first read.
// The value is held through a shared_ptr made where its type is complete, so a header
// that only names T can declare, pass on and read a provider.
template <typename T>
class Provider {
public:
    using Factory = std::function<std::shared_ptr<T>()>;

    Provider() = default;
    explicit Provider(Factory factory) : m_factory(std::move(factory)) {}
    Provider(const Provider &) = delete;
    Provider &operator=(const Provider &) = delete;

    T &read()
    {
        if (!m_value) {
            if (!m_factory)
                throw std::logic_error("Provider has no factory");
            m_owned = m_factory();
            m_value = m_owned.get();
        }
        return *m_value;
    }

    // How the value is made on the first read.
    void setFactory(Factory factory) { m_factory = std::move(factory); }
    // The object the composition root keeps for the process.
    void share(T &value)
    {
        m_owned.reset();
        m_value = &value;
    }

    void overrideWith(std::unique_ptr<T> value)
    {
        m_owned = std::move(value);
        m_value = m_owned.get();
    }
    void overrideFactory(Factory factory)
    {
        m_owned.reset();
        m_value = nullptr;
        m_factory = std::move(factory);
    }
    bool isCreated() const { return m_value != nullptr; }

private:
    Factory m_factory;
    std::shared_ptr<T> m_owned;
    T *m_value = nullptr;
};

} // namespace kelmor
