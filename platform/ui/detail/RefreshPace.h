// The pace at which a control shows what changed: at most once every 40 ms (25 times
// a second, which looks the same to the eye), the first change after a quiet spell
// at once. A control that changes thousands of times a second under load would
// otherwise keep the UI thread busy laying itself out. UI thread only.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace platform::ui::detail {

class RefreshPace {
public:
    static constexpr qint64 MinimumInterval = 40; // Milliseconds.

    // Makes owner run refresh when its turn comes, unless that is already arranged.
    template<typename Refresh>
    void Request(QObject* owner, Refresh refresh)
    {
        if (scheduled_)
            return;
        scheduled_ = true;
        const qint64 waited = sinceRefresh_.isValid() ? sinceRefresh_.elapsed() : MinimumInterval;
        QTimer::singleShot(waited >= MinimumInterval ? 0 : static_cast<int>(MinimumInterval - waited), owner, refresh);
    }

    // Whether a refresh now keeps the pace.
    bool Due() const { return !sinceRefresh_.isValid() || sinceRefresh_.elapsed() >= MinimumInterval; }

    // Called by every refresh, also one made out of turn.
    void Refreshed()
    {
        scheduled_ = false;
        sinceRefresh_.restart();
    }

private:
    bool scheduled_ = false;
    QElapsedTimer sinceRefresh_;
};

}
