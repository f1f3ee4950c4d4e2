// Event pumping through QtTest's wait, which sleeps in short steps between passes
// so that a condition no event announces (a child process that ended) is noticed.
#include "tests/support/ui/EventPump.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <limits>

namespace httpd::test::gui {

void ProcessEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    // QtTest takes the limit as an int of milliseconds.
    const auto milliseconds
        = std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, std::numeric_limits<int>::max());
    return QTest::qWaitFor([&done] { return done(); }, static_cast<int>(milliseconds));
}

}
