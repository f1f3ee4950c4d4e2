// A selectable text that goes on over the lines of its box, for one long token such
// as an address: it breaks after a '/' where it can and anywhere where it must, so
// that it always shows whole, and what the user selects and copies is the text as
// set, without the breaks. UI thread only.
#pragma once

#include <QPlainTextEdit>

namespace platform::ui::detail {

class WrappedText final : public QPlainTextEdit {
public:
    WrappedText(QWidget* parent, const QString& text);

    // The text as last set.
    const QString& Current() const { return current_; }
    // Shows the text; the same text again keeps what the user has selected in it.
    void Show(const QString& text);

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    QString current_;
};

}
