// Answers to the folder choosers that a test makes the program open: each is read
// as it appears and answered from its own loop, as the user would answer it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace httpd::test::gui {

// What a shown folder chooser asks.
struct FolderChooserRequest {
    std::string Caption;
    std::string OpenedAt; // The absolute path of the folder it shows first.
};

// While set, every folder chooser shown is handed to responder: a folder it returns
// is typed into the chooser's name field and chosen with its accept button; no
// folder presses Cancel. Null leaves choosers open for the user. UI thread only.
void SetFolderChooserResponder(std::function<std::optional<std::string>(const FolderChooserRequest&)> responder);

}
