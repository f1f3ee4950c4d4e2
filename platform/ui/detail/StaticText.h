// A static text that takes new texts at once but shows them at the refresh pace:
// the counters of a busy server change thousands of times a second. A text too wide
// for its one-line box is drawn in a smaller size rather than cut, or, where the
// text is a path or the like, shortened in the middle with the whole text as its
// tooltip. UI thread only.
#pragma once

#include "platform/ui/detail/RefreshPace.h"

#include <QLabel>

namespace platform::ui::detail {

class StaticText final : public QLabel {
public:
    enum class TooWide { Smaller, ElideMiddle };
    StaticText(QWidget* parent, const QString& text, Qt::Alignment alignment, bool wordWrap,
        TooWide tooWide = TooWide::Smaller);

    // The text as last set, whether or not the window shows it yet.
    const QString& Current() const { return current_; }
    void Show(const QString& text);
    // Shows the current text now.
    void Refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitToBox();
    void ElideToBox();

    QString current_;
    bool wraps_;
    TooWide tooWide_;
    RefreshPace pace_;
};

}
