// The pace at which a long step tells how far it is.
#pragma once
#include <QElapsedTimer>
#include <functional>

namespace sys {

// When a long step tells how far it is: once an interval has passed since it began, then at most once an interval, so
// that a step over within its first interval tells nothing and a long one a line every interval. `now` gives
// milliseconds on a steady clock; by default the time since the pace was made.
class Pace {
public:
    explicit Pace(qint64 intervalMs, std::function<qint64()> now = {}) : interval_(intervalMs), now_(std::move(now))
    {
        if (!now_) {
            clock_.start();
            now_ = [this] { return clock_.elapsed(); };
        }
        last_ = now_();
    }
    Pace(const Pace &) = delete;
    Pace &operator=(const Pace &) = delete;

    // Whether to tell now.
    bool due()
    {
        const qint64 t = now_();
        if (t - last_ < interval_)
            return false;
        last_ = t;
        return true;
    }

private:
    qint64 interval_;
    std::function<qint64()> now_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

} // namespace sys
