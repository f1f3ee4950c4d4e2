// UserDownloadFolder through QtCore's QStandardPaths, which reads xdg-user-dirs'
// file as the desktop's own programs do; CanAddToFolder through access(2).
#include "platform/files/UserFolders.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <unistd.h>

namespace platform::files {

std::string UserDownloadFolder()
{
    // Names outside UTF-8 come back as the file system's own bytes.
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).toStdString();
}

bool CanAddToFolder(const char* path)
{
    return access(path, W_OK | X_OK) == 0;
}

}
