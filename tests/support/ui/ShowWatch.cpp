// The filter on QEvent::Show, installed on the application once and owned by it.
#include "tests/support/ui/ShowWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace httpd::test::gui::detail {

namespace {

using Handler = void (*)(QWidget* window);

class ShowFilter final : public QObject {
public:
    explicit ShowFilter(QObject* application)
        : QObject(application)
    {
    }

    std::vector<Handler> Handlers;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every event of the UI thread passes here: the type is checked first.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) {
                // Copied: a handler may add another while it runs.
                const std::vector<Handler> handlers = Handlers;
                for (Handler handler : handlers)
                    handler(widget);
            }
        }
        return false;
    }
};

}

void WatchShownWindows(Handler handler)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // A child of the application, so that it goes when the application goes.
    static ShowFilter* filter = [application] {
        auto* made = new ShowFilter(application);
        application->installEventFilter(made);
        return made;
    }();
    if (std::find(filter->Handlers.begin(), filter->Handlers.end(), handler) == filter->Handlers.end())
        filter->Handlers.push_back(handler);
}

}
