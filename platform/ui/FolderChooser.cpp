// ChooseFolder over QFileDialog::getExistingDirectory.
#include "platform/ui/FolderChooser.h"

#include "platform/ui/detail/DialogLife.h"
#include "platform/ui/detail/DialogWindow.h"
#include "platform/ui/detail/UiCall.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace platform::ui {

namespace {

// The folder itself when it exists, else the nearest one above it that does, so
// that a first start's missing folder opens the chooser where it should be made.
QString NearestExistingFolder(QString folder)
{
    if (folder.isEmpty())
        return QDir::currentPath();
    folder = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(folder));
    while (!QFileInfo(folder).isDir()) {
        const QString above = QFileInfo(folder).path();
        if (above == folder)
            return QDir::rootPath();
        folder = above;
    }
    return folder;
}

}

std::string ChooseFolder(Dialog* owner, const char* caption, const char* startFolder)
{
    return detail::OnUi([=] {
        const QString chosen
            = QFileDialog::getExistingDirectory(detail::LiveWindow(owner), QString::fromUtf8(caption ? caption : ""),
                NearestExistingFolder(QString::fromUtf8(startFolder ? startFolder : "")));
        return chosen.isEmpty() ? std::string() : QDir::cleanPath(QFileInfo(chosen).absoluteFilePath()).toStdString();
    });
}

}
