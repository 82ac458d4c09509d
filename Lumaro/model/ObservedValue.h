// A value the windows watch: reading it is free, and assigning it emits `changed` only when
// the new value differs from the one held, so an equal write redraws nothing.
#pragma once

#include <QObject>

#include <utility>

namespace lumaro {

// The signal half; moc does not take templates.
class ValueSignal : public QObject {
    Q_OBJECT

signals:
    void changed();
};

template <class T>
class ObservedValue : public ValueSignal {
public:
    explicit ObservedValue(T initial = T {})
        : value_(std::move(initial))
    {
    }

    [[nodiscard]] const T& get() const { return value_; }
    // Whether the value changed.
    bool set(T value)
    {
        if (value_ == value)
            return false;
        value_ = std::move(value);
        emit changed();
        return true;
    }

private:
    T value_;
};

} // namespace lumaro
