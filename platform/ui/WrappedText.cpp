// WrappedText: a read-only plain text box without frame, background or scroll
// bars, whose shown text has a zero-width break after each '/'.
#include "platform/ui/detail/WrappedText.h"

#include <QMimeData>
#include <QPalette>
#include <QTextOption>

namespace platform::ui::detail {

namespace {

// Where a line may end besides the places the text's own rules allow: the rules
// keep "8080/5a9..." together, as one number, and would cut it.
const QChar BreakChance(0x200B);

}

WrappedText::WrappedText(QWidget* parent, const QString& text)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    document()->setDocumentMargin(0);
    // The window's own background shows through, as behind a label.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    viewport()->setAutoFillBackground(false);
    Show(text);
}

void WrappedText::Show(const QString& text)
{
    if (text == current_ && !text.isEmpty())
        return;
    current_ = text;
    QString shown = text;
    shown.replace(QChar('/'), QString("/") + BreakChance);
    setPlainText(shown);
}

QMimeData* WrappedText::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    QString selected = textCursor().selectedText();
    selected.remove(BreakChance);
    data->setText(selected);
    return data;
}

}
