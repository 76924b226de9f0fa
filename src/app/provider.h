#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

namespace kelmor {

// One named service of the composition root: made by its factory on the first read and
// kept for the process. Start-up and tests may override it before the first read.
template <typename T>
class Provider {
public:
    using Factory = std::function<std::unique_ptr<T>()>;

    explicit Provider(Factory factory) : m_factory(std::move(factory)) {}

    T &read()
    {
        if (!m_value) {
            if (!m_factory)
                throw std::logic_error("Provider has no factory");
            m_value = m_factory();
        }
        return *m_value;
    }

    void overrideWith(std::unique_ptr<T> value) { m_value = std::move(value); }
    void overrideFactory(Factory factory)
    {
        m_value.reset();
        m_factory = std::move(factory);
    }
    bool isCreated() const { return m_value != nullptr; }

private:
    Factory m_factory;
    std::unique_ptr<T> m_value;
};

} // namespace kelmor
