// CopyToClipboard over QClipboard.
#include "platform/ui/Clipboard.h"

#include "platform/ui/detail/UiCall.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform::ui {

void CopyToClipboard(const char* text)
{
    detail::OnUi([text] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return;
        // Null text is copied as an empty string. The conversion is done once, so the clipboard
        // and the selection below get the same text.
        const QString copied = QString::fromUtf8(text ? text : "");
        clipboard->setText(copied, QClipboard::Clipboard);
        if (clipboard->supportsSelection())
            clipboard->setText(copied, QClipboard::Selection);
    });
}

}
