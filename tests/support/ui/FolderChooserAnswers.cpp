// Folder choosers found by the filter on show events: Qt's own QFileDialog, which
// is what the chooser is where the desktop offers none of its own (as under Xvfb
// and on the offscreen platform).
#include "tests/support/ui/FolderChooserAnswers.h"

#include "platform/ui/detail/UiCall.h"
#include "tests/support/ui/ShowWatch.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace httpd::test::gui {

namespace {

using Responder = std::function<std::optional<std::string>(const FolderChooserRequest&)>;

// UI thread only.
Responder& CurrentResponder()
{
    static Responder responder;
    return responder;
}

void Answer(QFileDialog* chooser, const std::optional<std::string>& folder)
{
    auto* buttons = chooser->findChild<QDialogButtonBox*>();
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QPushButton* button
        = buttons ? buttons->button(folder ? QDialogButtonBox::Open : QDialogButtonBox::Cancel) : nullptr;
    if (!button || !name) {
        ADD_FAILURE() << "the folder chooser has no name field or no button to answer with";
        QTimer::singleShot(0, chooser, [chooser] { chooser->reject(); });
        return;
    }
    // From inside the chooser's loop, which has not started yet while it is shown.
    QTimer::singleShot(0, button, [name, button, folder] {
        if (folder)
            name->setText(QString::fromStdString(*folder));
        QTest::mouseClick(button, Qt::LeftButton);
    });
}

void OnWindowShown(QWidget* window)
{
    auto* chooser = qobject_cast<QFileDialog*>(window);
    if (!chooser)
        return;
    Responder responder = CurrentResponder();
    if (responder)
        Answer(chooser,
            responder({ chooser->windowTitle().toStdString(), chooser->directory().absolutePath().toStdString() }));
}

}

void SetFolderChooserResponder(std::function<std::optional<std::string>(const FolderChooserRequest&)> responder)
{
    platform::ui::detail::OnUi([&] {
        detail::WatchShownWindows(OnWindowShown);
        CurrentResponder() = std::move(responder);
    });
}

}
