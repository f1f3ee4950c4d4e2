// Static texts: deferred display and a font size that fits the box.
#include "platform/ui/detail/StaticText.h"

#include "platform/ui/detail/ControlText.h"

#include <QFontMetrics>

namespace platform::ui::detail {

namespace {

constexpr qreal SmallestPointSize = 6.0;

}

StaticText::StaticText(QWidget* parent, const QString& text, Qt::Alignment alignment, bool wordWrap, TooWide tooWide)
    : QLabel(parent)
    , current_(text)
    , wraps_(wordWrap)
    , tooWide_(tooWide)
{
    // Texts are shown as they are, never read as markup.
    setTextFormat(Qt::PlainText);
    setAlignment(alignment);
    setWordWrap(wordWrap);
    setText(text);
}

void StaticText::Show(const QString& text)
{
    if (text == current_)
        return;
    current_ = text;
    pace_.Request(this, [this] { Refresh(); });
}

void StaticText::Refresh()
{
    pace_.Refreshed();
    if (tooWide_ == TooWide::ElideMiddle) {
        ElideToBox();
    } else if (text() != current_) {
        setText(current_);
        FitToBox();
    }
}

void StaticText::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (tooWide_ == TooWide::ElideMiddle)
        ElideToBox();
    else
        FitToBox();
}

void StaticText::ElideToBox()
{
    setWordWrap(false);
    const QString shown = fontMetrics().elidedText(current_, Qt::ElideMiddle, width());
    if (text() != shown)
        setText(shown);
    // The whole text where the box cannot show it.
    setToolTip(shown == current_ ? QString() : PlainToolTip(current_));
}

void StaticText::FitToBox()
{
    // Only a box of one line: a taller one wraps its text as designed. In a box of
    // one line a wrapped text would lose its second line, so it stays on one.
    QFont font = parentWidget() ? parentWidget()->font() : this->font();
    const int lineHeight = QFontMetrics(font).height();
    if (height() >= 2 * lineHeight || current_.isEmpty()) {
        setWordWrap(wraps_);
        setFont(font);
        return;
    }
    setWordWrap(false);
    qreal size = font.pointSizeF();
    while (size > SmallestPointSize && QFontMetrics(font).horizontalAdvance(current_) > width()) {
        size -= 0.5;
        font.setPointSizeF(size);
    }
    setFont(font);
}

}
